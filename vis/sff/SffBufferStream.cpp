/*
 * Serves a block of memory that the caller owns, from start to end. read() copies up to the bytes
 * left, take() hands out a pointer to the whole rest without copying and marks it consumed, and
 * rewind() returns to the start. A null block counts as empty.
 */
#include "vis/sff/SffBufferStream.h"

#include <cstring>

namespace tamov {

SffBufferStream::SffBufferStream(const void* data, unsigned int size)
    : m_data(static_cast<const unsigned char*>(data)), m_size(data ? size : 0)
{
}

bool SffBufferStream::rewind()
{
    m_position = 0;
    return true;
}

unsigned int SffBufferStream::read(void* dst, unsigned int len)
{
    const unsigned int left = m_size - m_position;
    const unsigned int n = len < left ? len : left;
    if (n) {
        std::memcpy(dst, m_data + m_position, n);
        m_position += n;
    }
    return n;
}

const void* SffBufferStream::take(unsigned int& length)
{
    length = m_size - m_position;
    const unsigned char* rest = m_data + m_position;
    m_position = m_size;
    return rest;
}

} // namespace tamov
