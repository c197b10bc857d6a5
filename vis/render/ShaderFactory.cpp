/*
 * Builds the placeholder texture when constructed and creates each program lazily on its first
 * request. The program is kept in a unique_ptr slot, so later requests return the same pointer
 * until the factory is destroyed. Every program reports to the factory's logger. A GL context must
 * be current during construction and destruction, because both make GL calls.
 */
#include "vis/render/ShaderFactory.h"

#include "vis/render/BasicMaterialShader.h"
#include "vis/render/CubeMapShader.h"
#include "vis/render/IdShader.h"
#include "vis/render/SphereMapShader.h"
#include "vis/render/WaterShader.h"

namespace tamov {

ShaderFactory::ShaderFactory(Logger& log) : m_log(log)
{
    // Light grey (0xFFDDDDDD little-endian): neutral under any lighting while a texture loads.
    unsigned char texels[4 * 4 * 4];
    // 4 x 4 RGBA texels make 64 bytes, filled 4 at a time as 16 identical texels.
    for (unsigned int i = 0; i < sizeof texels; i += 4) {
        texels[i] = 221;
        texels[i + 1] = 221;
        texels[i + 2] = 221;
        texels[i + 3] = 255;
    }
    glGenTextures(1, &m_defaultTexture);
    glBindTexture(GL_TEXTURE_2D, m_defaultTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenerateMipmap(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
}

ShaderFactory::~ShaderFactory()
{
    glDeleteTextures(1, &m_defaultTexture);
}

BasicMaterialShader* ShaderFactory::getMaterialShader(unsigned char pattern, bool opaque)
{
    if (pattern >= PatternCount)
        return nullptr;
    // Translucent programs sit at index pattern and opaque ones at pattern + PatternCount; for
    // example, pattern 5 opaque uses slot 37 and pattern 5 translucent uses slot 5.
    std::unique_ptr<BasicMaterialShader>& slot = m_materialShaders[pattern + (opaque ? PatternCount : 0)];
    if (!slot)
        slot.reset(new BasicMaterialShader(pattern, opaque, m_defaultTexture, m_log));
    return slot.get();
}

WaterShader* ShaderFactory::getWaterShader()
{
    if (!m_waterShader)
        m_waterShader.reset(new WaterShader(m_log));
    return m_waterShader.get();
}

IdShader* ShaderFactory::getIdShader()
{
    if (!m_idShader)
        m_idShader.reset(new IdShader(m_log));
    return m_idShader.get();
}

SkyShader* ShaderFactory::getSphereMapShader()
{
    // Both sky programs are returned as SkyShader, so SkyRenderer can bind either one through the
    // same calls.
    if (!m_sphereMapShader)
        m_sphereMapShader.reset(new SphereMapShader(m_log));
    return m_sphereMapShader.get();
}

SkyShader* ShaderFactory::getCubeMapShader()
{
    if (!m_cubeMapShader)
        m_cubeMapShader.reset(new CubeMapShader(m_log));
    return m_cubeMapShader.get();
}

} // namespace tamov
