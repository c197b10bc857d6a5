#include "plugin/ServerRRQ.h"

#include "core/resource/ScenarioName.h"

#include "plugin/ServerRes.h"
#include "plugin/host/BrowserHost.h"

namespace tamov {

ServerRRQ::ServerRRQ(const char* url, std::shared_ptr<host::BrowserHost> host, Logger& log)
    : m_host(std::move(host)), m_log(log)
{
    setBaseDirectory(url);
}

ServerRRQ::~ServerRRQ() = default;

Resource* ServerRRQ::request(const char* name)
{
    char url[UrlBufferSize] = "";
    // An empty URL (a refused name, or one that does not fit) is never requested: the resource fails.
    if (acceptScenarioName(name, m_log))
        resolve(name, url, UrlBufferSize);
    return track(new ServerRes(m_host.get(), url, arrivals(), m_failures));
}

} // namespace tamov
