#pragma once

namespace tamov {

/// A source of bytes for the scene-file reader. Used by one thread at a time.
class SffInputStream {
public:
    virtual ~SffInputStream();
    /// Goes back to the first byte; false when the stream cannot.
    virtual bool rewind() = 0;
    /// Copies up to len bytes to dst; fewer than len only at the end of the data.
    virtual unsigned int read(void* dst, unsigned int len) = 0;
    /// The rest of the data in place, for streams that hold it in memory: returns it, sets length
    /// and counts it as read. Null (the default) when the stream must be read by copying.
    virtual const void* take(unsigned int& length);
};

} // namespace tamov
