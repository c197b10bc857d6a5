/*
 * Lays out caption text and rasterizes it with FreeType and HarfBuzz. TextFonts::load opens four
 * faces, regular, bold, italic and bold italic, and layout returns an empty block until a face is
 * loaded. layout shapes each run, breaks lines at newlines and then greedily at spaces, and gives
 * every glyph a pixel position. rasterize renders those glyphs into one alpha coverage image. Each
 * face remembers its current pixel size, so both passes can call setSize for every run or glyph,
 * and only a real change reaches FreeType.
 */
#include "TextRenderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>

namespace tamov::render {

namespace {

// Indexed by the style number in load's loop and appended to DefaultFolder: regular, bold, italic,
// bold italic.
const char* const DefaultFaces[] = {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSerif-Italic.ttf",
                                    "DejaVuSerif-BoldItalic.ttf"};
// Line height and the gap between paragraphs, in ems.
constexpr float LineHeight = 1.3f;
constexpr float ParagraphGap = 0.5f;
// The slant of an italic made from an upright face.
constexpr float Slant = 0.2f;

// One glyph as shaping gave it, before the lines are broken.
struct Shaped {
    // pixelSize is the run's own size, not the block's, so mixed sizes keep their own; advance and
    // offsets are in pixels; space marks where a line may break.
    int style;
    float pixelSize;
    std::uint32_t glyph;
    float advance;
    float dx;
    float dy;
    bool space;
};

} // namespace

struct TextFonts::Library {
    FT_Library ft = nullptr;
    ~Library()
    {
        if (ft)
            FT_Done_FreeType(ft);
    }
};

struct TextFonts::Face {
    FT_Face ft = nullptr;
    hb_font_t* hb = nullptr;
    bool emboldened = false;
    bool slanted = false;
    float size = 0.0f;
    ~Face()
    {
        if (hb)
            hb_font_destroy(hb);
        if (ft)
            FT_Done_Face(ft);
    }
};

TextFonts::TextFonts() : m_library(std::make_unique<Library>())
{
}

TextFonts::~TextFonts()
{
    // The faces before the library that made them.
    for (auto& f : m_faces)
        f.reset();
    m_library.reset();
}

bool TextFonts::load(const std::string& file, std::string& error)
{
    // FreeType starts on the first load only; later loads reuse the library.
    if (!m_library->ft && FT_Init_FreeType(&m_library->ft) != 0) {
        error = "FreeType could not start";
        return false;
    }
    for (int style = 0; style < 4; ++style) {
        // Without a file each style opens its own DejaVu file; with one, all four slots open that
        // same file.
        const std::string path = file.empty() ? std::string(DefaultFolder) + DefaultFaces[style] : file;
        auto made = std::make_unique<Face>();
        // Only scalable outline fonts are accepted, because sizes are set freely and rasterize
        // slants and emboldens outlines. Loading stops at the first face that fails.
        if (FT_New_Face(m_library->ft, path.c_str(), 0, &made->ft) != 0 || !FT_IS_SCALABLE(made->ft)) {
            error = "cannot use the font " + path + (file.empty() ? " (Debian's fonts-dejavu packages)" : "");
            return false;
        }
        // Bold and italic are synthesized only for a given font whose FreeType style flags lack
        // them; the default faces are separate files per style.
        made->emboldened = !file.empty() && (style & Bold) && !(made->ft->style_flags & FT_STYLE_FLAG_BOLD);
        made->slanted = !file.empty() && (style & Italic) && !(made->ft->style_flags & FT_STYLE_FLAG_ITALIC);
        made->hb = hb_ft_font_create_referenced(made->ft);
        m_faces[static_cast<std::size_t>(style)] = std::move(made);
    }
    return true;
}

TextFonts::Face& TextFonts::face(int style)
{
    return *m_faces[static_cast<std::size_t>(style & 3)];
}

void TextFonts::setSize(Face& f, float pixelSize)
{
    if (f.size == pixelSize)
        return;
    // FreeType takes 26.6 fixed point, so 24 px becomes 1536, and at 72 dpi a point is a pixel.
    // HarfBuzz is told of the change so its scale follows the new size.
    FT_Set_Char_Size(f.ft, 0, static_cast<FT_F26Dot6>(std::lround(pixelSize * 64.0f)), 72, 72);
    hb_ft_font_changed(f.hb);
    f.size = pixelSize;
}

TextBlock TextFonts::layout(const std::vector<TextParagraph>& paragraphs, float pixelSize, float maxWidth)
{
    TextBlock block;
    block.pixelSize = pixelSize;
    if (!m_faces[0] || !(pixelSize > 0.0f))
        return block;
    setSize(*m_faces[0], pixelSize);
    // The regular face's ascent per em: a line's baseline lies below its largest text's ascent.
    const float ascentPerEm = static_cast<float>(m_faces[0]->ft->size->metrics.ascender) / 64.0f / pixelSize;
    float y = 0.0f;
    hb_buffer_t* buffer = hb_buffer_create();
    auto emitLine = [&](const std::vector<Shaped>& glyphs, std::size_t from, std::size_t to) {
        // Spaces at the line's end take no room.
        while (to > from && glyphs[to - 1].space)
            --to;
        // A line's em is its largest glyph size; an empty line, as from a blank break, keeps the
        // block's size so that it still takes height.
        float em = pixelSize;
        if (to > from)
            em = 0.0f;
        for (std::size_t i = from; i < to; ++i)
            em = std::max(em, glyphs[i].pixelSize);
        float x = 0.0f;
        for (std::size_t i = from; i < to; ++i) {
            const Shaped& g = glyphs[i];
            // HarfBuzz offsets grow upward while the block's y grows downward, hence minus dy.
            // With ascentPerEm 0.9 and a 30 px line, the baseline sits 27 px below the line's top
            // and the next line starts 39 px lower.
            block.glyphs.push_back(PlacedGlyph{g.style, g.glyph, x + g.dx, y + ascentPerEm * em - g.dy, g.pixelSize});
            x += g.advance;
        }
        block.width = std::max(block.width, x);
        y += LineHeight * em;
    };
    for (std::size_t p = 0; p < paragraphs.size(); ++p) {
        if (p > 0)
            y += ParagraphGap * pixelSize;
        // The paragraph's lines as the breaks (<br>) give them, each wrapped on its own.
        std::vector<std::vector<Shaped>> lines(1);
        for (const TextRun& run : paragraphs[p]) {
            const int style = (run.bold ? Bold : Regular) | (run.italic ? Italic : Regular);
            const float runSize = pixelSize * run.size;
            setSize(face(style), runSize);
            std::size_t start = 0;
            // The loop runs while start <= size, so a text ending in a newline yields a final
            // empty piece and an empty line. Pieces of later runs join the last line, so each run
            // continues the line of the run before it.
            while (start <= run.text.size()) {
                const std::size_t end = std::min(run.text.find('\n', start), run.text.size());
                const std::string piece = run.text.substr(start, end - start);
                hb_buffer_clear_contents(buffer);
                hb_buffer_add_utf8(buffer, piece.data(), static_cast<int>(piece.size()), 0,
                                   static_cast<int>(piece.size()));
                hb_buffer_guess_segment_properties(buffer);
                // Each piece is shaped alone, so no shaping spans a newline or crosses into
                // another run.
                hb_shape(face(style).hb, buffer, nullptr, 0);
                unsigned int count = 0;
                const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
                const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
                for (unsigned int g = 0; g < count; ++g) {
                    // cluster is a byte index into the piece, since the whole piece was added from
                    // offset 0; only an ASCII space marks a break.
                    const bool space = info[g].cluster < piece.size() && piece[info[g].cluster] == ' ';
                    lines.back().push_back(Shaped{style, runSize, info[g].codepoint, pos[g].x_advance / 64.0f,
                                                  pos[g].x_offset / 64.0f, pos[g].y_offset / 64.0f, space});
                }
                if (end == run.text.size())
                    break;
                lines.emplace_back();
                start = end + 1;
            }
        }
        for (const std::vector<Shaped>& line : lines) {
            // Greedy: a line ends at the last space before it grows too wide.
            std::size_t from = 0;
            std::size_t lastSpace = 0;
            float width = 0.0f;
            for (std::size_t i = 0; i < line.size(); ++i) {
                if (line[i].space)
                    lastSpace = i;
                width += line[i].advance;
                // A break needs a space after the line's first glyph, so a single word wider than
                // maxWidth stays on one overlong line. The space at the break is dropped, and the
                // width restarts from the glyphs already passed.
                if (width > maxWidth && lastSpace > from) {
                    emitLine(line, from, lastSpace);
                    from = lastSpace + 1;
                    width = 0.0f;
                    for (std::size_t j = from; j <= i; ++j)
                        width += line[j].advance;
                }
            }
            emitLine(line, from, line.size());
        }
    }
    hb_buffer_destroy(buffer);
    // The height includes the last line's full line height.
    block.height = y;
    return block;
}

Coverage TextFonts::rasterize(const TextBlock& block)
{
    Coverage image;
    // A margin for what reaches beyond the advance (italic overhang, descenders of the last line).
    const int margin = static_cast<int>(std::ceil(block.pixelSize * 0.5f));
    image.width = static_cast<int>(std::ceil(block.width)) + 2 * margin;
    image.height = static_cast<int>(std::ceil(block.height)) + 2 * margin;
    image.alpha.assign(static_cast<std::size_t>(image.width) * image.height, 0);
    for (const PlacedGlyph& placed : block.glyphs) {
        Face& f = face(placed.style);
        setSize(f, placed.pixelSize);
        // Shear in 16.16 fixed point: x gains 0.2 of y, leaning tops to the right. The transform
        // stays on the face, so it is set for every glyph, and null restores upright for faces
        // that are not slanted.
        FT_Matrix shear{0x10000, static_cast<FT_Fixed>(Slant * 0x10000), 0, 0x10000};
        FT_Set_Transform(f.ft, f.slanted ? &shear : nullptr, nullptr);
        // NO_BITMAP forces outlines, so the transform and emboldening apply; glyphs that fail to
        // load or render are skipped.
        if (FT_Load_Glyph(f.ft, placed.glyph, FT_LOAD_NO_BITMAP) != 0)
            continue;
        if (f.emboldened && f.ft->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
            FT_Outline_Embolden(&f.ft->glyph->outline, static_cast<FT_Pos>(placed.pixelSize * 64.0f / 24.0f));
        if (FT_Render_Glyph(f.ft->glyph, FT_RENDER_MODE_NORMAL) != 0)
            continue;
        const FT_Bitmap& bitmap = f.ft->glyph->bitmap;
        // bitmap_left runs from the pen to the bitmap's left edge, and bitmap_top from the
        // baseline up to its top, so top subtracts it from the baseline's y.
        const int left = static_cast<int>(std::lround(placed.x)) + margin + f.ft->glyph->bitmap_left;
        const int top = static_cast<int>(std::lround(placed.y)) + margin - f.ft->glyph->bitmap_top;
        for (unsigned int row = 0; row < bitmap.rows; ++row) {
            const int y = top + static_cast<int>(row);
            if (y < 0 || y >= image.height)
                continue;
            for (unsigned int col = 0; col < bitmap.width; ++col) {
                const int x = left + static_cast<int>(col);
                if (x < 0 || x >= image.width)
                    continue;
                std::uint8_t& a = image.alpha[static_cast<std::size_t>(y) * image.width + x];
                // Overlapping glyphs keep the larger coverage instead of adding up past 255.
                a = std::max(a, bitmap.buffer[static_cast<std::ptrdiff_t>(row) * bitmap.pitch + col]);
            }
        }
    }
    return image;
}

} // namespace tamov::render
