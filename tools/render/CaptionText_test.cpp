/*
 * Checks caption text handling at two levels. A table-driven test compares CaptionParagraphs
 * against expected runs for white space, styles, blocks, entities, skipped content and malformed
 * input. A second test loads FrameCaptions and checks glyph coverage, per-style faces, wrapping
 * and the error on a missing font. PrintTo lets gtest print runs readably in failure messages.
 */
#include "CaptionText.h"
#include "FrameCaptions.h"

#include <gtest/gtest.h>

namespace tamov::render {

// Readable failures: a run as its text and style.
void PrintTo(const TextRun& run, std::ostream* out)
{
    *out << '"' << run.text << '"' << (run.bold ? " bold" : "") << (run.italic ? " italic" : "") << " x" << run.size;
}

namespace {

TEST(CaptionTextTest, HtmlBecomesStyledParagraphs)
{
    struct Case {
        const char* html;
        std::vector<TextParagraph> expected;
    };
    // Each expected run is brace-initialised as text, bold, italic and size, with the omitted
    // fields left at their defaults.
    const Case cases[] = {
        {"The town hall ahead", {{{"The town hall ahead"}}}},
        {"  Many   spaces\n\tand\nlines  ", {{{"Many spaces and lines"}}}},
        {"<b>Bold</b> and <i>italic</i> and <strong><em>both</em></strong>",
         {{{"Bold", true}, {" and"}, {" italic", false, true}, {" and"}, {" both", true, true}}}},
        {"One<br>two<br/>three", {{{"One\ntwo\nthree"}}}},
        {"<p>First</p><p>Second</p><div>Third</div>", {{{"First"}}, {{"Second"}}, {{"Third"}}}},
        {"<h2>Title</h2>Text", {{{"Title", true}}, {{"Text"}}}},
        {"<div style='font-size:32px'><b>Landmarks</b></div>", {{{"Landmarks", true, false, 2.0f}}}},
        {"<span style=\"color:red\">Tinted</span> <a href='x'>link</a>", {{{"Tinted link"}}}},
        {"Fish &amp; chips &lt;3 &#169; &#x41; &nbsp;&bogus; 5 &lt 6",
         {{{"Fish & chips <3 \u00a9 A \u00a0&bogus; 5 &lt 6"}}}},
        {"<script>alert(1)</script>Safe<style>p{}</style>", {{{"Safe"}}}},
        {"<!-- note -->Shown", {{{"Shown"}}}},
        {"Broken <b", {{{"Broken <b"}}}},
        {"", {}},
        {"<p></p><br>", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CaptionParagraphs(c.html), c.expected) << c.html;
}

// Every character of these captions has a glyph in the default faces: none is drawn as the
// missing-glyph box (glyph 0), and the styles pick their own faces.
TEST(CaptionTextTest, DefaultFacesCoverLatinGreekAndCyrillic)
{
    FrameCaptions captions;
    std::string error;
    // An empty path is expected to load; the last check below expects a bad path to fail.
    ASSERT_TRUE(captions.load("", error)) << error;
    const char* texts[] = {
        "Старый город и каменный мост",
        "<b>Ακρόπολη</b> <i>και Πλάκα</i>",
        "<p><b>Fußgängerzone</b> – <i>Île-de-France</i>, Łódź</p><p>Čeština &amp; Ελληνικά</p>",
    };
    for (const char* text : texts) {
        const TextBlock block = captions.captionBlock(text, 24.0f, 2000.0f);
        ASSERT_FALSE(block.glyphs.empty()) << text;
        for (const PlacedGlyph& g : block.glyphs)
            EXPECT_NE(g.glyph, 0u) << text;
    }
    const TextBlock styled = captions.captionBlock("a <b>b</b> <i>c</i>", 24.0f, 2000.0f);
    // The five glyphs are a, space, b, space and c, so indexes 0, 2 and 4 are the three letters in
    // their three styles.
    ASSERT_EQ(styled.glyphs.size(), 5u);
    EXPECT_EQ(styled.glyphs[0].style, TextFonts::Regular);
    EXPECT_EQ(styled.glyphs[2].style, TextFonts::Bold);
    EXPECT_EQ(styled.glyphs[4].style, TextFonts::Italic);

    // Wrapped at the width: more lines, none wider than it.
    const TextBlock wrapped = captions.captionBlock("one two three four five six seven", 24.0f, 120.0f);
    // Wrapped at 120 px with 24 px text, the block must be taller than three lines yet no wider
    // than the limit.
    EXPECT_LE(wrapped.width, 120.0f);
    EXPECT_GT(wrapped.height, 3 * 24.0f);

    EXPECT_FALSE(captions.load("/no/such/font.ttf", error));
    // The error message must name the path that failed.
    EXPECT_NE(error.find("/no/such/font.ttf"), std::string::npos);
}

} // namespace
} // namespace tamov::render
