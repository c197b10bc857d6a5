/*
 * Gives the base stream a default take() that never offers data in place.
 */
#include "vis/sff/SffInputStream.h"

namespace tamov {

SffInputStream::~SffInputStream() = default;

const void* SffInputStream::take(unsigned int& length)
{
    length = 0;
    return nullptr;
}

} // namespace tamov
