#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>

namespace tamov::tools {

/// A bar on the terminal for one stage: counts, and the time left from the pace so far. Silent
/// when quiet or when the terminal is no terminal (a log file). Any thread may count.
class ProgressBar {
public:
    ProgressBar(const std::string& stage, std::size_t total, bool quiet);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void step();

private:
    void draw(std::size_t done);

    std::string m_stage;
    std::size_t m_total;
    bool m_quiet;
    std::atomic<std::size_t> m_done{0};
    std::chrono::steady_clock::time_point m_start;
    std::chrono::steady_clock::time_point m_lastDraw;
    std::mutex m_lock;
};

} // namespace tamov::tools
