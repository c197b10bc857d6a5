#pragma once

namespace tamov {

/// The page over the plug-in area, as the viewer changes it: page elements are created, restyled
/// and removed through statements the page applies later. Called on the thread that draws frames.
class HtmlOverlay {
public:
    HtmlOverlay() = default;
    HtmlOverlay(const HtmlOverlay& other) = default;
    HtmlOverlay& operator=(const HtmlOverlay& other) = default;
    virtual ~HtmlOverlay();

    /// Adds the HTML fragment as a new element of the page's drawing area.
    virtual void appendHtml(const char* html) = 0;
    /// Removes the page element with that id.
    virtual void removeElement(const char* id) = 0;
    /// Queues one complete statement of the forms the page accepts (docs/page-contract.md).
    virtual void runScript(const char* script) = 0;
    /// Size of the plug-in area in pixels.
    virtual float width() = 0;
    virtual float height() = 0;
    virtual float left() const;
    virtual float top() const;
};

} // namespace tamov
