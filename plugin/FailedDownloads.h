#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace tamov {

/// The addresses of a scenario's downloads that failed, for the page to hear of once each. Any
/// thread.
class FailedDownloads {
public:
    /// Addresses kept until taken; later failures are only counted: a scenario whose server is
    /// gone must not flood the page.
    static constexpr std::size_t MaxKept = 32;

    void add(const std::string& url);
    /// The addresses noted since the last call, oldest first.
    std::vector<std::string> take();

private:
    std::mutex m_mutex;
    std::vector<std::string> m_urls;
    std::size_t m_total = 0;
};

} // namespace tamov
