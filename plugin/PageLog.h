#pragma once

#include "core/base/Logger.h"

#include <mutex>

namespace tamov {

/// One viewer's log: everything the viewer's parts report, from any thread, goes to the viewer's
/// own scripting object, which fires it at its page element as "onlog". While the viewer has no
/// scripting object the messages go to standard error. Made by the plug-in object and shared with
/// its scripting object, which may outlive it.
/// Thread: notify on any thread; attach and detach on the main thread.
class PageLog final : public Logger {
public:
    PageLog() = default;
    PageLog(const PageLog&) = delete;
    PageLog& operator=(const PageLog&) = delete;

    /// From now on the messages go to page, which must detach before it is destroyed.
    void attach(Logger* page);
    /// Messages no longer go to page (nothing when another one is attached); a message being
    /// handed to it has been handed when this returns.
    void detach(Logger* page);

    void notify(Level level, const char* text) override;

private:
    // Recursive: a page logger that reports while it hands a message on must not deadlock.
    std::recursive_mutex m_lock;
    Logger* m_page = nullptr;
};

} // namespace tamov
