#pragma once

#include <filesystem>
#include <string>

namespace tamov::import {

/// A lock against two imports writing one scenario folder at once: "<folder>.lock", held with
/// flock. A single run or a finish holds it alone; the parts of a run share it with each other
/// (they write disjoint tiles). The kernel lets go when a process dies, so a lock file left behind
/// by a killed run stops nobody. The thread that took it keeps it; released when destroyed.
class FolderLock {
public:
    FolderLock() = default;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

    /// Takes the lock of folder, shared or alone. False with a one-line message when another
    /// import holds it in a way that excludes this one, or the lock file cannot be made.
    bool take(const std::filesystem::path& folder, bool shared, std::string& error);

private:
    int m_fd = -1;
    std::filesystem::path m_path;
};

} // namespace tamov::import
