#pragma once

#include <string>
#include <vector>

namespace tamov::render {

/// A stretch of text in one style. Line breaks inside it are '\n'.
struct TextRun {
    std::string text;
    bool bold = false;
    bool italic = false;
    /// The text's size against the caption's own (a "font-size" in pixels over 16).
    float size = 1.0f;

    bool operator==(const TextRun& other) const
    {
        return text == other.text && bold == other.bold && italic == other.italic && size == other.size;
    }
};

/// A block of text: runs laid out one after the other, wrapped as one paragraph.
using TextParagraph = std::vector<TextRun>;

/// The text of a caption's HTML as a browser would show its words: paragraphs (<p>, <div>, list
/// items, headings), line breaks (<br>), bold (<b>, <strong>, headings) and italic (<i>, <em>);
/// a "font-size: Npx" in an element's style (the page's default being 16 px); white space collapsed
/// as HTML does; entities decoded; the content of <script> and <style> dropped, every other tag
/// dropped with its text kept. Never fails: any bytes give some text.
std::vector<TextParagraph> CaptionParagraphs(const std::string& html);

} // namespace tamov::render
