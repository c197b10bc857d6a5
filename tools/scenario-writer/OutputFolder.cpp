/*
 * Writes a scenario's files under a root folder, counting files and bytes in atomics so tasks on
 * several threads can share one instance. Every failure goes through fail, which keeps only the
 * first message, under the lock, but sets the flag every time; RunTasks polls that flag to stop
 * handing out work. Callers read failed or error once the tasks have ended.
 */
#include "OutputFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <thread>

namespace tamov {

namespace fs = std::filesystem;

bool OutputFolder::directory(const std::string& relative)
{
    std::error_code ec;
    fs::create_directories(m_root / relative, ec);
    if (ec || !fs::is_directory(m_root / relative)) {
        fail("cannot create the folder " + (m_root / relative).string() + ": " +
             (ec ? ec.message() : std::string("not a folder")));
        return false;
    }
    return true;
}

bool OutputFolder::write(const std::string& relative, const void* data, std::size_t size)
{
    const fs::path path = m_root / relative;
    std::FILE* f = std::fopen(path.string().c_str(), "wb");
    if (!f) {
        fail("cannot write " + path.string() + ": " + std::strerror(errno));
        return false;
    }
    // A zero-size write skips fwrite, so data may be null then; fclose is still checked because
    // buffered data can fail to reach the disk there.
    const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written) {
        fail("cannot write " + path.string() + ": " + std::strerror(errno));
        return false;
    }
    ++m_files;
    m_bytes += size;
    return true;
}

bool OutputFolder::adopt(const std::string& relative, bool written)
{
    std::error_code ec;
    // The size is read back from disk because another writer made the file; a false written flag
    // and an unreadable size both fail.
    const auto size = fs::file_size(m_root / relative, ec);
    if (!written || ec) {
        fail("cannot write " + (m_root / relative).string());
        return false;
    }
    ++m_files;
    m_bytes += size;
    return true;
}

void OutputFolder::fail(const std::string& message)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_error.empty())
        m_error = message;
    m_failed = true;
}

std::string OutputFolder::error() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_error;
}

void RunTasks(const std::vector<std::function<void()>>& tasks, unsigned int jobs, OutputFolder& out)
{
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (;;) {
            // The atomic increment gives each index to exactly one thread; failure is checked only
            // after claiming, so tasks already running still finish.
            const std::size_t i = next++;
            if (i >= tasks.size() || out.failed())
                return;
            try {
                tasks[i]();
            } catch (const std::exception& e) {
                out.fail(std::string("generation failed: ") + e.what());
            }
        }
    };
    std::vector<std::thread> threads;
    // A jobs value of 0 or 1 starts no thread and runs every task on the caller.
    for (unsigned int t = 1; t < jobs; ++t)
        threads.emplace_back(worker);
    worker();
    for (std::thread& t : threads)
        t.join();
}

unsigned int DefaultJobs(unsigned int limit)
{
    // hardware_concurrency may report 0, which the clamp raises to 1.
    return std::clamp(std::thread::hardware_concurrency(), 1u, limit);
}

std::string TileFileName(const char* layer, int row, int col, const char* extension)
{
    char name[128];
    // snprintf cuts names longer than 127 characters.
    std::snprintf(name, sizeof name, "%s_%d_%d.%s", layer, row, col, extension);
    return name;
}

} // namespace tamov
