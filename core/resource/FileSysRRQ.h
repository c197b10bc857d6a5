#pragma once

#include "core/resource/Resource.h"
#include "core/resource/ResourceRequestQueue.h"

namespace tamov {

class Logger;

/// A local file mapped read-only into memory as a whole. Complete when constructed: Available,
/// Invalid (empty or unmappable file) or Missing (cannot be opened). Its view may be read from any
/// thread while it exists.
class FileSysRes : public Resource {
public:
    explicit FileSysRes(const char* path);

    void* getData(unsigned int& size) const override;
    unsigned int memSize() const override;

protected:
    ~FileSysRes() override;

private:
    void* m_data = nullptr;
    unsigned int m_size = 0;
    int m_file = -1;
};

/// Reads a local scenario: names resolve under the base directory (plus sub directory) into a
/// 1024-byte path and open at once on the calling thread. A refused name is reported to the
/// viewer's log, which must outlive the queue.
class FileSysRRQ : public ResourceRequestQueue {
public:
    static constexpr unsigned int PathBufferSize = 1024;

    explicit FileSysRRQ(Logger& log);
    FileSysRRQ(const char* baseDir, Logger& log);
    ~FileSysRRQ() override;

    Resource* request(const char* name) override;

private:
    Logger& m_log;
};

} // namespace tamov
