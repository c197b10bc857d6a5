/*
 * Draws the watermark sprites as one shared unit quad, scaled and moved for each sprite. The
 * constructor builds the program and uploads the four corners to a buffer. draw binds that buffer,
 * then for each registered sprite with a ready 2D texture sets scale_offset and opacity and draws
 * a four-vertex strip. Sprites are held by address in a set, so drawing follows address order and
 * a sprite added twice is kept once.
 */
#include "vis/render/SpriteRenderer.h"

#include "vis/render/Shader.h"
#include "vis/render/Sprite.h"
#include "vis/texture/Texture.h"

namespace tamov {

namespace {

// Maps the unit square into clip space: with left 0.75 and width 0.25, x runs from 0.75 to 1.0 of
// the viewport, and x 2 - 1 turns that into clip x 0.5 to 1.0.
const char* const kVertexBody =
    "attribute HIGHP vec2 position;\n"
    "uniform HIGHP vec4 scale_offset;\n"
    "varying MEDIUMP vec2 v_uv;\n"
    "void main()\n"
    "{\n"
    // The texture's first row (v = 0) at the rectangle's top.
    "    v_uv = vec2(position.x, 1.0 - position.y);\n"
    "    gl_Position = vec4((position * scale_offset.xy + scale_offset.zw) * 2.0 - vec2(1.0, 1.0), 0.0, 1.0);\n"
    "}\n";

const char* const kFragmentBody = "uniform sampler2D spriteTex;\n"
                                  "uniform MEDIUMP float opacity;\n"
                                  "varying MEDIUMP vec2 v_uv;\n"
                                  "void main()\n"
                                  "{\n"
                                  "    MEDIUMP vec4 color = texture2D(spriteTex, v_uv);\n"
                                  "    color.a *= opacity;\n"
                                  "    gl_FragColor = color;\n"
                                  "}\n";

// Unit-square corners in triangle-strip order: (0,0), (1,0), (0,1), (1,1).
const GLfloat kCorners[8] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};

} // namespace

SpriteRenderer::SpriteRenderer(Logger& log)
{
    const char* fragment[] = {Shader::PreludeHighMedium, kFragmentBody};
    const char* vertex[] = {Shader::PreludeHighMedium, kVertexBody};
    m_program = ShaderProgram({fragment, 2}, {vertex, 2}, {{0, "position"}}, log);
    // Without a linked program the locations stay -1, and draw returns at once.
    if (m_program.linked()) {
        m_spriteTexLocation = m_program.uniform("spriteTex");
        m_scaleOffsetLocation = m_program.uniform("scale_offset");
        m_opacityLocation = m_program.uniform("opacity");
    }

    glGenBuffers(1, &m_quadBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, m_quadBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof kCorners, kCorners, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

SpriteRenderer::~SpriteRenderer()
{
    glDeleteBuffers(1, &m_quadBuffer);
}

void SpriteRenderer::addSprite(const Sprite* sprite)
{
    // A null sprite is ignored; the set keeps each address only once.
    if (sprite)
        m_sprites.insert(sprite);
}

void SpriteRenderer::removeSprite(const Sprite* sprite)
{
    m_sprites.erase(sprite);
}

void SpriteRenderer::removeAll()
{
    m_sprites.clear();
}

void SpriteRenderer::draw()
{
    if (!m_program.linked())
        return;
    glUseProgram(m_program.name());
    // spriteTex samples unit 0, where each sprite's texture is bound below.
    glUniform1i(m_spriteTexLocation, 0);
    glBindBuffer(GL_ARRAY_BUFFER, m_quadBuffer);
    glEnableVertexAttribArray(0);
    // Stride 8 bytes: two floats per corner, read from the bound buffer at offset 0.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    // Arrays a mesh left enabled would point at buffers too short for this quad.
    for (GLuint i = 1; i < 4; ++i)
        glDisableVertexAttribArray(i);

    bool bound = false;
    GLuint lastTexture = 0;
    for (const Sprite* sprite : m_sprites) {
        const GLuint name = Shader::TextureName(sprite->texture.get());
        // A cube map cannot be bound as a 2D texture: GL would keep the previous sprite's image.
        if (name == 0 || sprite->texture->isCube())
            continue;
        // Rebinds only when this sprite's texture differs from the one bound for the previous
        // sprite drawn.
        if (!bound || name != lastTexture) {
            glBindTexture(GL_TEXTURE_2D, name);
            lastTexture = name;
            bound = true;
        }
        // The order matches scale_offset in the shader: xy scale the quad to width and height, zw
        // move it to left and bottom.
        glUniform4f(m_scaleOffsetLocation, sprite->width, sprite->height, sprite->left, sprite->bottom);
        glUniform1f(m_opacityLocation, sprite->opacity);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

} // namespace tamov
