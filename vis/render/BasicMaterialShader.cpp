/*
 * Builds one GL program for each vertex pattern and pass by putting #define lines in front of GLSL
 * bodies that both stages share, then caches the uniform locations the build left. A draw goes
 * bind (program, view-projection matrix, cleared caches), then setMaterial and the model matrix,
 * then draw for each item, then unbind. Between bind and unbind the shader remembers the last
 * texture name and colour it sent, and skips GL calls that would repeat them. draw picks a
 * highlight factor for the whole item, or for each range of its mesh, before issuing the elements.
 */
#include "vis/render/BasicMaterialShader.h"

#include "vis/mesh/Mesh.h"
#include "vis/render/RenderItem.h"
#include "vis/texture/Texture.h"

#include <glm/gtc/type_ptr.hpp>

namespace tamov {

namespace {

// Each define switches on one optional section in both bodies: OPAQUE only changes the fragment
// discard test, while LIT, TEXTURED and PVC add attributes, uniforms and varyings.
const char* const kOpaque = "#define OPAQUE\n";
const char* const kLit = "#define LIT\n";
const char* const kTextured = "#define TEXTURED\n";
const char* const kPvc = "#define PVC\n";

// With LIT, attenuation adds the light-facing term to half the upward z of the world normal, so it
// ranges from 0 to 1.5. For example, a normal along x with the light on that side gives 1 + 0 = 1.
// With PVC the diffuse uniform is never declared, so its location comes back as -1.
const char* const kVertexBody =
    "uniform HIGHP mat4 vpMat;\n"
    "uniform HIGHP mat4 modelMat;\n"
    "attribute HIGHP vec3 position;\n"
    "#ifdef PVC\n"
    "attribute MEDIUMP vec4 perVertexColor;\n"
    "#else\n"
    "uniform MEDIUMP vec4 diffuse;\n"
    "#endif\n"
    "#ifdef LIT\n"
    "attribute HIGHP vec3 normal;\n"
    "uniform MEDIUMP vec3 light_pos;\n"
    "varying HIGHP float attenuation;\n"
    "#endif\n"
    "#ifdef TEXTURED\n"
    "attribute MEDIUMP vec2 uv;\n"
    "varying MEDIUMP vec2 v_uv;\n"
    "#endif\n"
    "varying MEDIUMP vec4 v_diffuse;\n"
    "void main()\n"
    "{\n"
    "    HIGHP vec4 wPosition = modelMat * vec4(position, 1.0);\n"
    "    gl_Position = vpMat * wPosition;\n"
    "#ifdef TEXTURED\n"
    "    v_uv = uv;\n"
    "#endif\n"
    "#ifdef PVC\n"
    "    v_diffuse = perVertexColor;\n"
    "#else\n"
    "    v_diffuse = diffuse;\n"
    "#endif\n"
    "#ifdef LIT\n"
    // The normal goes through the model matrix as a point one unit away, so that a non-uniform
    // scale still bends it the way the surface bends.
    "    HIGHP vec3 wNormal = normalize((modelMat * vec4(position + normalize(normal), 1.0) - wPosition).xyz);\n"
    "    attenuation = max(0.0, dot(wNormal, normalize(light_pos - wPosition.xyz)))"
    " + 0.5 * max(0.0, wNormal.z);\n"
    "#endif\n"
    "}\n";

// OPAQUE keeps alpha of 0.95 and above, and the translucent pass keeps 0.95 and below, so a
// fragment at exactly 0.95 is drawn in both. ndotl = 0.2 + 0.8 * attenuation stays between 0.2 and
// 1.4. The highlight uniform mixes the result toward opaque red.
const char* const kFragmentBody = "#ifdef GL_ES\n"
                                  "precision mediump float;\n"
                                  "#endif\n"
                                  "#ifdef TEXTURED\n"
                                  "uniform sampler2D albedo;\n"
                                  "varying MEDIUMP vec2 v_uv;\n"
                                  "#endif\n"
                                  "#ifdef LIT\n"
                                  "varying HIGHP float attenuation;\n"
                                  "#endif\n"
                                  "varying MEDIUMP vec4 v_diffuse;\n"
                                  "uniform LOWP float highlight;\n"
                                  "void main()\n"
                                  "{\n"
                                  "#ifdef TEXTURED\n"
                                  "    MEDIUMP vec4 color = texture2D(albedo, v_uv);\n"
                                  "#else\n"
                                  "    MEDIUMP vec4 color = v_diffuse;\n"
                                  "#endif\n"
                                  "#ifdef OPAQUE\n"
                                  "    if (color.a < 0.95)\n"
                                  "        discard;\n"
                                  "#else\n"
                                  "    if (color.a > 0.95)\n"
                                  "        discard;\n"
                                  "#endif\n"
                                  "#ifdef LIT\n"
                                  "    MEDIUMP float ndotl = 0.2 + 0.8 * attenuation;\n"
                                  "    color.rgb *= ndotl;\n"
                                  "#endif\n"
                                  "    gl_FragColor = mix(color, vec4(1.0, 0.0, 0.0, 1.0), highlight);\n"
                                  "}\n";

// Each pattern bit is 1 shifted by its attribute's index, the same bits the constructor tests and
// canDraw compares whole against the mesh's pattern.
constexpr unsigned char kNormalBit = 1u << Normal;
constexpr unsigned char kColorBit = 1u << PerVertexColor;
constexpr unsigned char kUvBit = 1u << Uv;

// Red weight of a highlighted feature: mix(c, red, 0.3) keeps 70% of the colour.
constexpr float kHighlightFactor = 0.3f;

} // namespace

// The fragment and vertex sources receive the same defines in the same order, so the varyings each
// stage declares agree.
BasicMaterialShader::BasicMaterialShader(unsigned char pattern, bool opaque, unsigned int defaultTexture, Logger& log)
    : MaterialShader(opaque), m_pattern(pattern), m_defaultTexture(defaultTexture)
{
    // Six slots: up to four defines, Prelude and the body.
    const char* fragment[6];
    const char* vertex[6];
    unsigned int count = 0;
    auto add = [&](const char* text) {
        fragment[count] = text;
        vertex[count] = text;
        ++count;
    };
    if (opaque)
        add(kOpaque);
    if (pattern & kNormalBit)
        add(kLit);
    if (pattern & kUvBit)
        add(kTextured);
    if (pattern & kColorBit)
        add(kPvc);
    // Prelude follows the defines; only the last entry differs between the two stages.
    add(Prelude);
    fragment[count] = kFragmentBody;
    vertex[count] = kVertexBody;
    ++count;

    // Position is always bound. The others are bound only when the pattern declares them, matching
    // the attributes the defines keep in the vertex body.
    std::vector<AttributeBinding> attributes = {{Position, "position"}};
    if (pattern & kNormalBit)
        attributes.push_back({Normal, "normal"});
    if (pattern & kColorBit)
        attributes.push_back({PerVertexColor, "perVertexColor"});
    if (pattern & kUvBit)
        attributes.push_back({Uv, "uv"});
    build({fragment, count}, {vertex, count}, attributes, log);
    // Uniforms that the defines leave out come back as -1, and setMaterial checks for that before
    // sending.
    m_vpMatLocation = uniformLocation("vpMat");
    m_modelMatLocation = uniformLocation("modelMat");
    m_locations[Diffuse] = uniformLocation("diffuse");
    m_locations[Sampler] = uniformLocation("albedo");
    m_locations[LightPos] = uniformLocation("light_pos");
    m_locations[Highlight] = uniformLocation("highlight");
}

void BasicMaterialShader::bind(const glm::mat4& vpMat) const
{
    // The caches are cleared even for an unusable program, so no stale value survives into the
    // next bind.
    m_hasLastColor = false;
    m_hasLastModel = false;
    m_lastTexture = 0;
    if (!usable())
        return;
    glUseProgram(programName());
    // Binding name 0 puts GL in step with m_lastTexture = 0, so the first setMaterial with a real
    // texture always binds.
    glBindTexture(GL_TEXTURE_2D, 0);
    if (m_pattern & kUvBit)
        glUniform1i(m_locations[Sampler], 0);
    glUniformMatrix4fv(m_vpMatLocation, 1, GL_FALSE, glm::value_ptr(vpMat));
}

void BasicMaterialShader::unbind() const
{
    // The colour cache is left alone here; bind clears it.
    m_hasLastModel = false;
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
}

bool BasicMaterialShader::canDraw(const RenderItem* item) const
{
    if (!item || !item->drawable())
        return false;
    // The opaque pass takes opaque and non-opaque items alike, and the translucent pass takes only
    // non-opaque ones. The mesh pattern must equal this program's pattern exactly.
    return (m_opaque || !item->isOpaque()) && !IsWaterTexture(item->texture.get()) &&
           item->mesh->vertexPattern() == m_pattern;
}

void BasicMaterialShader::setMaterial(const Texture* texture, const glm::vec4& color) const
{
    if (!usable())
        return;
    // A null texture, or a program without the sampler, leaves the current binding untouched.
    if (texture && m_locations[Sampler] != -1) {
        GLuint name = TextureName(texture);
        // A texture still loading draws as the light-grey placeholder rather than stalling; so does
        // a cube map where a 2D texture belongs (GL would refuse to bind it and keep the last one).
        if (name == 0 || texture->isCube())
            name = m_defaultTexture;
        // Consecutive items that share a texture cost one glBindTexture.
        if (name != m_lastTexture) {
            glBindTexture(GL_TEXTURE_2D, name);
            m_lastTexture = name;
        }
    }
    // PVC programs have no diffuse uniform, so no colour is sent to them.
    if (m_locations[Diffuse] == -1)
        return;
    // The first colour after bind is always sent, because bind cleared m_hasLastColor.
    if (!m_hasLastColor || m_lastColor != color) {
        glUniform4fv(m_locations[Diffuse], 1, glm::value_ptr(color));
        m_lastColor = color;
        m_hasLastColor = true;
    }
}

void BasicMaterialShader::setHighlight(float factor) const
{
    // Sent on every call without a cache, because draw may change the value from range to range.
    glUniform1f(m_locations[Highlight], factor);
}

// With no valid highlight the factor stays 0 and the whole mesh is drawn once.
void BasicMaterialShader::draw(const RenderItem* item, const FeatureInfo& highlight) const
{
    if (!item || !item->drawable() || !usable())
        return;
    const Mesh& mesh = *item->mesh;
    float factor = 0.0f;
    if (highlight.isValid()) {
        // An item with a valid feature of its own is tinted as a whole; only feature-less items
        // are split by range.
        if (!item->feature.isValid() && !mesh.ranges().empty()) {
            int offset = 0;
            // The offset accumulates the clamped counts, so a negative count draws nothing and
            // does not move later ranges. For example, counts 6 and 6 with the second range
            // highlighted draw (0, 6) at 0 and (6, 6) at 0.3.
            for (const Mesh::Range& range : mesh.ranges()) {
                const int count = range.count > 0 ? range.count : 0;
                setHighlight(range.feature == highlight ? kHighlightFactor : 0.0f);
                drawElements(mesh, offset, count);
                offset += count;
            }
            // The ranges have covered the draw, so the whole-mesh draw below is skipped.
            return;
        }
        factor = item->feature == highlight ? kHighlightFactor : 0.0f;
    }
    // The factor is sent even when it is 0, so the tint from an earlier item does not carry over.
    setHighlight(factor);
    Shader::draw(&mesh);
}

} // namespace tamov
