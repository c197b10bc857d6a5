#include "plugin/HtmlOverlayWeb.h"

#include "plugin/host/BrowserHost.h"
#include "plugin/host/PluginCore.h"
#include "plugin/host/PluginWindow.h"

#include <cstring>

namespace tamov {

namespace {

/// Appends text to out as the inside of a JavaScript string literal delimited by quote, such
/// that the page reads back exactly text, whatever it holds: the delimiter, backslashes, control
/// characters, and the line terminators U+2028 and U+2029 are escaped. "</" and "<!--" are
/// broken up so that the statement cannot end, or change the parsing of, a script element it is
/// placed in. Everything else, UTF-8 included, is copied as it is.
void appendStringLiteralBody(std::string& out, const char* text, char quote)
{
    static const char hex[] = "0123456789ABCDEF";
    const std::size_t n = std::strlen(text);
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == static_cast<unsigned char>(quote) || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            switch (c) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                out += "\\x";
                out += hex[c >> 4];
                out += hex[c & 0xF];
            }
        } else if (c == 0xE2 && i + 2 < n && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            // U+2028 and U+2029 end a line inside a string literal in older script engines.
            out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            i += 2;
        } else if (c == '<' && text[i + 1] == '/') {
            out += "<\\/";
            ++i;
        } else if (c == '<' && std::strncmp(text + i + 1, "!--", 3) == 0) {
            out += "\\x3C!--";
            i += 3;
        } else {
            out += static_cast<char>(c);
        }
    }
}

} // namespace

HtmlOverlayWeb::HtmlOverlayWeb(const host::PluginCore& plugin, std::shared_ptr<host::BrowserHost> host)
    : m_plugin(plugin), m_host(std::move(host))
{
}

HtmlOverlayWeb::~HtmlOverlayWeb() = default;

void HtmlOverlayWeb::appendHtml(const char* html)
{
    m_script += "$('#canvas').append(\"";
    appendStringLiteralBody(m_script, html ? html : "", '"');
    m_script += "\");";
}

void HtmlOverlayWeb::removeElement(const char* id)
{
    m_script += "$('#";
    appendStringLiteralBody(m_script, id ? id : "", '\'');
    m_script += "').remove();";
}

void HtmlOverlayWeb::runScript(const char* js)
{
    if (js)
        m_script += js;
}

float HtmlOverlayWeb::width()
{
    const host::PluginWindow* window = m_plugin.window();
    return window ? static_cast<float>(window->width()) : 0.0f;
}

float HtmlOverlayWeb::height()
{
    const host::PluginWindow* window = m_plugin.window();
    return window ? static_cast<float>(window->height()) : 0.0f;
}

float HtmlOverlayWeb::left() const
{
    const host::PluginWindow* window = m_plugin.window();
    return window ? static_cast<float>(window->positionRect().left) : 0.0f;
}

float HtmlOverlayWeb::top() const
{
    const host::PluginWindow* window = m_plugin.window();
    return window ? static_cast<float>(window->positionRect().top) : 0.0f;
}

void HtmlOverlayWeb::flush()
{
    std::string script;
    script.swap(m_script);
    if (!m_host)
        return;
    // Weak, so that a call still queued when the host shuts down does not keep it alive.
    std::weak_ptr<host::BrowserHost> weakHost = m_host;
    m_host->scheduleOnMainThread([weakHost, script = std::move(script)] {
        if (const std::shared_ptr<host::BrowserHost> host = weakHost.lock())
            host->evaluateScript(script);
    });
}

} // namespace tamov
