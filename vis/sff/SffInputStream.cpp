#include "vis/sff/sff_input_stream.h"

namespace tamov {

sff_input_stream::~sff_input_stream() = default;

const void* sff_input_stream::take(unsigned int& length)
{
    length = 0;
    return nullptr;
}

} // namespace tamov
