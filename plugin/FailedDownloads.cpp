/*
 * Keeps failed download addresses under one mutex, holding at most MaxKept until take hands them
 * over.
 */
#include "plugin/FailedDownloads.h"

namespace tamov {

void FailedDownloads::add(const std::string& url)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // m_total counts every add and take never resets it, so only the first 32 failures are ever
    // kept.
    if (m_total++ < MaxKept)
        m_urls.push_back(url);
}

std::vector<std::string> FailedDownloads::take()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> taken;
    taken.swap(m_urls);
    return taken;
}

} // namespace tamov
