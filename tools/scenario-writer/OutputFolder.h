#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tamov {

/// A scenario's output folder: writes files relative to it, counts them, and keeps the first
/// failure. Any thread.
class OutputFolder {
public:
    explicit OutputFolder(std::filesystem::path root) : m_root(std::move(root)) {}

    const std::filesystem::path& root() const { return m_root; }

    /// Creates the folder (and its parents) below the root.
    bool directory(const std::string& relative);
    bool write(const std::string& relative, const void* data, std::size_t size);
    template <typename Bytes>
    bool write(const std::string& relative, const Bytes& bytes)
    {
        return write(relative, bytes.data(), bytes.size());
    }
    /// Counts a file that another writer made.
    bool adopt(const std::string& relative, bool written);

    void fail(const std::string& message);
    bool failed() const { return m_failed; }
    std::string error() const;
    std::uint64_t files() const { return m_files; }
    std::uint64_t bytes() const { return m_bytes; }

private:
    std::filesystem::path m_root;
    std::atomic<std::uint64_t> m_files{0};
    std::atomic<std::uint64_t> m_bytes{0};
    std::atomic<bool> m_failed{false};
    mutable std::mutex m_lock;
    std::string m_error;
};

/// Runs the tasks on jobs threads (the calling one among them); stops handing out tasks after the
/// first failure that out records. An exception from a task fails out with its message.
void RunTasks(const std::vector<std::function<void()>>& tasks, unsigned int jobs, OutputFolder& out);

/// Worker threads for a job count of 0: one per core, at most limit.
unsigned int DefaultJobs(unsigned int limit);

/// The name of a tile's file: layer, row, column and extension, as "%s_%d_%d.%s".
std::string TileFileName(const char* layer, int row, int col, const char* extension);

} // namespace tamov
