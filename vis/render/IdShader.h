#pragma once

#include "vis/render/FeatureInfo.h"
#include "vis/render/Shader.h"

#include <vector>

namespace tamov {

class Logger;

/// Picking: draws each feature in a colour that encodes its index in a pick list (red = bits 0-7,
/// green = 8-15, blue = 16-23, alpha = 24-31). Main (GL) thread only.
class IdShader : public Shader {
public:
    explicit IdShader(Logger& log);

    void bind(const glm::mat4& vpMat) const override;
    void unbind() const override;
    using Shader::draw;
    /// A valid feature: the whole mesh in that feature's colour. Otherwise range by range, each in
    /// its range's colour; a mesh without ranges draws nothing. Every drawn feature is appended to
    /// pickList first.
    void draw(const Mesh* mesh, const FeatureInfo* feature, std::vector<FeatureInfo>* pickList) const;

    /// The colour of pick-list entry index, as bytes red, green, blue, alpha.
    static void EncodeIndex(unsigned int index, unsigned char (&rgba)[4]);

private:
    void tag(const FeatureInfo& feature, std::vector<FeatureInfo>& pickList) const;

    GLint m_localIDLocation = -1;
};

} // namespace tamov
