#include "core/resource/FileSysRRQ.h"

#include "core/resource/ScenarioName.h"

#include <cstdint>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tamov {

FileSysRes::FileSysRes(const char* path)
{
    if (!path || path[0] == '\0') {
        setState(Missing);
        return;
    }
    // Non-blocking so that a FIFO named by a scenario cannot stall the main thread in open.
    m_file = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (m_file < 0) {
        setState(Missing);
        return;
    }
    struct stat st;
    if (::fstat(m_file, &st) != 0 || !S_ISREG(st.st_mode)) {
        // Only regular files can be opened as files; directories, devices and pipes count as
        // absent rather than as a file without data.
        setState(Missing);
        return;
    }
    // The size is 32-bit: a larger file would silently become a view of its first bytes.
    if (st.st_size <= 0 || static_cast<std::uint64_t>(st.st_size) > UINT32_MAX) {
        setState(Invalid);
        return;
    }
    const auto length = static_cast<std::size_t>(st.st_size);
    void* view = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, m_file, 0);
    if (view == MAP_FAILED) {
        setState(Invalid);
        return;
    }
    m_data = view;
    m_size = static_cast<unsigned int>(length);
    setState(Available);
}

FileSysRes::~FileSysRes()
{
    if (m_data)
        ::munmap(m_data, m_size);
    if (m_file >= 0)
        ::close(m_file);
}

void* FileSysRes::getData(unsigned int& size) const
{
    size = m_size;
    return m_data;
}

unsigned int FileSysRes::memSize() const
{
    return m_size;
}

FileSysRRQ::FileSysRRQ(Logger& log) : m_log(log)
{
}

FileSysRRQ::FileSysRRQ(const char* baseDir, Logger& log) : m_log(log)
{
    setBaseDirectory(baseDir);
}

FileSysRRQ::~FileSysRRQ() = default;

Resource* FileSysRRQ::request(const char* name)
{
    char path[PathBufferSize] = "";
    // A refused name opens nothing: its resource is Missing.
    if (acceptScenarioName(name, m_log))
        resolve(name, path, PathBufferSize);
    return track(new FileSysRes(path));
}

} // namespace tamov
