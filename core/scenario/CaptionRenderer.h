#pragma once

#include <vector>

namespace tamov {

class Caption;
class HtmlOverlay;
struct ShowMotionSequence;

/// Turns the captions of a playing sequence into page elements: creates each while its opacity is
/// positive (at most OverlayLimits::MaxCaptionsShown at once, their content cut to
/// OverlayLimits::MaxContentBytes), fades it, and removes it. Neither the overlay nor the sequence is owned. Called on the
/// thread that draws frames.
class CaptionRenderer {
public:
    /// Where a caption sits over the plug-in area, in whole percentages, and how it is scaled.
    struct Layout {
        int left = 0;
        int right = 0;
        int top = 0;
        int bottom = 0;
        int width = 100;
        int height = 100;
        const char* verticalAlign = "top";
        const char* horizontalAlign = "left";
        /// Origin of the scaling, in percent of the element.
        int originX = 0;
        int originY = 0;
        float scale = 0.0f;
    };

    /// A null overlay makes a renderer that does nothing.
    explicit CaptionRenderer(HtmlOverlay* overlay);
    CaptionRenderer(const CaptionRenderer& other) = default;
    CaptionRenderer& operator=(const CaptionRenderer& other) = default;
    virtual ~CaptionRenderer();

    /// Removes every caption element from the page and starts over with sequence (may be null).
    void resetContent(const ShowMotionSequence* sequence);
    /// Brings the page elements to time (seconds on the caption time line).
    void updateOpacityAndLayout(double time);

    /// Opacity of caption at time, with its fade in and fade out; 0 outside its time span and
    /// when it would not be a finite number.
    static double Opacity(const Caption& caption, double time);
    /// Layout of caption over a plug-in area overlayWidth pixels wide.
    static Layout LayoutOf(const Caption& caption, float overlayWidth);

private:
    HtmlOverlay* m_overlay;
    const ShowMotionSequence* m_sequence;
    /// One per caption: its element exists in the page.
    std::vector<bool> m_shown;
    double m_lastWidth;
};

} // namespace tamov
