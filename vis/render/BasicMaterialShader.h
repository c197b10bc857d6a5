#pragma once

#include "vis/render/FeatureInfo.h"
#include "vis/render/MaterialShader.h"

#include <cstdint>

namespace tamov {

class Logger;

/// The material program of one vertex pattern and one pass (opaque or translucent): diffuse colour,
/// per-vertex colour or texture, optional headlight, alpha split between the passes at 0.95, and a
/// red tint for the highlighted feature. Main (GL) thread only.
class BasicMaterialShader : public MaterialShader {
public:
    /// defaultTexture: bound in place of a texture that has no GL name yet.
    BasicMaterialShader(unsigned char pattern, bool opaque, unsigned int defaultTexture, Logger& log);

    void bind(const glm::mat4& vpMat) const override;
    void unbind() const override;
    /// Opaque pass: every non-water item of the pattern; translucent pass: only those that are
    /// not opaque.
    bool canDraw(const RenderItem* item) const override;
    /// Binds the texture (or the placeholder) when the program samples one and it changed; sends
    /// the colour when the program uses it and it changed.
    virtual void setMaterial(const Texture* texture, const glm::vec4& color) const;
    /// Draws the item's mesh, tinting what belongs to highlight: the whole mesh when the item has a
    /// feature of its own, else range by range.
    virtual void draw(const RenderItem* item, const FeatureInfo& highlight) const;
    using MaterialShader::draw;

    std::uint8_t vertexPattern() const { return m_pattern; }

private:
    void setHighlight(float factor) const;

    std::uint8_t m_pattern;
    mutable GLuint m_lastTexture = 0;
    GLuint m_defaultTexture;
};

} // namespace tamov
