#pragma once

#include "vis/mesh/Mesh.h"
#include "vis/render/FeatureInfo.h"
#include "vis/sff/SceneFootprint.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tamov {

/// The parsed content of a scene file. Filled by one thread (the resource worker), then handed to
/// the render thread with the resource's state change; never shared while being changed.
struct SceneData {
    struct Material {
        /// Texture file name, or a shader name beginning with "BUILTIN_WATER_SHADER"; may be empty.
        std::string name;
        glm::vec4 color{0.7f, 0.7f, 0.7f, 1.0f};
    };

    struct Node {
        glm::mat4 transform{1.0f};
        /// (index into meshes, index into materials); both always valid indices.
        std::vector<std::pair<std::int32_t, std::int32_t>> primitives;
        std::vector<Node> children;
    };

    struct Instance {
        glm::mat4 transform{1.0f};
        /// File name of the placed scene.
        std::string name;
        FeatureInfo feature;
    };

    std::vector<Material> materials;
    std::vector<Mesh> meshes;
    Node root;
    std::vector<Instance> instances;
    /// Filled in by the reader's owner once everything else is read.
    SceneFootprint footprint;
};

} // namespace tamov
