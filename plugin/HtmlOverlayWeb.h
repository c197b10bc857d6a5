#pragma once

#include "core/scenario/HtmlOverlay.h"

#include <memory>
#include <string>

namespace tamov {

namespace host {
class BrowserHost;
class PluginCore;
} // namespace host

/// The page overlay of a plug-in: each request becomes a statement of the fixed forms of
/// docs/page-contract.md; the statements of a frame are collected and flush hands them to the page
/// as one batch once the frame is done, where the page script parses and applies them (it never
/// evaluates them). Text passed in is carried to the page exactly, whatever characters it holds.
/// Main thread only.
class HtmlOverlayWeb : public HtmlOverlay {
public:
    /// plugin (not owned) must outlive the overlay; its current window gives the overlay's size.
    HtmlOverlayWeb(const host::PluginCore& plugin, std::shared_ptr<host::BrowserHost> host);
    ~HtmlOverlayWeb() override;

    HtmlOverlayWeb(const HtmlOverlayWeb&) = delete;
    HtmlOverlayWeb& operator=(const HtmlOverlayWeb&) = delete;

    /// Queues $('#canvas').append("<html>"); with html as a string literal.
    void appendHtml(const char* html) override;
    /// Queues $('#<id>').remove(); with id inside the string literal.
    void removeElement(const char* id) override;
    /// Queues js, a complete statement, unchanged.
    void runScript(const char* js) override;

    /// The current window's size and position in pixels; 0 without a window.
    float width() override;
    float height() override;
    float left() const override;
    float top() const override;

    /// Posts the statements queued so far to the main thread, for the page to apply as one batch,
    /// and starts a new batch. A frame that queued nothing posts an empty batch.
    void flush();

    /// The statements queued since the last flush.
    const std::string& pending() const { return m_script; }

private:
    const host::PluginCore& m_plugin;
    std::shared_ptr<host::BrowserHost> m_host;
    std::string m_script;
};

} // namespace tamov
