/*
 * Draws each frame from three render lists and answers picks by drawing feature indices as
 * colours. The ground list writes 1 into the stencil wherever it covers, whether opaque or
 * translucent. The terrain list then fills only pixels still at 0, and after that the main list
 * draws. The translucent passes of the main and ground lists follow with depth writes off, then
 * the fade and watermark overlays. Picking redraws the ground and main lists with the ID program
 * into a one-pixel framebuffer and turns the colour read back into an index into the pick list
 * built while drawing. m_animator is shared by setAnimator and preparePass, and the camera's up
 * vector returns to z whenever no animator is left.
 */
#include "vis/render/SceneManager.h"

#include "core/base/Logger.h"
#include "core/camera/Camera.h"
#include "core/camera/IAnimator.h"
#include "vis/mesh/Mesh.h"
#include "vis/render/BasicMaterialShader.h"
#include "vis/render/IdShader.h"
#include "vis/render/RenderList.h"
#include "vis/render/ShaderFactory.h"
#include "vis/render/WaterShader.h"

#include <cstdint>

namespace tamov {

namespace {

// The up vector the camera gets back whenever no animator steers it.
const glm::vec3 kZUp(0.0f, 0.0f, 1.0f);

// Patterns of the items a material pass of this opacity will draw: only their programs are needed.
std::uint32_t materialPatterns(const RenderList& list, bool opaque)
{
    std::uint32_t patterns = 0;
    for (unsigned int i = 0; i < list.count(); ++i) {
        const RenderItem& item = list.get(i);
        if (!item.drawable() || MaterialShader::IsWaterTexture(item.texture.get()) || (!opaque && item.isOpaque()))
            continue;
        const unsigned int pattern = item.mesh->vertexPattern();
        // A pattern at or above PatternCount gets no bit, so no program is ever requested for it.
        if (pattern < ShaderFactory::PatternCount)
            patterns |= 1u << pattern;
    }
    return patterns;
}

} // namespace

// A GL context must already be current, because createPickTarget and setupContext issue GL calls
// at once.
SceneManager::SceneManager(Logger& log)
    : m_mainList(new RenderList()), m_groundList(new RenderList()), m_terrainList(new RenderList()),
      m_shaderFactory(new ShaderFactory(log)),
      m_perspectiveCamera(new Camera(glm::vec3(10.0f), glm::vec3(0.0f), kZUp, 60.0f, 4.0f / 3.0f, 1.0f, 15000.0f)),
      m_orthographicCamera(new Camera()), m_watermarkRenderer(log), m_fadingRenderer(log)
{
    createPickTarget(log);
    setupContext();
}

// The pick target's texture, renderbuffer and framebuffer are GL names, so the context must still
// be current here.
SceneManager::~SceneManager()
{
    m_mainList.reset();
    m_groundList.reset();
    m_terrainList.reset();
    m_shaderFactory.reset();
    m_perspectiveCamera.reset();
    m_orthographicCamera.reset();
    glDeleteTextures(1, &m_pickTarget.texture);
    glDeleteRenderbuffers(1, &m_pickTarget.depthBuffer);
    glDeleteFramebuffers(1, &m_pickTarget.framebuffer);
}

// One colour pixel and one 16-bit depth pixel are enough, because pickAt shifts the viewport so
// the asked pixel lands on them. Failure is only logged and recorded in complete.
void SceneManager::createPickTarget(Logger& log)
{
    glGenTextures(1, &m_pickTarget.texture);
    glBindTexture(GL_TEXTURE_2D, m_pickTarget.texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // A null data pointer leaves the contents undefined until the clear below.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);

    glGenRenderbuffers(1, &m_pickTarget.depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_pickTarget.depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, 1, 1);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);

    glGenFramebuffers(1, &m_pickTarget.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_pickTarget.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_pickTarget.texture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_pickTarget.depthBuffer);
    m_pickTarget.complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!m_pickTarget.complete)
        log.error("FBO for picking is incomplete");
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    // Unbinding leaves later drawing on the default framebuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void SceneManager::setupContext()
{
    // Less-or-equal lets the later of two draws at the same depth win, which is what picking
    // stacked features relies on.
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    if (m_culling)
        glEnable(GL_CULL_FACE);
    else
        glDisable(GL_CULL_FACE);
    // Colour blends by source alpha, but alpha blends by destination alpha. So white at 0.5 over
    // transparent black keeps alpha 0.5 x 0 + 0 x 0.5 = 0.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    m_skyRenderer.clearColor();
}

void SceneManager::setViewportSize(unsigned int width, unsigned int height)
{
    m_viewportWidth = width;
    m_viewportHeight = height;
}

void SceneManager::restoreViewport(unsigned int fallbackWidth, unsigned int fallbackHeight) const
{
    // A size of 0 in either dimension counts as unknown, and the fallback is used.
    const bool known = m_viewportWidth > 0 && m_viewportHeight > 0;
    glViewport(0, 0, static_cast<GLsizei>(known ? m_viewportWidth : fallbackWidth),
               static_cast<GLsizei>(known ? m_viewportHeight : fallbackHeight));
}

// The animator is borrowed, not owned. The old one is detached before the new one receives the
// perspective camera and is attached.
void SceneManager::setAnimator(IAnimator* newAnimator)
{
    if (m_animator)
        m_animator->detach();
    m_animator = newAnimator;
    if (m_animator) {
        m_animator->setCamera(m_perspectiveCamera.get());
        m_animator->attach();
    } else {
        // An animator may have tilted the camera, so dropping it restores z up.
        m_perspectiveCamera->setUp(kZUp);
    }
}

// Call once per frame before drawing. An animator that reports done after its update is detached
// and dropped in the same call.
void SceneManager::preparePass()
{
    if (!m_animator)
        return;
    m_animator->update();
    if (m_animator->done()) {
        m_animator->detach();
        m_animator = nullptr;
        m_perspectiveCamera->setUp(kZUp);
    }
}

bool SceneManager::isIncomplete() const
{
    return m_mainList->isIncomplete() || m_groundList->isIncomplete() || m_terrainList->isIncomplete();
}

void SceneManager::clear()
{
    m_mainList->clear();
    m_groundList->clear();
    m_terrainList->clear();
    m_skyRenderer.clear();
}

// Water items are drawn first with the water program, whatever the opacity. Then one pass runs per
// needed vertex pattern with the material program for that pattern and opacity. Each program is
// bound only once an item actually needs it.
void SceneManager::draw(const RenderList& list, bool opaque) const
{
    const Camera& cam = *m_perspectiveCamera;
    const glm::mat4& viewProj = cam.getViewProj();

    // Water draws in both passes of its list, whatever the opacity.
    WaterShader* water = nullptr;
    // Setup is skipped while consecutive items share a mesh.
    const Mesh* lastMesh = nullptr;
    for (unsigned int i = 0; i < list.count(); ++i) {
        const RenderItem& item = list.get(i);
        if (!item.drawable() || !MaterialShader::IsWaterTexture(item.texture.get()))
            continue;
        if (!water) {
            water = m_shaderFactory->getWaterShader();
            water->bind(viewProj);
            water->setLight(cam.getEye());
            water->setCamDirection(cam.getDirection());
            // The water timer advances once for each call of draw that meets water.
            water->incTimer();
        }
        water->setModelMat(item.model);
        Mesh* mesh = item.mesh.get();
        if (mesh != lastMesh)
            mesh->setup();
        lastMesh = mesh;
        water->draw(mesh);
    }
    if (water)
        water->unbind();

    const std::uint32_t patterns = materialPatterns(list, opaque);
    for (unsigned int pattern = 0; pattern < ShaderFactory::PatternCount; ++pattern) {
        if (!(patterns & (1u << pattern)))
            continue;
        const BasicMaterialShader* shader = m_shaderFactory->getMaterialShader(static_cast<unsigned char>(pattern),
                                                                               opaque);
        bool bound = false;
        // Each pattern's pass sets up its first mesh afresh after its own program is bound.
        lastMesh = nullptr;
        for (unsigned int i = 0; i < list.count(); ++i) {
            const RenderItem& item = list.get(i);
            // The program decides which items it takes; the bitmask only spares fetching programs
            // no item needs.
            if (!shader->canDraw(&item))
                continue;
            if (!bound) {
                shader->bind(viewProj);
                shader->setLight(cam.getEye());
                bound = true;
            }
            shader->setMaterial(item.texture.get(), item.color);
            shader->setModelMat(item.model);
            Mesh* mesh = item.mesh.get();
            if (mesh != lastMesh)
                mesh->setup();
            lastMesh = mesh;
            shader->draw(&item, m_highlight);
        }
        if (bound)
            shader->unbind();
    }
}

void SceneManager::drawMainPass()
{
    // Without a known window size, the caller's viewport stands.
    if (m_viewportWidth > 0 && m_viewportHeight > 0)
        restoreViewport(m_viewportWidth, m_viewportHeight);
    glDepthMask(GL_TRUE);
    // The clear uses the clear colour set before, so a sky switch shows only from the next frame.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);

    if (m_skyOn) {
        m_skyRenderer.setViewMatrix(m_perspectiveCamera->getViewProjSky());
        // With depth test and depth writes off, the sky stays behind everything drawn after it.
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        m_skyRenderer.draw(m_shaderFactory.get());
        glDepthMask(GL_TRUE);
        glEnable(GL_DEPTH_TEST);
    } else {
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    }

    if (m_backgroundOn) {
        glEnable(GL_STENCIL_TEST);
        // Every ground pixel drawn, opaque or not, gets stencil 1.
        glStencilFunc(GL_ALWAYS, 1, 1);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    }
    draw(*m_groundList, true);
    if (m_backgroundOn) {
        // Translucent ground only marks the stencil here; it is blended in after the models.
        glDepthMask(GL_FALSE);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        draw(*m_groundList, false);
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Terrain appears only where the stencil is still 0. It stays hidden under ground tiles
        // even when it is nearer than they are.
        glStencilFunc(GL_EQUAL, 0, 1);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        draw(*m_terrainList, true);
        glDisable(GL_STENCIL_TEST);
    }

    draw(*m_mainList, true);

    glEnable(GL_BLEND);
    // Translucent items are still depth-tested against the opaque ones, but they do not hide each
    // other. The ground's translucent items blend here in either background mode.
    glDepthMask(GL_FALSE);
    draw(*m_mainList, false);
    draw(*m_groundList, false);

    glEnable(GL_BLEND);
    // The overlays ignore depth and blend over the finished scene.
    glDisable(GL_DEPTH_TEST);
    m_fadingRenderer.draw();

    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    if (m_watermarksOn)
        m_watermarkRenderer.draw();
}

// Each ID draw appends entries to pickList. layers is then grown to the same size with the item's
// layer, so layers[n] belongs to pickList[n]. For example, a pickList growing from 5 to 8 adds
// three copies of item.layer.
void SceneManager::drawIds(const RenderList& list, std::vector<FeatureInfo>& pickList,
                           std::vector<std::int16_t>& layers, const glm::mat4& matrix) const
{
    const IdShader* shader = nullptr;
    const Mesh* lastMesh = nullptr;
    for (unsigned int i = 0; i < list.count(); ++i) {
        const RenderItem& item = list.get(i);
        if (!item.drawable())
            continue;
        if (!shader) {
            shader = m_shaderFactory->getIdShader();
            shader->bind(matrix);
        }
        shader->setModelMat(item.model);
        Mesh* mesh = item.mesh.get();
        if (mesh != lastMesh)
            mesh->setup();
        lastMesh = mesh;
        shader->draw(mesh, &item.feature, &pickList);
        layers.resize(pickList.size(), item.layer);
    }
    if (shader)
        shader->unbind();
}

void SceneManager::pickAt(unsigned int x, unsigned int y, unsigned int width, unsigned int height,
                          FeatureInfo& out) const
{
    int layer = -1;
    pickAt(x, y, width, height, out, layer);
}

void SceneManager::pickAt(unsigned int x, unsigned int y, unsigned int width, unsigned int height, FeatureInfo& out,
                          int& layer) const
{
    std::vector<FeatureInfo> pickList;
    std::vector<std::int16_t> layers;

    // The caller's clear colour is saved so it can be put back, leaving the next frame unchanged
    // by the pick.
    GLfloat clearColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);

    glBindFramebuffer(GL_FRAMEBUFFER, m_pickTarget.framebuffer);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The frame's viewport shifted by whole pixels so that the asked pixel lands on the target's
    // only pixel: the pick samples the very point the frame showed there.
    const long long row = static_cast<long long>(height) - 1 - y;
    glViewport(-static_cast<GLint>(x), -static_cast<GLint>(row), static_cast<GLsizei>(width),
               static_cast<GLsizei>(height));
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    // All bits set reads as an index no pick list reaches: empty background is never entry 0.
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const glm::mat4& matrix = m_perspectiveCamera->getViewProj();
    // The main list draws after the ground, so its indices continue the ground's, and with the
    // equal-depth rule its items win ties.
    drawIds(*m_groundList, pickList, layers, matrix);
    drawIds(*m_mainList, pickList, layers, matrix);

    // The flush comes before the single pixel is read back.
    glFlush();
    unsigned char pixel[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    // The bytes are read as a little-endian index, so bytes (43, 1, 0, 0) give 43 + 256 = 299.
    const std::uint32_t n = pixel[0] | (pixel[1] << 8) | (pixel[2] << 16) |
                            (static_cast<std::uint32_t>(pixel[3]) << 24);
    layer = -1;
    // An index past the list, such as the all-ones background, leaves out unchanged and layer at
    // -1.
    if (n < pickList.size()) {
        out = pickList[n];
        layer = layers[n];
    }

    // Default bindings are restored, along with the window viewport and the saved clear colour.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    restoreViewport(width, height);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
}

} // namespace tamov
