/*
 * Pulls compressed bytes from the source into a fixed input buffer, inflates them with zlib into a
 * fixed output buffer, and copies slices of that output out in read(). Nothing is delivered before
 * init() or rewind(), nor after the zlib stream ends or fails. A live zlib stream exists only in
 * the Running state, and close() ends it before the state changes.
 */
#include "vis/sff/InflatingInputStream.h"

#include <zlib.h>

#include <cstring>

namespace tamov {

InflatingInputStream::InflatingInputStream(SffInputStream* source)
    : m_source(source), m_zs(new z_stream_s()), m_in(new unsigned char[BufferSize]),
      m_out(new unsigned char[BufferSize])
{
}

InflatingInputStream::~InflatingInputStream()
{
    // Releases the zlib state only if it is still running; an ended or failed stream has already
    // been closed.
    close(State::Closed);
}

void InflatingInputStream::close(State state)
{
    if (m_state == State::Running)
        inflateEnd(m_zs.get());
    m_state = state;
}

bool InflatingInputStream::init()
{
    close(State::Closed);
    *m_zs = z_stream_s();
    m_outPos = m_outAvail = 0;
    m_inflated = 0;
    m_overLimit = false;
    if (!m_source || inflateInit(m_zs.get()) != Z_OK) {
        m_state = State::Failed;
        return false;
    }
    m_state = State::Running;
    return true;
}

bool InflatingInputStream::rewind()
{
    return init();
}

bool InflatingInputStream::fillOutput()
{
    m_outPos = m_outAvail = 0;
    z_stream_s& zs = *m_zs;
    // One inflate call may consume input yet produce no output, for example while it reads the
    // header, so the loop repeats until output appears or the state changes.
    while (m_state == State::Running && m_outAvail == 0) {
        if (zs.avail_in == 0) {
            const unsigned int n = m_source->read(m_in.get(), BufferSize);
            if (n == 0) {
                // The compressed data stops before the zlib stream says it ends.
                close(State::Failed);
                return false;
            }
            zs.next_in = m_in.get();
            zs.avail_in = n;
        }
        const unsigned int inBefore = zs.avail_in;
        zs.next_out = m_out.get();
        zs.avail_out = BufferSize;
        const int result = inflate(&zs, Z_NO_FLUSH);
        const unsigned int produced = BufferSize - zs.avail_out;
        m_inflated += produced;
        // Checked before the bytes are handed out; with the default limit of UINT64_MAX this never
        // trips.
        if (m_inflated > m_limit) {
            m_overLimit = true;
            close(State::Failed);
            return false;
        }
        if (result == Z_STREAM_END) {
            // Whatever follows the stream is ignored: nothing more will come out of it.
            m_outAvail = produced;
            close(State::Ended);
            break;
        }
        const bool progress = produced != 0 || zs.avail_in != inBefore;
        // Z_BUF_ERROR is tolerated while the input is used up, so the next pass refills it; it
        // fails when input remains but nothing moved.
        if ((result != Z_OK && result != Z_BUF_ERROR) || (!progress && zs.avail_in != 0)) {
            close(State::Failed);
            return false;
        }
        m_outAvail = produced;
    }
    return m_outAvail != 0;
}

unsigned int InflatingInputStream::read(void* dst, unsigned int len)
{
    unsigned char* out = static_cast<unsigned char*>(dst);
    unsigned int delivered = 0;
    while (delivered < len) {
        // A false return makes the read come back short, which callers take as end or failure.
        if (m_outPos == m_outAvail && !fillOutput())
            break;
        unsigned int n = m_outAvail - m_outPos;
        if (n > len - delivered)
            n = len - delivered;
        std::memcpy(out + delivered, m_out.get() + m_outPos, n);
        m_outPos += n;
        delivered += n;
    }
    return delivered;
}

} // namespace tamov
