#pragma once
// Test support, header only: not part of any library.

#include "core/base/Logger.h"

#include <mutex>
#include <string>

namespace tamov::testing {

/// Collects everything reported to it: give it to the parts under test as their viewer's logger.
/// Messages may come from worker threads.
class CaptureLogger : public Logger {
public:
    CaptureLogger() = default;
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
    bool has(const std::string& message) const { return text().find(message) != std::string::npos; }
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
