/*
 * Implements the animated water material. The vertex stage passes world positions to a fragment
 * shader, which tilts the surface normal by the slopes of two travelling waves and by a tiled
 * noise texture, then lights it with a floored diffuse term and a squared specular glint. The
 * constructor builds the program, generates the noise map and its mip chain on the CPU from a
 * fixed hash, uploads it and looks up the uniforms. bind makes the program current and binds the
 * noise texture. incTimer and setCamDirection set uniforms of the current program, so they belong
 * between bind and unbind.
 */
#include "vis/render/WaterShader.h"

#include "core/base/Time.h"
#include "vis/render/RenderItem.h"
#include "vis/texture/DdsWriter.h"
#include "vis/texture/Texture.h"

#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <cstdint>

namespace tamov {

namespace {

const char* const kVertexBody = "uniform HIGHP mat4 vpMat;\n"
                                "uniform HIGHP mat4 modelMat;\n"
                                "uniform SHAREDP float time;\n"
                                "attribute HIGHP vec3 position;\n"
                                "varying HIGHP vec3 v_wPosition;\n"
                                "varying HIGHP vec2 v_wUV;\n"
                                "void main()\n"
                                "{\n"
                                "    HIGHP vec4 wPosition = modelMat * vec4(position, 1.0);\n"
                                "    v_wPosition = wPosition.xyz;\n"
                                "    v_wUV = wPosition.xy * 0.055;\n"
                                "    gl_Position = vpMat * wPosition;\n"
                                "}\n";

// The wave normal (-dx, -dy, 1) is that of a surface with gradient (dx, dy). The noise texel,
// shifted from 0..1 to -0.5..0.5, is added before renormalising. Diffuse light never falls below
// 0.2, and squaring the glint narrows the highlight.
const char* const kFragmentBody =
    "#ifdef GL_ES\n"
    "precision mediump float;\n"
    "#endif\n"
    "uniform sampler2D noiseTexture;\n"
    "uniform HIGHP vec3 light_pos;\n"
    "uniform HIGHP vec3 cam_dir;\n"
    "uniform SHAREDP float time;\n"
    "varying HIGHP vec3 v_wPosition;\n"
    "varying HIGHP vec2 v_wUV;\n"
    "const MEDIUMP vec4 WaterColor = vec4(0.2625, 0.5734, 0.7492, 1.0);\n"
    "const MEDIUMP vec4 SpecColor = vec4(0.7, 0.8, 0.6, 0.5);\n"
    // Slope of one travelling wave along its direction.
    "HIGHP float waveSlope(HIGHP float f, HIGHP float a, HIGHP float s, HIGHP vec2 d, HIGHP vec2 p)\n"
    "{\n"
    "    return f * a * cos(dot(d, p) * f + time * s);\n"
    "}\n"
    "void main()\n"
    "{\n"
    "    HIGHP vec2 p = v_wPosition.xy;\n"
    "    HIGHP vec2 d0 = vec2(-1.0, 0.0);\n"
    "    HIGHP vec2 d1 = vec2(-0.7, 0.7);\n"
    "    HIGHP float deriv0 = waveSlope(1.0, 0.3, 1.0, d0, p);\n"
    "    HIGHP float deriv1 = waveSlope(2.0, 0.2, 1.0, d1, p);\n"
    "    HIGHP float dx = deriv0 * d0.x + deriv1 * d1.x;\n"
    "    HIGHP float dy = deriv0 * d0.y + deriv1 * d1.y;\n"
    "    HIGHP vec3 pn = normalize(vec3(-dx, -dy, 1.0));\n"
    "    HIGHP vec3 n = normalize(texture2D(noiseTexture, v_wUV).rgb - 0.5 + pn);\n"
    "    HIGHP vec3 L = normalize(light_pos - v_wPosition);\n"
    "    HIGHP vec3 R = reflect(-L, n);\n"
    "    HIGHP float ndotl = 0.2 + 0.8 * max(0.0, dot(n, L));\n"
    "    HIGHP float glint = max(0.0, dot(R, cam_dir));\n"
    "    glint = glint * glint;\n"
    "    gl_FragColor = WaterColor * ndotl + 0.5 * SpecColor * glint;\n"
    "}\n";

// 2 pi rounded to single precision, as the shaders' float time wraps.
constexpr double kTwoPi = 6.2831854820251465;
// Milliseconds of elapsed time per unit of shader phase.
constexpr double kMillisecondsPerUnit = 800.0;

// A well-mixed 32-bit hash: lattice values must look independent of their neighbours.
std::uint32_t hash(std::uint32_t x)
{
    // Alternating xor-shifts and multiplications spread every input bit over the result; the
    // multiplications wrap modulo 2^32, as unsigned arithmetic does.
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

double lattice(std::uint32_t x, std::uint32_t y, std::uint32_t seed)
{
    // Chains the hash through seed, y and x, so each (x, y, seed) triple gets its own value.
    // Dividing by the largest 32-bit value maps it to 0..1.
    return hash(x + hash(y + hash(seed))) / 4294967295.0;
}

double fade(double t)
{
    // Computes 6t^5 - 15t^4 + 10t^3, which is 0 at t = 0 and 1 at t = 1, with zero slope and
    // curvature at both ends, so the blend has no creases at cell borders.
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

// Value noise on a lattice of `cells` x `cells` that wraps at the tile's edge, so the tile repeats
// without a seam.
double periodicNoise(double u, double v, unsigned int cells, std::uint32_t seed)
{
    const double x = u * cells;
    const double y = v * cells;
    // Because u and v lie below 1, x0 and y0 are cell indices. The wrap of x1 and y1 makes the
    // last cell blend back to lattice column 0. For example, with 8 cells and u = 0.97: x = 7.76,
    // x0 = 7, x1 = 0, fx = fade(0.76).
    const unsigned int x0 = static_cast<unsigned int>(x) % cells;
    const unsigned int y0 = static_cast<unsigned int>(y) % cells;
    const unsigned int x1 = (x0 + 1) % cells;
    const unsigned int y1 = (y0 + 1) % cells;
    const double fx = fade(x - std::floor(x));
    const double fy = fade(y - std::floor(y));
    const double a = lattice(x0, y0, seed) + (lattice(x1, y0, seed) - lattice(x0, y0, seed)) * fx;
    const double b = lattice(x0, y1, seed) + (lattice(x1, y1, seed) - lattice(x0, y1, seed)) * fx;
    return a + (b - a) * fy;
}

std::vector<unsigned char> noiseLevel0()
{
    const unsigned int edge = WaterShader::NoiseEdge;
    std::vector<unsigned char> rgba(static_cast<size_t>(edge) * edge * 4);
    for (unsigned int y = 0; y < edge; ++y) {
        for (unsigned int x = 0; x < edge; ++x) {
            unsigned char* texel = &rgba[4 * (static_cast<size_t>(y) * edge + x)];
            // Sampling at texel centres puts the first and last texels half a texel from the tile
            // border, the same spacing as any two neighbours.
            const double u = (x + 0.5) / edge;
            const double v = (y + 0.5) / edge;
            for (unsigned int channel = 0; channel < 3; ++channel) {
                double sum = 0.0;
                double weight = 0.0;
                double amplitude = 1.0;
                // Sums four octaves on lattices of 8, 16, 32 and 64 cells with weights 1, 0.5,
                // 0.25 and 0.125. Dividing by their sum, 1.875, keeps the result in 0..1. The
                // seeds channel x 16 + octave differ for every channel and octave.
                for (unsigned int octave = 0, cells = 8; octave < 4; ++octave, cells *= 2, amplitude *= 0.5) {
                    sum += amplitude * periodicNoise(u, v, cells, channel * 16 + octave);
                    weight += amplitude;
                }
                texel[channel] = static_cast<unsigned char>(std::lround(255.0 * sum / weight));
            }
            texel[3] = 255;
        }
    }
    return rgba;
}

} // namespace

std::vector<unsigned char> WaterShader::NoiseMap()
{
    std::vector<unsigned char> level = noiseLevel0();
    std::vector<unsigned char> all = level;
    // Eight passes, at edges 256 down to 2, append each halved level after level 0, giving the
    // nine levels NoiseLevels states.
    for (unsigned int edge = NoiseEdge; edge > 1; edge /= 2) {
        level = DdsWriter::Downsample(level, edge, edge);
        all.insert(all.end(), level.begin(), level.end());
    }
    return all;
}

float WaterShader::Phase(long long elapsedMilliseconds)
{
    // Wrapping in double before narrowing to float keeps the phase small however long the program
    // runs; for example, 5027 ms gives 6.28375 - 6.2831855 = 0.00057.
    return static_cast<float>(std::fmod(static_cast<double>(elapsedMilliseconds) / kMillisecondsPerUnit, kTwoPi));
}

WaterShader::WaterShader(Logger& log) : MaterialShader(true), m_startTime(Time::GetTime())
{
    const char* fragment[] = {Prelude, kFragmentBody};
    const char* vertex[] = {Prelude, kVertexBody};
    build({fragment, 2}, {vertex, 2}, {{0, "position"}}, log);

    const std::vector<unsigned char> pixels = NoiseMap();
    m_waves.reset(new Texture("waves.rgba.dds", NoiseEdge, NoiseEdge, GL_RGBA, false, pixels.data(),
                              static_cast<int>(pixels.size()), 32, 1, NoiseLevels, false, log));

    m_vpMatLocation = uniformLocation("vpMat");
    m_modelMatLocation = uniformLocation("modelMat");
    m_locations[Sampler] = uniformLocation("noiseTexture");
    m_locations[LightPos] = uniformLocation("light_pos");
    m_timeLocation = uniformLocation("time");
    m_camDirLocation = uniformLocation("cam_dir");
}

WaterShader::~WaterShader() = default;

void WaterShader::bind(const glm::mat4& vpMat) const
{
    m_hasLastModel = false;
    if (!usable())
        return;
    glUseProgram(programName());
    glUniformMatrix4fv(m_vpMatLocation, 1, GL_FALSE, glm::value_ptr(vpMat));
    glBindTexture(GL_TEXTURE_2D, 0);
    glUniform1i(m_locations[Sampler], 0);
    glBindTexture(GL_TEXTURE_2D, TextureName(m_waves.get()));
}

void WaterShader::unbind() const
{
    m_hasLastModel = false;
    glUseProgram(0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

bool WaterShader::canDraw(const RenderItem* item) const
{
    return item && item->drawable() && IsWaterTexture(item->texture.get());
}

void WaterShader::incTimer() const
{
    if (!usable())
        return;
    // glUniform1f writes to the current program, so bind must come first. The phase counts from
    // m_startTime, which is taken at construction.
    glUniform1f(m_timeLocation, Phase(Time::GetTime() - m_startTime));
}

void WaterShader::setCamDirection(const glm::vec3& dir) const
{
    if (!usable())
        return;
    const float length = glm::length(dir);
    // A zero direction would normalise to NaNs and blank every water fragment.
    const glm::vec3 n = length > 0.0f ? dir / length : glm::vec3(0.0f);
    glUniform3f(m_camDirLocation, n.x, n.y, n.z);
}

} // namespace tamov
