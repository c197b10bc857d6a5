/*
 * Implements an in-process browser host in which every queue and record sits behind one mutex, and
 * the main thread drives all work by pumping. scheduleOnMainThread and httpGet append to deques.
 * pump swaps the call queue out under the lock and runs the calls unlocked, then takes out the
 * downloads whose due pump has come and completes each one with fetch, which answers from the
 * served folder. shutdown sets a flag that refuses new calls, stops a running pump and empties
 * both queues.
 */
#include "plugin/host/native/NativeBrowserHost.h"

#include "core/base/PercentDecoding.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>

namespace tamov::host {

namespace {

/// The path below the served folder that the rest of a URL names, or nothing when it names no
/// file inside the folder.
std::optional<std::string> servedPath(const std::string& rest)
{
    // find_first_of gives npos when there is no query or fragment, and substr(0, npos) keeps the
    // whole rest; "a.txt?v=2#top" becomes "a.txt".
    const std::string::size_type end = rest.find_first_of("?#");
    // Decoding comes before the checks, so "%2e%2e" is seen as ".." and "%00" as a zero byte.
    const std::optional<std::string> decoded = percentDecoded(rest.substr(0, end));
    if (!decoded)
        return std::nullopt;
    const std::string& path = *decoded;
    // An empty path would name the folder itself, so it fails.
    if (path.empty() || path.find('\0') != std::string::npos || path.find('\\') != std::string::npos)
        return std::nullopt;
    // Segment by segment: ".." would leave the folder; a leading '/' would start at the root.
    std::string::size_type start = 0;
    while (true) {
        const std::string::size_type slash = path.find('/', start);
        // For "sub dir/../x" the segments are "sub dir", "..", "x", and the walk stops at "..". An
        // empty first segment means a leading '/'. Later empty segments, as in "a//b", pass.
        const std::string segment = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (segment == ".." || (start == 0 && segment.empty()))
            return std::nullopt;
        if (slash == std::string::npos)
            break;
        // The next segment starts just past the slash; the last one runs to the end of the path.
        start = slash + 1;
    }
    return path;
}

} // namespace

// The constructing thread is fixed as the main thread for the host's whole life.
NativeBrowserHost::NativeBrowserHost() : m_mainThread(std::this_thread::get_id())
{
}

NativeBrowserHost::~NativeBrowserHost()
{
    // Destruction drops queued calls and downloads just as an explicit shutdown does.
    shutdown();
}

bool NativeBrowserHost::scheduleOnMainThread(MainThreadCall call)
{
    // An empty function is refused with false, the same answer as after shutdown.
    if (!call)
        return false;
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_shutDown)
        return false;
    // Appending under the lock keeps each posting thread's calls in order.
    m_calls.push_back(std::move(call));
    return true;
}

bool NativeBrowserHost::isMainThread() const
{
    return std::this_thread::get_id() == m_mainThread;
}

void NativeBrowserHost::checkMainThread() const
{
    // Called with m_lock held.
    if (!isMainThread())
        ++m_offMainThread;
}

void NativeBrowserHost::evaluateScript(const std::string& script)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // An off-thread call is counted but still recorded.
    checkMainThread();
    m_scripts.push_back(script);
}

void NativeBrowserHost::httpGet(const std::string& url, HttpCompletion done)
{
    std::lock_guard<std::mutex> lock(m_lock);
    checkMainThread();
    // The URL is recorded before the shutdown and empty-completion checks, so requestedUrls also
    // lists requests that never complete.
    m_requested.push_back(url);
    if (m_shutDown || !done)
        return;
    // With 5 pumps done and a delay of 0, duePump is 6, which is the next pump; with a delay of 2
    // it is 8, the third pump from now.
    m_downloads.push_back(Download{url, std::move(done), m_pumps + 1 + m_delay});
}

void NativeBrowserHost::fireEvent(ScriptableObject& source, const std::string& name,
                                  const std::vector<ScriptValue>& args)
{
    std::lock_guard<std::mutex> lock(m_lock);
    checkMainThread();
    m_events.push_back(FiredEvent{&source, name, args});
}

void NativeBrowserHost::shutdown()
{
    // Both queues are moved into locals so they are destroyed after the lock is released. Their
    // contents may call back into the host, which locks m_lock again.
    std::deque<MainThreadCall> calls;
    std::deque<Download> downloads;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_shutDown = true;
        calls.swap(m_calls);
        downloads.swap(m_downloads);
    }
    // Destroyed outside the lock: what they hold may post again (and be refused).
}

void NativeBrowserHost::serveFolder(const std::string& urlPrefix, const std::string& folder)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_prefix = urlPrefix;
    m_folder = folder;
}

void NativeBrowserHost::setDownloadDelay(unsigned int pumps)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_delay = pumps;
}

void NativeBrowserHost::failDownloadsOf(const std::string& url)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_failing.insert(url);
}

HttpResult NativeBrowserHost::fetch(const std::string& url) const
{
    std::string prefix;
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Injected failures match the whole URL, query included, and are checked before the
        // prefix.
        if (m_failing.count(url) != 0)
            return HttpResult();
        prefix = m_prefix;
        folder = m_folder;
    }
    // An empty prefix, as before any serveFolder call, makes every download fail.
    if (prefix.empty() || url.compare(0, prefix.size(), prefix) != 0)
        return HttpResult();
    const std::optional<std::string> path = servedPath(url.substr(prefix.size()));
    if (!path)
        return HttpResult();
    // servedPath has already rejected "..", backslashes and a leading '/', so the join stays below
    // folder.
    const std::filesystem::path file = std::filesystem::path(folder) / *path;
    std::error_code error;
    // The error_code overload reports a missing path as false instead of throwing; folders fail
    // here too.
    if (!std::filesystem::is_regular_file(file, error))
        return HttpResult();
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return HttpResult();
    auto body = std::make_shared<std::vector<std::uint8_t>>(std::istreambuf_iterator<char>(in),
                                                            std::istreambuf_iterator<char>());
    if (in.bad())
        return HttpResult();
    HttpResult result;
    result.success = true;
    result.body = std::move(body);
    return result;
}

std::size_t NativeBrowserHost::pump()
{
    std::deque<MainThreadCall> calls;
    std::uint64_t pumpIndex = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        checkMainThread();
        // Only calls posted before this swap run now; calls posted by them land in the emptied
        // m_calls.
        calls.swap(m_calls);
        // The index is raised before the calls run. A download they start is therefore due at
        // pumpIndex + 1 or later and waits for a later pump.
        pumpIndex = ++m_pumps;
    }
    std::size_t ran = 0;
    for (MainThreadCall& call : calls) {
        // A call that shuts the host down drops the rest of the pump too.
        if (isShutDown())
            return ran;
        // Calls run without the lock, so they may post, download or shut the host down.
        call();
        ++ran;
    }
    std::deque<Download> due;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (auto it = m_downloads.begin(); it != m_downloads.end();) {
            // Downloads that are not yet due stay in place, and the due ones are moved out in
            // start order.
            if (it->duePump <= pumpIndex) {
                due.push_back(std::move(*it));
                it = m_downloads.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (Download& download : due) {
        // Due downloads already taken out are destroyed with `due` when a completion shuts the
        // host down.
        if (isShutDown())
            return ran;
        // The folder is read at completion time, so serveFolder and failDownloadsOf calls made
        // before this pump apply.
        download.done(fetch(download.url));
        ++ran;
    }
    return ran;
}

std::size_t NativeBrowserHost::pumpUntilIdle(std::size_t maxPumps)
{
    std::size_t pumps = 0;
    // A download due in a later pump counts as pending, so pumping goes on until it completes.
    // maxPumps bounds a call that re-posts itself forever.
    while (pumps < maxPumps && (pendingCalls() != 0 || pendingDownloads() != 0)) {
        pump();
        ++pumps;
    }
    return pumps;
}

std::vector<std::string> NativeBrowserHost::scripts() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    // A copy is returned, so the caller may read it while other threads go on recording.
    return m_scripts;
}

std::vector<NativeBrowserHost::FiredEvent> NativeBrowserHost::events() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_events;
}

std::vector<std::string> NativeBrowserHost::requestedUrls() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requested;
}

std::size_t NativeBrowserHost::pendingCalls() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_calls.size();
}

std::size_t NativeBrowserHost::pendingDownloads() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_downloads.size();
}

std::size_t NativeBrowserHost::offMainThreadCalls() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_offMainThread;
}

bool NativeBrowserHost::isShutDown() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_shutDown;
}

void NativeBrowserHost::clearRecords()
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Only the records are cleared; the queues and the off-main-thread count stay.
    m_scripts.clear();
    m_events.clear();
    m_requested.clear();
}

} // namespace tamov::host
