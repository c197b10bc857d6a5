#pragma once

#include "vis/render/ShaderProgram.h"

#include <GLES2/gl2.h>

#include <set>

namespace tamov {

class Logger;

struct Sprite;

/// Draws screen-space textured rectangles with an opacity (the watermarks). Holds the sprites by
/// address only: their owner keeps them alive while they are added and may change them at any time.
/// Main (GL) thread only.
class SpriteRenderer {
public:
    /// A program that does not build is reported to log, the viewer's.
    explicit SpriteRenderer(Logger& log);
    ~SpriteRenderer();

    SpriteRenderer(const SpriteRenderer&) = delete;
    SpriteRenderer& operator=(const SpriteRenderer&) = delete;

    void addSprite(const Sprite* sprite);
    void removeSprite(const Sprite* sprite);
    void removeAll();
    unsigned int count() const { return static_cast<unsigned int>(m_sprites.size()); }
    /// Every sprite whose texture is ready, in address order (array order for sprites of one
    /// array). Blending and depth state are the caller's.
    void draw();

private:
    std::set<const Sprite*> m_sprites;
    ShaderProgram m_program;
    GLint m_spriteTexLocation = -1;
    GLint m_scaleOffsetLocation = -1;
    GLint m_opacityLocation = -1;
    GLuint m_quadBuffer = 0;
};

} // namespace tamov
