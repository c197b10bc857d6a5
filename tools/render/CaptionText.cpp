/*
 * Turns caption HTML into styled paragraphs in one left-to-right scan. CaptionParagraphs walks the
 * input: entities go through entity() and appendUtf8 into UTF-8, plain text and tags drive a
 * Builder. The Builder collapses white space and groups characters into TextRuns, starting a new
 * run whenever the style changes. Bold and italic are nesting counters, and font sizes form a
 * stack keyed by the tag name that closes each. After every tag the current style is passed to the
 * Builder, so it applies to the text that follows.
 */
#include "CaptionText.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <utility>

namespace tamov::render {

namespace {

std::string lower(std::string text)
{
    // Cast through unsigned char because tolower accepts only unsigned char values or EOF.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

void appendUtf8(std::string& out, std::uint32_t code)
{
    // 0, surrogates and anything above 0x10FFFF become U+FFFD, so the output stays valid UTF-8.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

/// The character an entity (without '&' and ';') stands for; empty for one it does not know.
std::string entity(const std::string& name)
{
    static const struct {
        const char* name;
        std::uint32_t code;
    } named[] = {{"amp", '&'},    {"lt", '<'},       {"gt", '>'},       {"quot", '"'},      {"apos", '\''},
                 {"nbsp", 0xA0},  {"ndash", 0x2013}, {"mdash", 0x2014}, {"hellip", 0x2026}, {"copy", 0xA9},
                 {"laquo", 0xAB}, {"raquo", 0xBB},   {"deg", 0xB0},     {"euro", 0x20AC},   {"middot", 0xB7}};
    std::string out;
    // A numeric reference, "#169" decimal or "#x41" hex, must have at least one digit and nothing
    // after them, or it gives an empty result and the caller keeps it as text.
    if (name.size() > 1 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const char* digits = name.c_str() + (hex ? 2 : 1);
        char* end = nullptr;
        const unsigned long code = std::strtoul(digits, &end, hex ? 16 : 10);
        if (*digits && end && *end == '\0')
            appendUtf8(out, code > 0x10FFFF ? 0xFFFD : static_cast<std::uint32_t>(code));
        return out;
    }
    // Names match exactly and case-sensitively, so "AMP" is unknown.
    for (const auto& e : named)
        if (name == e.name)
            appendUtf8(out, e.code);
    return out;
}

// Builds the paragraphs while the tags and text go by.
class Builder {
public:
    void text(const std::string& chars)
    {
        for (const char c : chars) {
            // White space only marks a pending space; one space is written before the next visible
            // character, and only if the paragraph already has text and is not at a line start. So
            // "  a \n b" gives "a b", and spaces after a break vanish.
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
                m_space = true;
                continue;
            }
            if (m_space && m_hasText && !m_lineStart)
                append(" ");
            m_space = false;
            append(std::string(1, c));
        }
    }
    /// A character given by an entity: never white space to collapse (a no-break space stays).
    void literal(const std::string& chars)
    {
        if (m_space && m_hasText && !m_lineStart)
            append(" ");
        m_space = false;
        append(chars);
    }
    // The "\n" goes through append, which leaves m_lineStart alone for a break; setting it here
    // drops the white space that follows.
    void lineBreak()
    {
        append("\n");
        m_lineStart = true;
        m_space = false;
    }
    void paragraph()
    {
        // Trailing spaces and breaks are trimmed and an empty paragraph is dropped, so
        // "<p></p><br>" yields no paragraphs at all.
        trimLine();
        if (!m_current.empty())
            m_paragraphs.push_back(std::move(m_current));
        m_current.clear();
        m_hasText = false;
        m_space = false;
        m_lineStart = true;
    }
    // Only records the style; the next append starts a new run if it differs from the last one.
    void style(bool bold, bool italic, float size)
    {
        m_bold = bold;
        m_italic = italic;
        m_size = size;
    }
    std::vector<TextParagraph> finish()
    {
        paragraph();
        return std::move(m_paragraphs);
    }

private:
    void append(const std::string& chars)
    {
        // A pending space is written in the style current when the next character arrives, so in
        // "<b>Bold</b> and" the space opens the plain run " and".
        if (m_current.empty() || m_current.back().bold != m_bold || m_current.back().italic != m_italic ||
            m_current.back().size != m_size)
            m_current.push_back(TextRun{"", m_bold, m_italic, m_size});
        m_current.back().text += chars;
        m_hasText = true;
        if (chars != "\n")
            m_lineStart = false;
    }
    // A paragraph ends where its last word does: no trailing breaks.
    void trimLine()
    {
        while (!m_current.empty()) {
            std::string& text = m_current.back().text;
            while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
                text.pop_back();
            if (!text.empty())
                break;
            m_current.pop_back();
        }
    }

    std::vector<TextParagraph> m_paragraphs;
    TextParagraph m_current;
    bool m_bold = false;
    bool m_italic = false;
    float m_size = 1.0f;
    bool m_space = false;
    bool m_hasText = false;
    // Starts true so that leading white space never yields a space.
    bool m_lineStart = true;
};

// These tags end the current paragraph, whether they open or close.
bool isBlock(const std::string& tag)
{
    static const char* const blocks[] = {"p",  "div", "li", "ul", "ol",    "h1",         "h2",     "h3",
                                         "h4", "h5",  "h6", "tr", "table", "blockquote", "section"};
    for (const char* b : blocks)
        if (tag == b)
            return true;
    return false;
}

/// The size a tag's style attribute gives in "font-size: Npx", against the page's 16 px; 0 for none.
float fontSizeOf(const std::string& tag)
{
    // Searches the whole lowercased tag, in any attribute. The number after the first ':' that
    // follows must be directly followed by "px" and lie within 4 to 200; strtod skips leading
    // blanks, so "font-size: 32px" gives 32 / 16 = 2.
    const std::string text = lower(tag);
    const std::size_t at = text.find("font-size");
    if (at == std::string::npos)
        return 0.0f;
    std::size_t i = text.find(':', at);
    if (i == std::string::npos)
        return 0.0f;
    char* end = nullptr;
    const double px = std::strtod(text.c_str() + i + 1, &end);
    if (!end || std::string(end).rfind("px", 0) != 0 || !(px >= 4.0 && px <= 200.0))
        return 0.0f;
    return static_cast<float>(px / 16.0);
}

} // namespace

std::vector<TextParagraph> CaptionParagraphs(const std::string& html)
{
    Builder out;
    int bold = 0;
    int italic = 0;
    // The sizes elements set, innermost last, with the tag that ends each.
    std::vector<std::pair<std::string, float>> sizes;
    std::size_t i = 0;
    while (i < html.size()) {
        const char c = html[i];
        if (c == '&') {
            const std::size_t semicolon = html.find(';', i);
            // Decodes only when a ';' comes within 10 characters. Otherwise, or for an unknown
            // name such as "&bogus;", the '&' is written as text and the scan goes on after it.
            if (semicolon != std::string::npos && semicolon - i <= 10) {
                const std::string decoded = entity(html.substr(i + 1, semicolon - i - 1));
                if (!decoded.empty()) {
                    out.literal(decoded);
                    i = semicolon + 1;
                    continue;
                }
            }
            out.text("&");
            ++i;
            continue;
        }
        if (c != '<') {
            // Plain text runs up to the next '<' or '&', either of which needs its own handling.
            const std::size_t next = html.find_first_of("<&", i);
            const std::size_t end = next == std::string::npos ? html.size() : next;
            out.text(html.substr(i, end - i));
            i = end;
            continue;
        }
        const std::size_t close = html.find('>', i);
        if (close == std::string::npos) {
            // A '<' that opens no tag is text, as a browser shows it.
            out.text(html.substr(i));
            break;
        }
        std::string tag = html.substr(i + 1, close - i - 1);
        i = close + 1;
        // Tag text starting with "!--" opens a comment. The search for "-->" begins two before the
        // '>' found, so "<!-- note -->" ends at its own '>' and i lands just after it.
        if (tag.rfind("!--", 0) == 0) {
            // A comment may hold '>': it ends at the first "-->".
            const std::size_t end = html.find("-->", close - 2 > 0 ? close - 2 : 0);
            i = end == std::string::npos ? html.size() : end + 3;
            continue;
        }
        const bool ending = !tag.empty() && tag[0] == '/';
        std::size_t nameEnd = ending ? 1 : 0;
        // The name is the leading letters and digits after an optional '/', lowercased: "br/"
        // gives "br" and "H2" gives "h2".
        while (nameEnd < tag.size() && std::isalnum(static_cast<unsigned char>(tag[nameEnd])))
            ++nameEnd;
        const std::string name = lower(tag.substr(ending ? 1 : 0, nameEnd - (ending ? 1 : 0)));
        if (!ending && (name == "script" || name == "style")) {
            // The search runs in the lowercased input, so "</SCRIPT>" also ends the skipped
            // content.
            const std::size_t end = lower(html).find("</" + name, i);
            i = end == std::string::npos ? html.size() : html.find('>', end) + 1;
            // If the closing tag has no '>', find gives npos and npos + 1 wraps to 0; that case
            // skips to the end.
            if (i == 0)
                i = html.size();
            continue;
        }
        // Headings are both blocks and bold.
        const bool heading = name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
        if (name == "br") {
            out.lineBreak();
        } else if (isBlock(name)) {
            out.paragraph();
        }
        const int step = ending ? -1 : 1;
        if (name == "b" || name == "strong" || heading)
            bold = std::max(0, bold + step);
        if (name == "i" || name == "em")
            italic = std::max(0, italic + step);
        if (!ending) {
            if (const float size = fontSizeOf(tag))
                sizes.emplace_back(name, size);
        } else {
            // A closing tag removes only the innermost size set by a tag of that name. Outer sizes
            // stay, and a closing tag with no match changes nothing.
            for (auto s = sizes.rbegin(); s != sizes.rend(); ++s)
                if (s->first == name) {
                    sizes.erase(std::next(s).base());
                    break;
                }
        }
        // The style is refreshed after every tag, including ones that change nothing.
        out.style(bold > 0, italic > 0, sizes.empty() ? 1.0f : sizes.back().second);
    }
    return out.finish();
}

} // namespace tamov::render
