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

    Camera* camera() { return perspectiveCamera.get(); }
    Camera* orthoCamera() { return orthographicCamera.get(); }
    /// Model layers and placed models.
    RenderList* getMainList() { return mainList.get(); }
    /// Tiles of the ground layer.
    RenderList* getGroundList() { return groundList.get(); }
    /// The low-resolution terrain, shown where no ground tile is drawn.
    RenderList* getTerrainList() { return terrainList.get(); }
    ShaderFactory* getShaderFactory() { return shaderFactory.get(); }
    SkyRenderer* getSkyRenderer() { return &skyRenderer; }
    SpriteRenderer* getWatermarkRenderer() { return &watermarkRenderer; }
    VpFadingRenderer* getVpFadingRenderer() { return &fadingRenderer; }
    IAnimator* getAnimator() { return animator; }

    void setDrawSky(bool on) { skyOn = on; }
    bool drawSky() const { return skyOn; }
    void setDrawBackground(bool on) { backgroundOn = on; }
    bool drawBackground() const { return backgroundOn; }
    void setDrawWatermarks(bool on) { watermarksOn = on; }
    bool drawWatermarks() const { return watermarksOn; }
    /// Takes effect at the next setupContext().
    void setCulling(bool on) { culling = on; }
    bool getCulling() const { return culling; }
    void enablePicking(bool on) { pickingEnabled = on; }
    bool isPickingEnabled() const { return pickingEnabled; }
    /// The feature the material shaders tint red.
    void highlightFeature(const FeatureInfo& feature) { highlight = feature; }
    const FeatureInfo& highlighted() const { return highlight; }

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
    /// Whether any list was flagged incomplete.
    bool isIncomplete() const;
    /// Empties the three lists and clears the sky renderer.
    void clear();
    /// Whether the picking framebuffer was complete at construction.
    bool pickTargetComplete() const { return pickTarget.complete; }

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
    void drawIds(const RenderList& list, std::vector<FeatureInfo>& pickList, const glm::mat4& matrix) const;

    std::unique_ptr<RenderList> mainList;
    std::unique_ptr<RenderList> groundList;
    std::unique_ptr<RenderList> terrainList;
    std::unique_ptr<ShaderFactory> shaderFactory;
    std::unique_ptr<Camera> perspectiveCamera;
    std::unique_ptr<Camera> orthographicCamera;
    IAnimator* animator = nullptr;
    SpriteRenderer watermarkRenderer;
    SkyRenderer skyRenderer;
    VpFadingRenderer fadingRenderer;
    bool skyOn = true;
    bool backgroundOn = true;
    bool culling = true;
    bool watermarksOn = true;
    bool pickingEnabled = true;
    FeatureInfo highlight;
    PickTarget pickTarget;
    unsigned int m_viewportWidth = 0;
    unsigned int m_viewportHeight = 0;
};

} // namespace tamov
