#pragma once

#include "vis/sff/sff_input_stream.h"

#include <memory>

struct z_stream_s;

namespace tamov {

/// Decompresses a zlib stream read from another stream, through one 64 KiB input and one 64 KiB
/// output buffer. Used by one thread at a time.
class inflating_input_stream : public sff_input_stream {
public:
    static constexpr unsigned int BufferSize = 65536;

    /// source is not owned and must outlive this stream.
    explicit inflating_input_stream(sff_input_stream* source);
    ~inflating_input_stream() override;

    inflating_input_stream(const inflating_input_stream&) = delete;
    inflating_input_stream& operator=(const inflating_input_stream&) = delete;

    /// Starts the inflater afresh (the source is not rewound); false when zlib cannot start.
    bool init();
    bool rewind() override;
    unsigned int read(void* dst, unsigned int len) override;

    /// True once the inflater reported an error or the source ended inside the zlib stream; no
    /// byte is delivered after that.
    bool failed() const { return m_state == State::Failed; }

private:
    enum class State { Closed, Running, Ended, Failed };

    bool fillOutput();
    void close(State state);

    sff_input_stream* m_source;
    unsigned int m_outPos = 0;
    unsigned int m_outAvail = 0;
    std::unique_ptr<z_stream_s> m_zs;
    std::unique_ptr<unsigned char[]> m_in;
    std::unique_ptr<unsigned char[]> m_out;
    State m_state = State::Closed;
};

} // namespace tamov
