#include "FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tamov::import {

bool FolderLock::take(const std::filesystem::path& folder, bool shared, std::string& error)
{
    m_path = folder.string() + ".lock";
    // A holder that leaves removes the file: a lock taken on a file just removed is retried.
    for (int attempt = 0; attempt < 8; ++attempt) {
        m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (m_fd < 0) {
            error = "cannot make the lock " + m_path.string() + ": " + std::strerror(errno);
            return false;
        }
        if (::flock(m_fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
            error = errno == EWOULDBLOCK ? "another import is writing " + folder.string() + " (" + m_path.string() + ")"
                                         : "cannot lock " + m_path.string() + ": " + std::strerror(errno);
            ::close(m_fd);
            m_fd = -1;
            return false;
        }
        struct stat held {
        }, named{};
        if (::fstat(m_fd, &held) == 0 && ::stat(m_path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev)
            return true;
        ::close(m_fd);
        m_fd = -1;
    }
    error = "cannot lock " + m_path.string() + ": it keeps being replaced";
    return false;
}

FolderLock::~FolderLock()
{
    if (m_fd < 0)
        return;
    // The last holder removes the file; a shared holder is the last when it can hold it alone.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
        ::unlink(m_path.c_str());
    ::close(m_fd);
}

} // namespace tamov::import
