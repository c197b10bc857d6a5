#pragma once

#include "TextRenderer.h"

#include "core/scenario/Credit.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace tamov {
struct ShowMotionSequence;
}

namespace tamov::render {

/// Draws into finished frames what the page lays over the view: the captions of a flight at
/// their time, faded and placed as the page places them (the caption's anchor, position and size,
/// its text scaled with the view's width), white on a translucent dark box as the demo page
/// shows them, and the scenario's credits small in the bottom-left corner. One thread.
class FrameCaptions {
public:
    /// The text's size in pixels for a caption scaled 1 (the page's default font size).
    static constexpr float BaseFontSize = 16.0f;

    /// fontFile: a font for every style; empty: the default faces (TextFonts). False with a
    /// one-line reason.
    bool load(const std::string& fontFile, std::string& error);
    void setCredits(const std::vector<Credit>& credits) { m_credits = credits; }

    /// Draws onto bgra (width x height, BGRA, top row first) the captions of sequence (may be
    /// null) shown at time seconds, and the credits.
    void draw(std::vector<std::uint8_t>& bgra, int width, int height, const ShowMotionSequence* sequence,
              double seconds);

    /// The text block of caption html at a view width: for the tests' look at its glyphs.
    TextBlock captionBlock(const std::string& html, float pixelSize, float maxWidth);

private:
    struct Drawn {
        Coverage coverage;
        float pixelSize = 0.0f;
    };
    /// The coverage of text (made when key is not drawn yet) set at pixelSize within maxWidth,
    /// kept while the frames need it.
    const Drawn& drawn(const std::string& key, float pixelSize, float maxWidth,
                       const std::function<std::vector<TextParagraph>()>& text);

    TextFonts m_fonts;
    std::vector<Credit> m_credits;
    std::map<std::tuple<std::string, float, float>, Drawn> m_cache;
};

} // namespace tamov::render
