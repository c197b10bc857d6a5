/*
 * Draws one stage's progress as a single stderr line that is rewritten after '\r'. Any thread may
 * call step(): the count is atomic, and drawing is throttled and serialized by the mutex. The
 * destructor draws the final count and ends the line.
 */
#include "ProgressBar.h"

#include <cstdio>

#include <unistd.h>

namespace tamov::tools {

ProgressBar::ProgressBar(const std::string& stage, std::size_t total, bool quiet)
    : m_stage(stage), m_total(total), m_quiet(quiet || !isatty(2)), m_start(std::chrono::steady_clock::now()),
      m_lastDraw(m_start)
{
    if (!m_quiet)
        draw(0);
}

ProgressBar::~ProgressBar()
{
    if (!m_quiet) {
        draw(m_done);
        std::fputc('\n', stderr);
    }
}

void ProgressBar::step()
{
    const std::size_t done = ++m_done;
    if (m_quiet)
        return;
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(m_lock);
    // Redraws at most every 200 ms, but always once the count reaches the total.
    if (now - m_lastDraw < std::chrono::milliseconds(200) && done < m_total)
        return;
    m_lastDraw = now;
    draw(done);
}

void ProgressBar::draw(std::size_t done)
{
    const int width = 30;
    // A total of 0 shows a full bar.
    const double share = m_total ? static_cast<double>(done) / static_cast<double>(m_total) : 1.0;
    const int filled = static_cast<int>(share * width);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    char left[32] = "";
    if (done > 0 && done < m_total)
        std::snprintf(left, sizeof left, ", %.0f s left", elapsed / share - elapsed);
    std::fprintf(stderr, "\r%-10s [%.*s%*s] %zu/%zu%s   ", m_stage.c_str(), filled, "##############################",
                 width - filled, "", done, m_total, left);
    std::fflush(stderr);
}

} // namespace tamov::tools
