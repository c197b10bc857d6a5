#include "vis/sff/sff_buff_is.h"

#include <cstring>

namespace tamov {

sff_buff_is::sff_buff_is(const void* data, unsigned int size)
    : m_data(static_cast<const unsigned char*>(data)), m_size(data ? size : 0)
{
}

bool sff_buff_is::rewind()
{
    m_position = 0;
    return true;
}

unsigned int sff_buff_is::read(void* dst, unsigned int len)
{
    const unsigned int left = m_size - m_position;
    const unsigned int n = len < left ? len : left;
    if (n) {
        std::memcpy(dst, m_data + m_position, n);
        m_position += n;
    }
    return n;
}

const void* sff_buff_is::take(unsigned int& length)
{
    length = m_size - m_position;
    const unsigned char* rest = m_data + m_position;
    m_position = m_size;
    return rest;
}

} // namespace tamov
