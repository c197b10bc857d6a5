// Resolving names from a scenario into download URLs: any base URL, revision folder and file name
// (as a description and its tiles can make them) must give either no download or a GET under the
// base URL that fits the URL buffer, and every resource must go back to the queue.
// Input: base URL, folder and name, separated by NUL bytes.
#include "plugin/ServerRRQ.h"

#include "core/base/Logger.h"
#include "core/resource/Resource.h"
#include "plugin/host/BrowserHost.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace tamov;

namespace {

// Records the downloads asked for; none ever completes (the queue must still let go of them).
class RecordingHost : public host::BrowserHost {
public:
    bool scheduleOnMainThread(MainThreadCall) override { return false; }
    bool isMainThread() const override { return true; }
    void evaluateScript(const std::string&) override {}
    void httpGet(const std::string& url, HttpCompletion) override { urls.push_back(url); }
    void fireEvent(host::ScriptableObject&, const std::string&, const std::vector<host::ScriptValue>&) override {}
    void shutdown() override {}

    std::vector<std::string> urls;
};

std::string nextPart(const std::uint8_t*& p, const std::uint8_t* end)
{
    const std::uint8_t* start = p;
    while (p != end && *p != 0)
        ++p;
    std::string part(start, p);
    if (p != end)
        ++p;
    return part;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::uint8_t* p = data;
    const std::uint8_t* const end = data + size;
    const std::string base = nextPart(p, end);
    const std::string folder = nextPart(p, end);
    const std::string name = nextPart(p, end);

    auto host = std::make_shared<RecordingHost>();
    {
        ServerRRQ queue(base.c_str(), host, Logger::Standard());
        queue.setSubDir(folder.c_str());
        Resource* resource = queue.request(name.c_str());
        if (host->urls.size() > 1)
            __builtin_trap();
        if (!host->urls.empty()) {
            const std::string& url = host->urls.front();
            if (url.empty() || url.size() >= ServerRRQ::UrlBufferSize)
                __builtin_trap();
            // Whatever names it refuses, a download it starts lies under the scenario's base.
            if (url.compare(0, std::string(base.c_str()).size(), base.c_str()) != 0)
                __builtin_trap();
        }
        if (resource)
            queue.freeRes(resource);
        if (queue.requests() != 0)
            __builtin_trap();
    }
    return 0;
}
