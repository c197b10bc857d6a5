#include "vis/annotation/AnnotationCache.h"

#include "core/camera/Camera.h"
#include "core/scenario/HtmlOverlay.h"
#include "core/scenario/OverlayLimits.h"
#include "vis/annotation/AnnotationTile.h"

#include <glm/geometric.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <cmath>
#include <locale>
#include <map>
#include <sstream>

namespace tamov {

namespace {

std::string elementId(std::uint64_t featureId)
{
    return "annotation_" + std::to_string(featureId);
}

std::string removeStatement(std::uint64_t featureId)
{
    return "$('#" + elementId(featureId) + "').remove();";
}

// Truncation toward zero; a position far outside the view (or a degenerate projection) must not
// make the conversion undefined.
int truncatePixel(float value)
{
    if (std::isnan(value))
        return 0;
    if (value <= -2147483648.0f)
        return -2147483647 - 1;
    if (value >= 2147483648.0f)
        return 2147483647;
    return static_cast<int>(value);
}

// As a stream writes a float by default; the classic locale, so a host's locale cannot add
// separators to a number in a style.
std::string floatText(float value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

} // namespace

AnnotationCache::AnnotationCache(ResourceProcessor* processor, HtmlOverlay* overlay, Logger& log)
    : Cache(processor, log), m_overlay(overlay)
{
}

AnnotationCache::~AnnotationCache() = default;

CachedItem* AnnotationCache::produce(const char* name)
{
    return new AnnotationTile(name, this, log());
}

void AnnotationCache::beginFrame()
{
    m_frameAnnotations.clear();
}

void AnnotationCache::show(const char* name)
{
    static_cast<AnnotationTile*>(requestImpl(name))->appendTo(m_frameAnnotations);
}

void AnnotationCache::select(const FeatureInfo& feature)
{
    m_selectionHasAnnotation = false;
    for (const Annotation& a : m_frameAnnotations) {
        if (a.feature == feature) {
            m_selectionHasAnnotation = true;
            break;
        }
    }
    m_selected = feature;
}

bool AnnotationCache::frameHasSelection() const
{
    for (const Annotation& a : m_frameAnnotations)
        if (a.feature == m_selected)
            return true;
    return false;
}

std::string AnnotationCache::style(const Annotation& annotation, const Camera& camera) const
{
    const glm::vec4 clip = camera.getViewProj() * glm::vec4(annotation.position, 1.0f);
    const float nx = clip.x / clip.w;
    const float ny = -(clip.y / clip.w); // page y grows downwards
    const float width = m_overlay->width();
    const float height = m_overlay->height();
    const int px = truncatePixel(width * (nx + 1.0f) * 0.5f);
    const int py = truncatePixel(height * (ny + 1.0f) * 0.5f);

    // Anchored by the nearer edges, so that the element grows away from the view's border.
    std::string text = "position:absolute; ";
    if (nx < 0.0f)
        text += "left:" + std::to_string(px);
    else
        text += "right:" + floatText(width - static_cast<float>(px));
    text += "px; ";
    if (ny < 0.0f)
        text += "top:" + std::to_string(py);
    else
        text += "bottom:" + floatText(height - static_cast<float>(py));
    text += "px;";
    return text;
}

void AnnotationCache::layout(const Camera* camera)
{
    if (!m_overlay || !camera)
        return;

    // The selected feature's annotation alone, as long as this frame has one; otherwise everything
    // near enough.
    const bool normalMode = (m_selected.classID == -1 && m_selected.featureID == -1) || !m_selectionHasAnnotation ||
                            !frameHasSelection();
    // Keyed by unsigned ID: that is the order in which the page is changed. Later annotations of
    // the same feature replace earlier ones.
    std::map<std::uint64_t, const Annotation*> visible;
    for (const Annotation& a : m_frameAnnotations) {
        if (!camera->pointInFrustum(a.position))
            continue;
        const std::uint64_t id = static_cast<std::uint64_t>(a.feature.featureID);
        if (normalMode) {
            const float distance = glm::distance(camera->getEye(), a.position);
            if (distance <= a.proximity)
                visible[id] = &a;
            m_highlight = FeatureInfo();
        } else if (a.feature == m_selected) {
            visible[id] = &a;
            m_highlight = a.proximity == 0.0f ? m_selected : FeatureInfo();
        }
    }

    keepNearest(visible, camera->getEye());

    std::vector<std::uint64_t> removed;
    for (std::uint64_t id : m_shown)
        if (visible.find(id) == visible.end())
            removed.push_back(id);
    for (std::uint64_t id : removed) {
        m_overlay->runScript(removeStatement(id).c_str());
        m_shown.erase(id);
    }

    for (const auto& entry : visible) {
        if (m_shown.count(entry.first) == 0)
            continue;
        const std::string statement = "$('#" + elementId(entry.first) + "').attr('style','" +
                                      style(*entry.second, *camera) + "');";
        m_overlay->runScript(statement.c_str());
    }

    for (const auto& entry : visible) {
        if (m_shown.count(entry.first) != 0)
            continue;
        m_shown.insert(entry.first);
        const Annotation& a = *entry.second;
        std::string html = "<div id='" + elementId(entry.first) + "' class='canvas-overlay' style='" +
                           style(a, *camera) + "'>";
        if (a.content.empty() || a.content[0] != '<')
            html += "<span class='annotationBg' style='display: inline-block; padding:10px;'>" + a.content + "</span>";
        else
            html += a.content;
        html += "</div>";
        m_overlay->appendHtml(html.c_str());
    }
}

void AnnotationCache::keepNearest(std::map<std::uint64_t, const Annotation*>& visible, const glm::vec3& eye)
{
    if (visible.size() <= OverlayLimits::MaxAnnotationsShown)
        return;
    // Ties by ID, so that an unchanged view keeps the same elements.
    std::vector<std::pair<float, std::uint64_t>> byDistance;
    byDistance.reserve(visible.size());
    for (const auto& entry : visible)
        byDistance.emplace_back(glm::distance(eye, entry.second->position), entry.first);
    const auto last = byDistance.begin() + static_cast<std::ptrdiff_t>(OverlayLimits::MaxAnnotationsShown);
    std::nth_element(byDistance.begin(), last, byDistance.end());
    for (auto it = last; it != byDistance.end(); ++it)
        visible.erase(it->second);
}

void AnnotationCache::removeAll()
{
    if (m_overlay) {
        for (const Annotation& a : m_frameAnnotations) {
            const std::uint64_t id = static_cast<std::uint64_t>(a.feature.featureID);
            m_overlay->runScript(removeStatement(id).c_str());
            m_shown.erase(id);
        }
        // Elements of an earlier frame whose annotations are gone from this frame's list (a call
        // between beginFrame and layout) would otherwise stay in the page for good.
        for (std::uint64_t id : m_shown)
            m_overlay->runScript(removeStatement(id).c_str());
    }
    m_highlight = FeatureInfo();
    m_selected = FeatureInfo();
    m_selectionHasAnnotation = false;
    m_shown.clear();
    clear();
    m_frameAnnotations.clear();
}

} // namespace tamov
