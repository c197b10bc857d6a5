#include "plugin/ServerRes.h"

#include "core/resource/ArrivalSignal.h"
#include "plugin/FailedDownloads.h"
#include "plugin/GuardedCallback.h"
#include "plugin/host/BrowserHost.h"

#include <cstdint>
#include <limits>

namespace tamov {

ServerRes::ServerRes(host::BrowserHost* host, std::string url, std::shared_ptr<ArrivalSignal> arrivals,
                     std::shared_ptr<FailedDownloads> failures)
    : m_url(std::move(url)), m_guard(std::make_shared<GuardedCallback>(this)), m_failures(std::move(failures))
{
    // An empty URL would be resolved against the page and fetch the page itself.
    if (!host || m_url.empty()) {
        setState(Invalid);
        return;
    }
    setState(Loading);
    // The signal goes out after the guard has let go: its listener may request more resources.
    host->httpGet(m_url, [guard = m_guard, arrivals = std::move(arrivals)](const host::HttpResult& result) {
        guard->callback(result);
        if (arrivals)
            arrivals->notify();
    });
}

ServerRes::~ServerRes()
{
    // Before anything else goes: a completion running now finishes first, later ones find nothing.
    m_guard->clear();
}

void* ServerRes::getData(unsigned int& size) const
{
    std::lock_guard<Mutex> lock(*getMutex());
    size = m_size;
    // Read-only like a mapped file: the interface hands out non-const pointers for both.
    return m_data && m_size ? const_cast<std::uint8_t*>(m_data->data()) : nullptr;
}

unsigned int ServerRes::memSize() const
{
    std::lock_guard<Mutex> lock(*getMutex());
    return m_size;
}

void ServerRes::complete(const host::HttpResult& result)
{
    std::lock_guard<Mutex> lock(*getMutex());
    if (getState() != Loading)
        return;
    // An empty body is no usable data, as an empty local file is; a body beyond the 32-bit size
    // would be cut short.
    const bool usable = result.success && result.body && !result.body->empty() &&
                        result.body->size() <= std::numeric_limits<std::uint32_t>::max();
    if (!usable) {
        setState(Invalid);
        if (m_failures)
            m_failures->add(m_url);
        return;
    }
    m_data = result.body;
    m_size = static_cast<std::uint32_t>(result.body->size());
    setState(Available);
}

} // namespace tamov
