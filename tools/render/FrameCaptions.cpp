#include "FrameCaptions.h"

#include "core/scenario/CaptionRenderer.h"
#include "core/scenario/OverlayLimits.h"
#include "core/scenario/ShowMotionSequence.h"

#include <algorithm>
#include <cmath>

namespace tamov::render {

namespace {

// The box behind a caption: how dark, and its padding in ems.
constexpr float BoxAlpha = 0.45f;
constexpr float BoxPadding = 0.4f;
// The text's shadow, as the page's text-shadow: offset in ems, darkness.
constexpr float ShadowOffset = 0.07f;
constexpr float ShadowAlpha = 0.8f;
// The credits' text in pixels per 1000 pixels of the view's width (the page: 11 px).
constexpr float CreditSize = 11.0f;

struct Frame {
    std::vector<std::uint8_t>& bgra;
    int width;
    int height;

    /// Blends grey level value at alpha (0 to 1) into pixel (x, y).
    void blend(int x, int y, float value, float alpha)
    {
        if (x < 0 || y < 0 || x >= width || y >= height || alpha <= 0.0f)
            return;
        std::uint8_t* p = &bgra[(static_cast<std::size_t>(y) * width + x) * 4];
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<std::uint8_t>(std::lround(p[c] + (value - p[c]) * std::min(alpha, 1.0f)));
    }

    void fill(int x0, int y0, int x1, int y1, float value, float alpha)
    {
        for (int y = std::max(y0, 0); y < std::min(y1, height); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, width); ++x)
                blend(x, y, value, alpha);
    }

    void text(const Coverage& coverage, int x0, int y0, float value, float alpha)
    {
        for (int y = 0; y < coverage.height; ++y)
            for (int x = 0; x < coverage.width; ++x)
                if (const std::uint8_t a = coverage.alpha[static_cast<std::size_t>(y) * coverage.width + x])
                    blend(x0 + x, y0 + y, value, alpha * a / 255.0f);
    }
};

/// Draws text with its box and shadow, its coverage's top-left corner at (x, y).
void drawBoxedText(Frame& frame, const Coverage& coverage, float pixelSize, int x, int y, float opacity)
{
    // The coverage has a margin of half an em around the text; the box hugs the text closer.
    const int margin = static_cast<int>(std::ceil(pixelSize * 0.5f));
    const int pad = static_cast<int>(std::lround(BoxPadding * pixelSize));
    frame.fill(x + margin - pad, y + margin - pad, x + coverage.width - margin + pad,
               y + coverage.height - margin + pad, 0.0f, BoxAlpha * opacity);
    const int shadow = std::max(1, static_cast<int>(std::lround(ShadowOffset * pixelSize)));
    frame.text(coverage, x + shadow, y + shadow, 0.0f, ShadowAlpha * opacity);
    frame.text(coverage, x, y, 255.0f, opacity);
}

/// Where a block of extent lies along one axis of a cell from start to end, as the anchor keeps it.
int aligned(const char* align, float start, float end, float extent)
{
    const std::string side = align;
    if (side == "center" || side == "middle")
        return static_cast<int>(std::lround((start + end - extent) / 2.0f));
    if (side == "right" || side == "bottom")
        return static_cast<int>(std::lround(end - extent));
    return static_cast<int>(std::lround(start));
}

} // namespace

bool FrameCaptions::load(const std::string& fontFile, std::string& error)
{
    return m_fonts.load(fontFile, error);
}

TextBlock FrameCaptions::captionBlock(const std::string& html, float pixelSize, float maxWidth)
{
    return m_fonts.layout(CaptionParagraphs(cappedContent(html)), pixelSize, maxWidth);
}

const FrameCaptions::Drawn& FrameCaptions::drawn(const std::string& key, float pixelSize, float maxWidth,
                                                 const std::function<std::vector<TextParagraph>()>& text)
{
    const auto at = std::make_tuple(key, pixelSize, maxWidth);
    auto found = m_cache.find(at);
    if (found == m_cache.end()) {
        Drawn made;
        made.pixelSize = pixelSize;
        made.coverage = m_fonts.rasterize(m_fonts.layout(text(), pixelSize, maxWidth));
        found = m_cache.emplace(at, std::move(made)).first;
    }
    return found->second;
}

void FrameCaptions::draw(std::vector<std::uint8_t>& bgra, int width, int height, const ShowMotionSequence* sequence,
                         double seconds)
{
    if (width <= 0 || height <= 0 || bgra.size() < static_cast<std::size_t>(width) * height * 4)
        return;
    Frame frame{bgra, width, height};
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    std::size_t shown = 0;
    static const std::vector<Caption> none;
    // Both sides lvalues: the sequence's captions are not copied every frame.
    const std::vector<Caption>& captions = sequence ? sequence->captions : none;
    for (const Caption& caption : captions) {
        const double opacity = CaptionRenderer::Opacity(caption, seconds);
        // As the page: at most so many at once, the first of the sequence win.
        if (opacity <= 0.0 || shown >= OverlayLimits::MaxCaptionsShown)
            continue;
        ++shown;
        const CaptionRenderer::Layout layout = CaptionRenderer::LayoutOf(caption, w);
        if (!(layout.scale > 0.0f))
            continue;
        const float pixelSize = std::min(BaseFontSize * layout.scale, h / 2.0f);
        const float left = layout.left / 100.0f * w;
        const float right = w - layout.right / 100.0f * w;
        const float top = layout.top / 100.0f * h;
        const float bottom = h - layout.bottom / 100.0f * h;
        // The page wraps in the cell before it scales the text: the width scales with it.
        const float wrap = std::clamp((right - left) * layout.scale, 4.0f * pixelSize, w - 2.0f * pixelSize);
        const Drawn& text = drawn("caption " + caption.htmlContent, pixelSize, wrap,
                                  [&caption] { return CaptionParagraphs(cappedContent(caption.htmlContent)); });
        const Coverage& c = text.coverage;
        int x = aligned(layout.horizontalAlign, left, right, static_cast<float>(c.width));
        int y = aligned(layout.verticalAlign, top, bottom, static_cast<float>(c.height));
        x = std::clamp(x, 0, std::max(0, width - c.width));
        y = std::clamp(y, 0, std::max(0, height - c.height));
        drawBoxedText(frame, c, pixelSize, x, y, static_cast<float>(opacity));
    }
    if (m_credits.empty())
        return;
    // Plain text, never markup: the runs are made here, not read from HTML.
    std::string key = "credits";
    for (const Credit& credit : m_credits)
        key += '\n' + credit.text;
    const float pixelSize = std::max(10.0f, CreditSize * w / 1000.0f);
    const Drawn& text = drawn(key, pixelSize, w - pixelSize, [this] {
        TextParagraph line;
        for (const Credit& credit : m_credits)
            line.push_back(TextRun{(line.empty() ? "" : " \u00b7 ") + credit.text, false, false});
        return std::vector<TextParagraph>{line};
    });
    const int margin = static_cast<int>(std::ceil(pixelSize * 0.5f));
    const int pad = static_cast<int>(std::lround(BoxPadding * pixelSize));
    const int inset = static_cast<int>(std::lround(pixelSize * 0.3f));
    drawBoxedText(frame, text.coverage, pixelSize, inset - margin + pad,
                  height - inset - text.coverage.height + margin - pad, 1.0f);
}

} // namespace tamov::render
