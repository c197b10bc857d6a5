#include "core/scenario/CaptionRenderer.h"

#include "core/scenario/HtmlOverlay.h"
#include "core/scenario/OverlayAnchor.h"
#include "core/scenario/OverlayLimits.h"
#include "core/scenario/ScenarioJson.h"
#include "core/scenario/ShowMotionSequence.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iomanip>
#include <locale>
#include <sstream>
#include <string>

namespace tamov {

namespace {

/// A whole percentage from a fraction, truncated toward zero, without overflow for absurd values.
int percent(float fraction)
{
    const std::int64_t value = scenario_json::toInt64(fraction * 100.0f);
    // Limited so that 100 - right - left cannot overflow either.
    const std::int64_t limit = 1000000000;
    return static_cast<int>(value > limit ? limit : (value < -limit ? -limit : value));
}

/// A stream writing numbers as the page expects them, whatever locale the host has set.
struct PageText : std::ostringstream {
    PageText() { imbue(std::locale::classic()); }
};

std::string elementText(std::size_t i, const CaptionRenderer::Layout& layout, double opacity, const Caption& caption)
{
    PageText html;
    html << "<div class='caption' "
         << "id='sm_caption_" << i << "'>"
         << "<table style='"
         << "pointer-events: none; "
         << "position:absolute; "
         << "width:  " << layout.width << "%; "
         << "height: " << layout.height << "%; "
         << "left: " << layout.left << "%; "
         << "right: " << layout.right << "%; "
         << "top: " << layout.top << "%; "
         << "bottom: " << layout.bottom << "%; "
         << "'><tr><td "
         << "style='vertical-align:" << layout.verticalAlign << ";' "
         << "align='" << layout.horizontalAlign << "' >"
         << "<div class='canvas-overlay' id='sm_caption_content_" << i << "' "
         << "style='opacity:" << opacity << ";filter:alpha(opacity=" << opacity * 100 << ");' "
         << ">" << cappedContent(caption.htmlContent) << "</div>"
         << "</td></tr></table></div>";
    return html.str();
}

std::string transformStatement(std::size_t i, const CaptionRenderer::Layout& layout)
{
    // Formatted as printf's %f would, but independent of the C locale.
    PageText scale;
    scale << std::fixed << std::setprecision(6) << static_cast<double>(layout.scale);
    PageText statement;
    statement << "$('#sm_caption_content_" << i << "').transform({scale: [" << scale.str() << ", " << scale.str()
              << "], origin: ['" << layout.originX << "%', '" << layout.originY << "%']});";
    return statement.str();
}

std::string fadeStatement(std::size_t i, double opacity)
{
    PageText statement;
    statement << "$('#sm_caption_content_" << i << "').fadeTo(0, " << opacity << ");";
    return statement.str();
}

std::string elementId(std::size_t i)
{
    PageText id;
    id << "sm_caption_" << i;
    return id.str();
}

} // namespace

CaptionRenderer::CaptionRenderer(HtmlOverlay* overlay)
    : m_overlay(overlay), m_sequence(nullptr), m_lastWidth(overlay ? overlay->width() : 0.0f)
{
}

CaptionRenderer::~CaptionRenderer() = default;

void CaptionRenderer::resetContent(const ShowMotionSequence* sequence)
{
    if (m_overlay)
        m_overlay->runScript("$('.caption').remove();");
    m_sequence = sequence;
    m_shown.assign(sequence ? sequence->captions.size() : 0, false);
}

void CaptionRenderer::updateOpacityAndLayout(double time)
{
    if (!m_overlay)
        return;
    const float width = m_overlay->width();
    if (static_cast<double>(width) != m_lastWidth)
        resetContent(m_sequence);

    if (m_sequence) {
        const std::vector<Caption>& captions = m_sequence->captions;
        // The sequence may have changed since resetContent; a flag per caption is all that counts.
        if (m_shown.size() != captions.size())
            m_shown.resize(captions.size(), false);
        std::size_t shown = 0;
        for (bool s : m_shown)
            shown += s;
        for (std::size_t i = 0; i < captions.size(); ++i) {
            const double opacity = Opacity(captions[i], time);
            if (opacity <= 0.0) {
                if (m_shown[i]) {
                    m_overlay->removeElement(elementId(i).c_str());
                    m_shown[i] = false;
                    --shown;
                }
            } else if (!m_shown[i]) {
                // The page gets at most so many at once: the first of the sequence win.
                if (shown >= OverlayLimits::MaxCaptionsShown)
                    continue;
                const Layout layout = LayoutOf(captions[i], width);
                m_overlay->appendHtml(elementText(i, layout, opacity, captions[i]).c_str());
                m_overlay->runScript(transformStatement(i, layout).c_str());
                m_shown[i] = true;
                ++shown;
            } else {
                m_overlay->runScript(fadeStatement(i, opacity).c_str());
            }
        }
    }
    m_lastWidth = width;
}

double CaptionRenderer::Opacity(const Caption& caption, double time)
{
    const double tau = time - caption.startTime;
    const double d = caption.duration;
    const double op = caption.opacity;
    // Written so that a NaN time is outside too.
    if (!(tau >= 0.0 && tau <= d))
        return 0.0;

    const bool fadeIn = caption.inTransition == Caption::Fade;
    const bool fadeOut = caption.outTransition == Caption::Fade;
    double a = caption.inTransitionTime;
    double b = caption.outTransitionTime;
    double result = op;
    if (fadeIn && fadeOut) {
        // Transitions longer than the caption together are shortened in proportion.
        if (a + b > 0.0 && d < a + b) {
            const double sum = a + b;
            a = a * d / sum;
            b = b * d / sum;
        }
        if (tau < a)
            result = op * tau / a;
        else if (tau > d - b)
            result = op * (d - tau) / b;
    } else if (fadeIn) {
        const double in = a <= d ? a : d;
        if (tau < in)
            result = op * tau / in;
    } else if (fadeOut) {
        const double out = b <= d ? b : d;
        if (tau > d - out)
            result = op * (d - tau) / out;
    }
    // Extreme values can make NaN (infinity over infinity) or infinity, which would reach the page
    // as "nan" or "inf", names the page's script does not know; such a caption is not shown.
    return std::isfinite(result) ? result : 0.0;
}

CaptionRenderer::Layout CaptionRenderer::LayoutOf(const Caption& caption, float overlayWidth)
{
    Layout layout;
    const int x = percent(caption.position.x);
    const int y = percent(caption.position.y);
    // Offsets count from the edge the anchor keeps to, from the top or the left for the middle;
    // the scaling keeps that point in place.
    static const char* const kVertical[] = {"top", "middle", "bottom"};
    static const char* const kHorizontal[] = {"left", "center", "right"};
    static const int kOrigin[] = {0, 50, 100};
    const AnchorSides sides = sidesOf(caption.anchor);
    const int v = static_cast<int>(sides.vertical);
    const int h = static_cast<int>(sides.horizontal);
    layout.verticalAlign = kVertical[v];
    (sides.vertical == AnchorSide::End ? layout.bottom : layout.top) = y;
    layout.originY = kOrigin[v];
    layout.horizontalAlign = kHorizontal[h];
    (sides.horizontal == AnchorSide::End ? layout.right : layout.left) = x;
    layout.originX = kOrigin[h];
    layout.width = 100 - layout.right - layout.left;
    layout.height = 100 - layout.bottom - layout.top;
    layout.scale = overlayWidth * caption.size.x / 600.0f;
    // An overflowing size would be written as "inf" into the transform statement.
    if (!std::isfinite(layout.scale))
        layout.scale = 0.0f;
    return layout;
}

} // namespace tamov
