// Any byte sequence either fails to read or reads into a tree whose written text reads back into
// a tree that is written as the very same text. Read a byte at a time (where every token goes
// through the tokenizer's table) it gives the same result as read in blocks (where common tokens
// take shortcuts).
#include "core/json/JsonNode.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <sstream>
#include <streambuf>
#include <string>

namespace {

class ByteAtATime : public std::streambuf {
public:
    ByteAtATime(const char* data, std::size_t size) : m_next(data), m_end(data + size) {}

protected:
    int_type underflow() override
    {
        if (m_next == m_end)
            return traits_type::eof();
        char* byte = const_cast<char*>(m_next++);
        setg(byte, byte, byte + 1);
        return traits_type::to_int_type(*byte);
    }

private:
    const char* m_next;
    const char* m_end;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    std::istringstream in(std::string(text, size));
    const tamov::JsonNode node = tamov::JsonNode::Read(in);

    ByteAtATime bytes(text, size);
    std::istream slowly(&bytes);
    const tamov::JsonNode slow = tamov::JsonNode::Read(slowly);
    if (slow.isValid() != node.isValid())
        std::abort();
    if (!node.isValid())
        return 0;

    std::ostringstream first;
    node.write(first);
    std::ostringstream slowText;
    slow.write(slowText);
    if (slowText.str() != first.str()) {
        std::fprintf(stderr, "read in blocks:\n%s\n---\nread a byte at a time:\n%s\n", first.str().c_str(),
                     slowText.str().c_str());
        std::abort();
    }
    std::istringstream again(first.str());
    const tamov::JsonNode reread = tamov::JsonNode::Read(again);
    if (!reread.isValid()) {
        std::fprintf(stderr, "written text does not read back:\n%s\n", first.str().c_str());
        std::abort();
    }
    std::ostringstream second;
    reread.write(second);
    if (second.str() != first.str()) {
        std::fprintf(stderr, "written text changed on reading back:\n%s\n---\n%s\n", first.str().c_str(),
                     second.str().c_str());
        std::abort();
    }
    // A copy is written the same as its source.
    const tamov::JsonNode copy = reread;
    std::ostringstream third;
    copy.write(third);
    if (third.str() != first.str())
        std::abort();
    return 0;
}
