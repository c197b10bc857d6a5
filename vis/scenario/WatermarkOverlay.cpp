/*
 * Keeps one sprite per watermark on the sprite renderer. load replaces the set and requests each
 * texture pinned. layout sizes and places the sprites by their anchors, and returns at once unless
 * marked dirty. requestTexturesAgain and pinTextures keep the textures held across cache clears
 * and reduces.
 */
#include "vis/scenario/WatermarkOverlay.h"

#include "core/resource/Cache.h"
#include "core/scenario/OverlayAnchor.h"
#include "core/scenario/ScenarioInfo.h"
#include "vis/render/SpriteRenderer.h"
#include "vis/texture/Texture.h"
#include "vis/texture/TextureCache.h"

#include <algorithm>

namespace tamov {

WatermarkOverlay::WatermarkOverlay(TextureCache& textures, SpriteRenderer& renderer)
    : m_textureCache(textures), m_renderer(renderer)
{
}

void WatermarkOverlay::load(const std::vector<Watermark>& watermarks)
{
    // The renderer holds the old sprites by address, so they are taken off it before the vector
    // holding them is reassigned.
    for (const Sprite& sprite : m_sprites)
        m_renderer.removeSprite(&sprite);
    m_textureNames.clear();
    for (const Watermark& watermark : watermarks)
        m_textureNames.push_back(watermark.imagePath + ".dds");
    // Both vectors are sized in full before the loop, so no address passed to addSprite is moved
    // by a later growth.
    m_textures.assign(m_textureNames.size(), nullptr);
    m_sprites.assign(m_textureNames.size(), Sprite());
    for (std::size_t i = 0; i < m_textureNames.size(); ++i) {
        m_textures[i] = m_textureCache.requestPinned(m_textureNames[i].c_str());
        m_sprites[i].texture = m_textures[i].get();
        m_sprites[i].opacity = watermarks[i].opacity;
        m_renderer.addSprite(&m_sprites[i]);
    }
}

void WatermarkOverlay::clear()
{
    m_renderer.removeAll();
    m_sprites.clear();
    m_textures.clear();
    m_textureNames.clear();
}

void WatermarkOverlay::requestTexturesAgain()
{
    for (std::size_t i = 0; i < m_textures.size(); ++i) {
        m_textures[i] = m_textureCache.requestPinned(m_textureNames[i].c_str());
        m_sprites[i].texture = m_textures[i].get();
    }
}

void WatermarkOverlay::pinTextures()
{
    for (const GuardedPtr<Texture>& texture : m_textures)
        if (texture)
            texture->setReqFrame(Cache::Pinned);
}

void WatermarkOverlay::layout(ScenarioInfo& info, unsigned int width, unsigned int height)
{
    if (!m_dirty)
        return;
    m_scratch.clear();
    // A description without watermarks, like an empty viewport below, leaves the sprites as last
    // laid out.
    if (!info.getWatermarks(m_scratch))
        return;
    if (width == 0 || height == 0)
        return;
    const float aspect = static_cast<float>(width) / static_cast<float>(height);

    // If the description now lists more watermarks than were loaded, the extra ones are ignored;
    // if it lists fewer, the remaining sprites keep their layout.
    const std::size_t count = std::min(m_scratch.size(), m_sprites.size());
    for (std::size_t i = 0; i < count; ++i) {
        const Watermark& w = m_scratch[i];
        Sprite& sprite = m_sprites[i];
        // Image width over height, e.g. 200 x 100 gives 2; an image without a size counts as
        // square.
        const float ratio = (w.originalSize.x > 0.0f && w.originalSize.y > 0.0f) ? w.originalSize.x / w.originalSize.y
                                                                                 : 1.0f;
        sprite.width = w.size.x;
        // Height follows from width so the image keeps its shape: size.x 0.2, ratio 2 and a 1600 x
        // 900 viewport give 0.2 / 2 * 1.78 = 0.178, i.e. 320 by 160 pixels.
        sprite.height = w.size.x / ratio * aspect;
        const AnchorSides sides = sidesOf(w.anchor);
        sprite.left = place(sides.horizontal, w.position.x, sprite.width).start;
        // Sprites count from the bottom: the distance of the lower edge from the view's.
        sprite.bottom = place(sides.vertical, w.position.y, sprite.height).end;
    }
}

} // namespace tamov
