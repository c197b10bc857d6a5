#pragma once

#include "vis/render/MaterialShader.h"

#include <memory>
#include <vector>

namespace tamov {

class Logger;

/// Animated water: two travelling waves and a tiling noise map bend the normal of a headlit surface
/// with a specular glint. Draws items whose texture name begins with "BUILTIN_WATER_SHADER" with the
/// plain mesh draw. Main (GL) thread only.
class WaterShader : public MaterialShader {
public:
    static constexpr unsigned int NoiseEdge = 256;
    static constexpr unsigned int NoiseLevels = 9;

    /// Starts the animation clock (Time::GetTime) and uploads the noise map.
    explicit WaterShader(Logger& log);
    ~WaterShader() override;

    void bind(const glm::mat4& vpMat) const override;
    void unbind() const override;
    bool canDraw(const RenderItem* item) const override;
    /// Sends the animation phase: milliseconds since construction / 800, wrapped at 2 pi.
    void incTimer() const;
    /// Sends the view direction, normalised, to "cam_dir".
    void setCamDirection(const glm::vec3& dir) const;

    /// The built-in noise map: NoiseEdge x NoiseEdge RGBA texels that tile seamlessly, followed by
    /// its box-filtered mip levels down to 1 x 1. Each colour channel is smooth noise centred on
    /// 0.5; alpha is opaque. The same bytes on every call and every platform.
    static std::vector<unsigned char> NoiseMap();
    /// The phase incTimer sends after elapsed milliseconds.
    static float Phase(long long elapsedMilliseconds);

private:
    long long m_startTime;
    GLint m_timeLocation = -1;
    GLint m_camDirLocation = -1;
    std::unique_ptr<Texture> m_waves;
};

} // namespace tamov
