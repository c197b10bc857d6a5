#pragma once

#include "vis/render/Shader.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace tamov {

struct RenderItem;

/// A program that draws render items with a material and a headlight. Main (GL) thread only.
class MaterialShader : public Shader {
public:
    /// Index of the cached uniform locations.
    enum Uniform { Diffuse = 0, Sampler = 1, LightPos = 2, Highlight = 3 };

    void bind(const glm::mat4& vpMat) const override = 0;
    void unbind() const override;
    /// Sends the light's world position to "light_pos".
    virtual void setLight(const glm::vec3& lightPos) const;
    /// Whether this program draws item in its pass.
    virtual bool canDraw(const RenderItem* item) const = 0;

    GLint getUniformLocation(Uniform uniform) const { return m_locations[uniform]; }
    /// Whether the program belongs to the opaque pass.
    bool isOpaquePass() const { return m_opaque; }

    /// Whether a texture name marks an animated water surface ("BUILTIN_WATER_SHADER..." prefix).
    static bool IsWaterTexture(const Texture* texture);

protected:
    explicit MaterialShader(bool opaque) : m_opaque(opaque) {}

    GLint m_locations[4] = {-1, -1, -1, -1};
    mutable bool m_hasLastColor = false;
    mutable glm::vec4 m_lastColor{0.0f};
    bool m_opaque;
};

} // namespace tamov
