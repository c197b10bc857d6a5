#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tamov {

/// Table-driven JSON tokenizer fed a byte at a time (in blocks for speed): it checks the text and
/// reports values to a Listener as they complete. Private to JsonNode; one instance per thread.
///
/// Accepted beyond RFC 4627: block comments wherever white space may stand and directly after the
/// digits of an integer or a fraction, "1." as a number. The top-level value must be an object or
/// an array. Strings arrive decoded (escapes replaced, \u as UTF-8, an escaped NUL ends them).
class JsonTokenizer {
public:
    /// Receives the values in document order. `element` tells an array element from a member value
    /// (or the top-level value), as seen by the tokenizer rather than by the tree being built.
    class Listener {
    public:
        virtual void beginContainer(bool array, bool element) = 0;
        virtual void endContainer() = 0;
        virtual void key(const char* text, std::size_t length) = 0;
        virtual void string(const char* text, std::size_t length, bool element) = 0;
        virtual void number(double value, bool element) = 0;
        virtual void boolean(bool value, bool element) = 0;
        virtual void null(bool element) = 0;

    protected:
        ~Listener() = default;
    };

    explicit JsonTokenizer(Listener& listener);
    JsonTokenizer(const JsonTokenizer&) = delete;
    JsonTokenizer& operator=(const JsonTokenizer&) = delete;

    /// Feeds `size` bytes. Returns `size` when all were accepted, otherwise the index of the
    /// rejected byte; once a byte is rejected every later call rejects at once (returns 0).
    std::size_t feed(const char* data, std::size_t size);
    /// True when the text so far is complete: the top-level value is closed and no comment is open.
    bool finish() const;

private:
    void pushMode(std::uint8_t mode);
    void growModes();
    void growToken(std::size_t needed);
    void appendToken(const unsigned char* bytes, std::size_t count);
    void appendByte(unsigned char byte)
    {
        if (m_tokenLength == m_tokenCapacity)
            growToken(m_tokenLength + 1);
        m_token[m_tokenLength++] = static_cast<char>(byte);
    }
    void appendCodePoint(std::uint32_t codePoint);
    bool emitNumber(const char* text, std::size_t length);

    static constexpr std::size_t kInitialDepth = 128;
    static constexpr std::size_t kInitialToken = 3500;

    Listener& m_listener;
    std::uint8_t m_state;
    std::uint8_t m_commentReturn = 0;
    std::uint32_t m_hex = 0;           // \u digits read so far
    std::uint32_t m_highSurrogate = 0; // pending high half of a pair, 0 when none

    std::uint8_t* m_modes;
    std::size_t m_depth = 0;
    std::size_t m_modeCapacity = kInitialDepth;
    std::unique_ptr<std::uint8_t[]> m_heapModes;

    char* m_token;
    std::size_t m_tokenLength = 0;
    std::size_t m_tokenCapacity = kInitialToken;
    std::size_t m_nulAt; // length of the string up to an escaped NUL
    std::unique_ptr<char[]> m_heapToken;

    std::uint8_t m_inlineModes[kInitialDepth];
    char m_inlineToken[kInitialToken];
};

} // namespace tamov
