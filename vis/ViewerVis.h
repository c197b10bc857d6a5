#pragma once
// Everything the visualisation library offers: include this and link ViewerVis.

#include "ViewerCore.h"

#include "vis/annotation/Annotation.h"
#include "vis/annotation/AnnotationCache.h"
#include "vis/annotation/AnnotationTile.h"
#include "vis/mesh/Mesh.h"
#include "vis/render/BasicMaterialShader.h"
#include "vis/render/CubeMapShader.h"
#include "vis/render/FeatureInfo.h"
#include "vis/render/IdShader.h"
#include "vis/render/MaterialShader.h"
#include "vis/render/RenderItem.h"
#include "vis/render/RenderList.h"
#include "vis/render/SceneManager.h"
#include "vis/render/Shader.h"
#include "vis/render/ShaderFactory.h"
#include "vis/render/SkyRenderer.h"
#include "vis/render/SkyShader.h"
#include "vis/render/SphereMapShader.h"
#include "vis/render/Sprite.h"
#include "vis/render/SpriteRenderer.h"
#include "vis/render/VpFadingRenderer.h"
#include "vis/render/WaterShader.h"
#include "vis/resource/AnnotationResource.h"
#include "vis/resource/AssImpResource.h"
#include "vis/resource/RenderResource.h"
#include "vis/resource/ResourceProcessor.h"
#include "vis/resource/SceneResource.h"
#include "vis/resource/SffResource.h"
#include "vis/resource/TextureResource.h"
#include "vis/scenario/CameraSettingsCallback.h"
#include "vis/scenario/ScenarioCallback.h"
#include "vis/scenario/ScenarioManager.h"
#include "vis/scenario/ShowMotionAnimator.h"
#include "vis/scenario/ShowMotionAutoplayCallback.h"
#include "vis/scene/Scene.h"
#include "vis/scene/SceneCache.h"
#include "vis/sff/InflatingInputStream.h"
#include "vis/sff/SceneData.h"
#include "vis/sff/SffBufferStream.h"
#include "vis/sff/SffInputStream.h"
#include "vis/sff/SffReadCallback.h"
#include "vis/sff/SffReader.h"
#include "vis/sff/SffRecordCallback.h"
#include "vis/sff/SffWriter.h"
#include "vis/texture/DdsDecoder.h"
#include "vis/texture/DdsWriter.h"
#include "vis/texture/Texture.h"
#include "vis/texture/TextureCache.h"

namespace tamov {

/// Version of the visualisation library, "major.minor.patch".
const char* ViewerVisVersion();

} // namespace tamov
