#include "plugin/ServerRRQ.h"

#include "plugin/ServerRes.h"
#include "plugin/host/BrowserHost.h"

namespace tamov {

ServerRRQ::ServerRRQ(const char* url, std::shared_ptr<host::BrowserHost> host) : m_host(std::move(host))
{
    setBaseDirectory(url);
}

ServerRRQ::~ServerRRQ() = default;

Resource* ServerRRQ::request(const char* name)
{
    char url[UrlBufferSize];
    // resolve leaves an empty string for a URL that does not fit; the resource then fails.
    resolve(name, url, UrlBufferSize);
    return track(new ServerRes(m_host.get(), url, arrivals()));
}

} // namespace tamov
