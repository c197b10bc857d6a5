#pragma once

#include <GLES2/gl2.h>

#include <memory>

namespace tamov {

class BasicMaterialShader;
class CubeMapShader;
class IdShader;
class Logger;
class SkyShader;
class SphereMapShader;
class WaterShader;

/// Creates each program on first request and keeps it until destroyed; owns the light-grey 4 x 4
/// placeholder that stands in for textures still loading. Main (GL) thread only.
class ShaderFactory {
public:
    /// Vertex patterns 0 to PatternCount - 1 have material programs.
    static constexpr unsigned int PatternCount = 32;

    /// The programs report a failed build to log, the viewer's.
    explicit ShaderFactory(Logger& log);
    ~ShaderFactory();

    ShaderFactory(const ShaderFactory&) = delete;
    ShaderFactory& operator=(const ShaderFactory&) = delete;

    /// The material program of pattern for the opaque or the translucent pass; null for patterns
    /// of PatternCount and above.
    BasicMaterialShader* getMaterialShader(unsigned char pattern, bool opaque);
    WaterShader* getWaterShader();
    IdShader* getIdShader();
    SkyShader* getSphereMapShader();
    SkyShader* getCubeMapShader();
    GLuint getDefaultTexture() const { return m_defaultTexture; }

private:
    std::unique_ptr<BasicMaterialShader> m_materialShaders[2 * PatternCount];
    std::unique_ptr<WaterShader> m_waterShader;
    std::unique_ptr<IdShader> m_idShader;
    std::unique_ptr<SphereMapShader> m_sphereMapShader;
    std::unique_ptr<CubeMapShader> m_cubeMapShader;
    GLuint m_defaultTexture = 0;
    Logger& m_log;
};

} // namespace tamov
