#pragma once

#include <chrono>

namespace tamov {

/// Time the render thread may spend per frame on unpacking arrived data into GL objects (buffer and
/// texture uploads), shared by the caches of a scenario: uploads start while the frame's spent time
/// is below the budget, and the first upload of a frame always may, however long it takes. Loading
/// thus takes as few frames as the frame time allows, rather than a fixed number of uploads per frame.
/// Render thread only.
class UploadBudget {
public:
    static constexpr double DefaultSeconds = 0.006;

    explicit UploadBudget(double seconds = DefaultSeconds) : m_seconds(seconds) {}

    /// A new frame: nothing spent, nothing started.
    void beginFrame();
    /// Whether an upload may start now.
    bool mayStart() const { return m_started == 0 || m_spent < m_seconds; }
    /// Books an upload that took seconds.
    void spend(double seconds);
    /// Uploads started in this frame (since beginFrame).
    unsigned int started() const { return m_started; }
    /// Uploads started in the frame before the current one.
    unsigned int startedLastFrame() const { return m_startedLastFrame; }
    double seconds() const { return m_seconds; }

    /// Measures one upload and books it on destruction; a null budget measures nothing.
    class Upload {
    public:
        explicit Upload(UploadBudget* budget);
        ~Upload();
        Upload(const Upload&) = delete;
        Upload& operator=(const Upload&) = delete;

    private:
        UploadBudget* m_budget;
        std::chrono::steady_clock::time_point m_start;
    };

private:
    double m_seconds;
    double m_spent = 0.0;
    unsigned int m_started = 0;
    unsigned int m_startedLastFrame = 0;
};

} // namespace tamov
