#pragma once

#include "core/base/GuardedPtr.h"
#include "core/scenario/Watermark.h"
#include "vis/render/Sprite.h"

#include <string>
#include <vector>

namespace tamov {

class ScenarioInfo;
class SpriteRenderer;
class Texture;
class TextureCache;

/// The watermarks of a scenario as sprites over the view: requests their textures (pinned), hands
/// the sprites to the watermark renderer and lays them out on the viewport by their anchors, with
/// the proportions of their images. Neither the cache nor the renderer is owned. Main (render)
/// thread only.
class WatermarkOverlay {
public:
    WatermarkOverlay(TextureCache& textures, SpriteRenderer& renderer);

    WatermarkOverlay(const WatermarkOverlay&) = delete;
    WatermarkOverlay& operator=(const WatermarkOverlay&) = delete;

    /// One sprite per watermark, its texture the image's ".dds" file, in place of any earlier ones.
    void load(const std::vector<Watermark>& watermarks);
    /// No sprites, none with the renderer; the cache's clear took the textures along.
    void clear();
    /// The textures again, after the cache was cleared.
    void requestTexturesAgain();
    /// Stamps the textures so that no reduce evicts them.
    void pinTextures();

    void relayout() { m_dirty = true; }
    /// Lays the sprites out by the description's watermarks on a width x height viewport; an
    /// empty viewport has no shape to keep, and the sprites keep their last layout.
    void layout(ScenarioInfo& info, unsigned int width, unsigned int height);
    const std::vector<Sprite>& sprites() const { return m_sprites; }

private:
    TextureCache& m_textureCache;
    SpriteRenderer& m_renderer;
    bool m_dirty = true;
    // Held by address by the renderer: sized once per load before any is added.
    std::vector<Sprite> m_sprites;
    std::vector<GuardedPtr<Texture>> m_textures;
    std::vector<std::string> m_textureNames;
    // Reused every frame: the description's watermark records.
    std::vector<Watermark> m_scratch;
};

} // namespace tamov
