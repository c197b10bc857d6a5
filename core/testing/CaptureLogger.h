#pragma once
// Test support, header only: not part of any library.

#include "core/base/Logger.h"

#include <mutex>
#include <string>

namespace tamov::testing {

/// Collects everything the viewer reports while it exists: it registers itself when made and the
/// default logger again when destroyed. Messages may come from worker threads.
class CaptureLogger : public Logger {
public:
    CaptureLogger() { Logger::SetLogger(this); }
    ~CaptureLogger() { Logger::SetLogger(nullptr); }
    CaptureLogger(const CaptureLogger&) = delete;
    CaptureLogger& operator=(const CaptureLogger&) = delete;

    void notify(Level, const char* text) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_text += text;
    }
    /// Everything reported so far, concatenated as sent.
    std::string text() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_text;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_text.clear();
    }

private:
    mutable std::mutex m_lock;
    std::string m_text;
};

} // namespace tamov::testing
