#pragma once

#include "vis/sff/SffInputStream.h"

#include <cstdint>
#include <memory>

struct z_stream_s;

namespace tamov {

/// Decompresses a zlib stream read from another stream, through one 64 KiB input and one 64 KiB
/// output buffer. Used by one thread at a time.
class InflatingInputStream : public SffInputStream {
public:
    static constexpr unsigned int BufferSize = 65536;

    /// source is not owned and must outlive this stream.
    explicit InflatingInputStream(SffInputStream* source);
    ~InflatingInputStream() override;

    InflatingInputStream(const InflatingInputStream&) = delete;
    InflatingInputStream& operator=(const InflatingInputStream&) = delete;

    /// Starts the inflater afresh (the source is not rewound); false when zlib cannot start.
    bool init();
    bool rewind() override;
    unsigned int read(void* dst, unsigned int len) override;

    /// True once the inflater reported an error, the source ended inside the zlib stream or the
    /// output grew past the limit; no byte is delivered after that.
    bool failed() const { return m_state == State::Failed; }

    /// Most bytes the stream may inflate to; more fails the stream (a few bytes of zlib data can
    /// stand for gigabytes). Counted from init(); unlimited by default.
    void setLimit(std::uint64_t bytes) { m_limit = bytes; }
    /// The stream failed because its output would have exceeded the limit.
    bool overLimit() const { return m_overLimit; }

private:
    enum class State { Closed, Running, Ended, Failed };

    bool fillOutput();
    void close(State state);

    SffInputStream* m_source;
    unsigned int m_outPos = 0;
    unsigned int m_outAvail = 0;
    std::unique_ptr<z_stream_s> m_zs;
    std::unique_ptr<unsigned char[]> m_in;
    std::unique_ptr<unsigned char[]> m_out;
    State m_state = State::Closed;
    std::uint64_t m_limit = UINT64_MAX;
    std::uint64_t m_inflated = 0;
    bool m_overLimit = false;
};

} // namespace tamov
