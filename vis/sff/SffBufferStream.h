#pragma once

#include "vis/sff/SffInputStream.h"

namespace tamov {

/// Reads a memory block that the caller keeps alive. Used by one thread at a time.
class SffBufferStream : public SffInputStream {
public:
    SffBufferStream(const void* data, unsigned int size);

    bool rewind() override;
    unsigned int read(void* dst, unsigned int len) override;
    const void* take(unsigned int& length) override;

private:
    const unsigned char* m_data;
    unsigned int m_size;
    unsigned int m_position = 0;
};

} // namespace tamov
