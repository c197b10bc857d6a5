#pragma once

#include "vis/render/FeatureInfo.h"
#include "vis/render/SkyRenderer.h"
#include "vis/render/SpriteRenderer.h"
#include "vis/render/VpFadingRenderer.h"

#include <GLES2/gl2.h>

#include <glm/mat4x4.hpp>

#include <memory>
#include <vector>

namespace tamov {

class Camera;
class IAnimator;
class RenderList;
class Logger;
class ShaderFactory;

/// Draws a frame: sky, ground tiles with the low-resolution terrain where no tile is, opaque then
/// translucent models, the fading colour and the watermarks; answers picks by drawing feature
/// indices as colours into a one-pixel target. Owns the render lists, the shaders, the cameras and
/// the renderers; the camera animator is only borrowed. Needs a current GL context from
/// construction to destruction. Main (GL) thread only.
class SceneManager {
public:
    /// What fails to build (a program, the pick target) is reported to log, the viewer's, which
    /// must outlive the scene manager.
    explicit SceneManager(Logger& log);
    ~SceneManager();

    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    /// Depth test (less or equal), face culling by getCulling(), the blend functions and the sky's
    /// clear colour.
    void setupContext();

    Camera* camera() { return m_perspectiveCamera.get(); }
    Camera* orthoCamera() { return m_orthographicCamera.get(); }
    /// Model layers and placed models.
    RenderList* getMainList() { return m_mainList.get(); }
    /// Tiles of the ground layer.
    RenderList* getGroundList() { return m_groundList.get(); }
    /// The low-resolution terrain, shown where no ground tile is drawn.
    RenderList* getTerrainList() { return m_terrainList.get(); }
    ShaderFactory* getShaderFactory() { return m_shaderFactory.get(); }
    SkyRenderer* getSkyRenderer() { return &m_skyRenderer; }
    SpriteRenderer* getWatermarkRenderer() { return &m_watermarkRenderer; }
    VpFadingRenderer* getVpFadingRenderer() { return &m_fadingRenderer; }
    IAnimator* getAnimator() { return m_animator; }

    void setDrawSky(bool on) { m_skyOn = on; }
    bool drawSky() const { return m_skyOn; }
    void setDrawBackground(bool on) { m_backgroundOn = on; }
    bool drawBackground() const { return m_backgroundOn; }
    void setDrawWatermarks(bool on) { m_watermarksOn = on; }
    bool drawWatermarks() const { return m_watermarksOn; }
    /// Takes effect at the next setupContext().
    void setCulling(bool on) { m_culling = on; }
    bool getCulling() const { return m_culling; }
    void enablePicking(bool on) { m_pickingEnabled = on; }
    bool isPickingEnabled() const { return m_pickingEnabled; }
    /// The feature the material shaders tint red.
    void highlightFeature(const FeatureInfo& feature) { m_highlight = feature; }
    const FeatureInfo& highlighted() const { return m_highlight; }

    /// The window the frames are drawn into, in pixels: drawMainPass covers all of it and picking
    /// gives it back afterwards. 0 x 0, the start, leaves the viewport to the caller.
    void setViewportSize(unsigned int width, unsigned int height);
    unsigned int viewportWidth() const { return m_viewportWidth; }
    unsigned int viewportHeight() const { return m_viewportHeight; }

    /// Detaches the current animator and attaches the new one to the camera; null resets the
    /// camera's up vector to (0, 0, 1).
    void setAnimator(IAnimator* newAnimator);
    /// Once a frame before drawing: advances the animator and lets it go when it is done.
    void preparePass();
    void drawMainPass();
    /// The feature drawn at window pixel (x, y) (y grows downwards) of a width x height viewport;
    /// out is left unchanged when no feature is there. Afterwards the viewport is the window's
    /// (setViewportSize), or width x height when none was given.
    void pickAt(unsigned int x, unsigned int y, unsigned int width, unsigned int height, FeatureInfo& out) const;
    /// As pickAt; layer receives the picked item's tiling layer (RenderItem::layer), or -1.
    void pickAt(unsigned int x, unsigned int y, unsigned int width, unsigned int height, FeatureInfo& out,
                int& layer) const;
    /// Whether any list was flagged incomplete.
    bool isIncomplete() const;
    /// Empties the three lists and clears the sky renderer.
    void clear();
    /// Whether the picking framebuffer was complete at construction.
    bool pickTargetComplete() const { return m_pickTarget.complete; }

private:
    struct PickTarget {
        GLuint framebuffer = 0;
        GLuint texture = 0;
        GLuint depthBuffer = 0;
        bool complete = false;
    };

    void createPickTarget(Logger& log);
    /// The viewport over the whole window, when its size is known; else the fallback's.
    void restoreViewport(unsigned int fallbackWidth, unsigned int fallbackHeight) const;
    void draw(const RenderList& list, bool opaque) const;
    /// Draws the items' feature IDs; layers receives the layer of every entry pickList gains.
    void drawIds(const RenderList& list, std::vector<FeatureInfo>& pickList, std::vector<std::int16_t>& layers,
                 const glm::mat4& matrix) const;

    std::unique_ptr<RenderList> m_mainList;
    std::unique_ptr<RenderList> m_groundList;
    std::unique_ptr<RenderList> m_terrainList;
    std::unique_ptr<ShaderFactory> m_shaderFactory;
    std::unique_ptr<Camera> m_perspectiveCamera;
    std::unique_ptr<Camera> m_orthographicCamera;
    IAnimator* m_animator = nullptr;
    SpriteRenderer m_watermarkRenderer;
    SkyRenderer m_skyRenderer;
    VpFadingRenderer m_fadingRenderer;
    bool m_skyOn = true;
    bool m_backgroundOn = true;
    bool m_culling = true;
    bool m_watermarksOn = true;
    bool m_pickingEnabled = true;
    FeatureInfo m_highlight;
    PickTarget m_pickTarget;
    unsigned int m_viewportWidth = 0;
    unsigned int m_viewportHeight = 0;
};

} // namespace tamov
