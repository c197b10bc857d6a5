#pragma once

#include "CaptionText.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tamov::render {

/// One glyph of laid-out text: which face (TextFonts::Style) and glyph, its pen position in
/// pixels from the block's top-left corner (y on the baseline).
struct PlacedGlyph {
    int style = 0;
    std::uint32_t glyph = 0;
    float x = 0.0f;
    float y = 0.0f;
    /// The em of its run, in pixels.
    float pixelSize = 0.0f;
};

/// Text shaped and wrapped into lines.
struct TextBlock {
    std::vector<PlacedGlyph> glyphs;
    float width = 0.0f;
    float height = 0.0f;
    float pixelSize = 0.0f;
};

/// An 8-bit coverage image, rows top first.
struct Coverage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> alpha;
};

/// The four faces text is set in, shaped by HarfBuzz and drawn by FreeType. By default Debian's
/// DejaVu Serif (Latin, Greek and Cyrillic); a font of one's own serves all four styles, bold and
/// italic made from it where it has no faces of its own. One thread.
class TextFonts {
public:
    enum Style { Regular = 0, Bold = 1, Italic = 2, BoldItalic = 3 };
    static constexpr const char* DefaultFolder = "/usr/share/fonts/truetype/dejavu/";

    TextFonts();
    ~TextFonts();
    TextFonts(const TextFonts&) = delete;
    TextFonts& operator=(const TextFonts&) = delete;

    /// file: a font file for every style; empty: the default faces. False with a one-line reason.
    bool load(const std::string& file, std::string& error);

    /// Shapes paragraphs at pixelSize (the em, in pixels) and wraps them at maxWidth pixels.
    TextBlock layout(const std::vector<TextParagraph>& paragraphs, float pixelSize, float maxWidth);
    /// The coverage of block's glyphs.
    Coverage rasterize(const TextBlock& block);

private:
    struct Face;
    Face& face(int style);
    void setSize(Face& face, float pixelSize);

    struct Library;
    std::unique_ptr<Library> m_library;
    std::array<std::unique_ptr<Face>, 4> m_faces;
};

} // namespace tamov::render
