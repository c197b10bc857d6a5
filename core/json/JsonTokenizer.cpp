#include "core/json/JsonTokenizer.h"

#include "core/base/Utf8.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>

namespace tamov {

namespace {

// Byte classes.
enum Class : std::uint8_t {
    C_SPACE, // ' '
    C_WHITE, // tab, line feed, carriage return
    C_LCURB, // {
    C_RCURB, // }
    C_LSQRB, // [
    C_RSQRB, // ]
    C_COLON, // :
    C_COMMA, // ,
    C_QUOTE, // "
    C_BACKS, // backslash
    C_SLASH, // /
    C_STAR,  // *
    C_PLUS,  // +
    C_MINUS, // -
    C_POINT, // .
    C_ZERO,  // 0
    C_DIGIT, // 1-9
    C_LOW_A,
    C_LOW_B,
    C_LOW_C,
    C_LOW_D,
    C_LOW_E,
    C_LOW_F,
    C_LOW_L,
    C_LOW_N,
    C_LOW_R,
    C_LOW_S,
    C_LOW_T,
    C_LOW_U,
    C_ABCDF,   // A B C D F
    C_E,       // E
    C_ETC,     // any other byte from 0x20 up, 0x80-0xFF included
    C_INVALID, // control bytes other than tab, line feed, carriage return
    CLASS_COUNT
};

// States. Those up to AR accept white space and comments.
enum State : std::uint8_t {
    GO, // before the top-level value
    OK, // after a value
    OB, // after "{"
    KE, // after "," in an object
    CO, // after a member name
    VA, // after ":" or "," in an array
    AR, // after "["
    ST, // in a string
    ES, // after a backslash
    U1,
    U2,
    U3,
    U4, // \u digits
    D1,
    D2, // "\" and "u" of the low half of a surrogate pair
    MI, // after "-"
    ZE, // integer part "0"
    IN, // integer digits
    FR, // after "."
    FS, // fraction digits
    E1, // after "e"
    E2, // after the exponent's sign
    E3, // exponent digits
    T1,
    T2,
    T3,
    F1,
    F2,
    F3,
    F4,
    N1,
    N2,
    N3,
    C1, // after "/"
    C2, // in a comment
    C3, // after "*" in a comment
    NS, // before the first byte of a number (only followed by the scan of a whole number)
    REJECTED,
    STATE_COUNT
};

// A table entry below APPEND is the next state; from APPEND up to ACTION it is the next state
// after appending the byte to the token; from ACTION up it is an action.
constexpr std::uint8_t APPEND = 64;
constexpr std::uint8_t ACTION = 128;

enum Action : std::uint8_t {
    A_BEGIN_OBJECT = ACTION,
    A_BEGIN_ARRAY,
    A_END_OBJECT,
    A_END_ARRAY,
    A_COLON,
    A_COMMA,
    A_STRING_RUN,
    A_STRING_END,
    A_ESCAPE_CONTROL,
    A_HEX,
    A_HEX_LAST,
    A_NUMBER,     // a number starts: followed through the table in one go
    A_NUMBER_END, // the byte ends a number and is looked at again after it
    A_TRUE,
    A_FALSE,
    A_NULL,
    A_COMMENT_BEGIN,
    A_COMMENT_END,
    A_ERROR,
};

enum Mode : std::uint8_t { M_DONE, M_KEY, M_OBJECT, M_ARRAY };

struct Tables {
    std::uint8_t byteClass[256];
    std::uint8_t next[STATE_COUNT][CLASS_COUNT];
    bool stringPlain[256]; // bytes that continue a run of plain string content
};

constexpr void set(Tables& t, std::uint8_t state, std::initializer_list<std::uint8_t> classes, std::uint8_t entry)
{
    for (std::uint8_t c : classes)
        t.next[state][c] = entry;
}

constexpr void classify(Tables& t, const char* bytes, std::uint8_t byteClass)
{
    for (; *bytes != '\0'; ++bytes)
        t.byteClass[static_cast<unsigned char>(*bytes)] = byteClass;
}

constexpr Tables buildTables()
{
    Tables t{};
    for (int b = 0; b < 256; ++b)
        t.byteClass[b] = b < 0x20 ? C_INVALID : C_ETC;
    classify(t, " ", C_SPACE);
    classify(t, "\t\n\r", C_WHITE);
    classify(t, "{", C_LCURB);
    classify(t, "}", C_RCURB);
    classify(t, "[", C_LSQRB);
    classify(t, "]", C_RSQRB);
    classify(t, ":", C_COLON);
    classify(t, ",", C_COMMA);
    classify(t, "\"", C_QUOTE);
    classify(t, "\\", C_BACKS);
    classify(t, "/", C_SLASH);
    classify(t, "*", C_STAR);
    classify(t, "+", C_PLUS);
    classify(t, "-", C_MINUS);
    classify(t, ".", C_POINT);
    classify(t, "0", C_ZERO);
    classify(t, "123456789", C_DIGIT);
    classify(t, "a", C_LOW_A);
    classify(t, "b", C_LOW_B);
    classify(t, "c", C_LOW_C);
    classify(t, "d", C_LOW_D);
    classify(t, "e", C_LOW_E);
    classify(t, "f", C_LOW_F);
    classify(t, "l", C_LOW_L);
    classify(t, "n", C_LOW_N);
    classify(t, "r", C_LOW_R);
    classify(t, "s", C_LOW_S);
    classify(t, "t", C_LOW_T);
    classify(t, "u", C_LOW_U);
    classify(t, "ABCDF", C_ABCDF);
    classify(t, "E", C_E);

    for (auto& row : t.next)
        for (auto& entry : row)
            entry = A_ERROR;

    for (std::uint8_t s : {GO, OK, OB, KE, CO, VA, AR}) {
        set(t, s, {C_SPACE, C_WHITE}, s);
        set(t, s, {C_SLASH}, A_COMMENT_BEGIN);
    }
    for (std::uint8_t s : {GO, VA, AR}) {
        set(t, s, {C_LCURB}, A_BEGIN_OBJECT);
        set(t, s, {C_LSQRB}, A_BEGIN_ARRAY);
    }
    for (std::uint8_t s : {VA, AR}) {
        set(t, s, {C_QUOTE}, ST);
        set(t, s, {C_MINUS, C_ZERO, C_DIGIT}, A_NUMBER);
        set(t, s, {C_LOW_T}, T1);
        set(t, s, {C_LOW_F}, F1);
        set(t, s, {C_LOW_N}, N1);
    }
    set(t, AR, {C_RSQRB}, A_END_ARRAY);
    set(t, OK, {C_COMMA}, A_COMMA);
    set(t, OK, {C_RCURB}, A_END_OBJECT);
    set(t, OK, {C_RSQRB}, A_END_ARRAY);
    set(t, OB, {C_QUOTE}, ST);
    set(t, OB, {C_RCURB}, A_END_OBJECT);
    set(t, KE, {C_QUOTE}, ST);
    set(t, CO, {C_COLON}, A_COLON);

    for (int c = 0; c < CLASS_COUNT; ++c)
        t.next[ST][c] = A_STRING_RUN;
    set(t, ST, {C_WHITE, C_INVALID}, A_ERROR); // raw tab, line feed, carriage return too
    set(t, ST, {C_QUOTE}, A_STRING_END);
    set(t, ST, {C_BACKS}, ES);
    for (int b = 0; b < 256; ++b)
        t.stringPlain[b] = t.next[ST][t.byteClass[b]] == A_STRING_RUN;

    set(t, ES, {C_QUOTE, C_BACKS, C_SLASH}, APPEND + ST);
    set(t, ES, {C_LOW_B, C_LOW_F, C_LOW_N, C_LOW_R, C_LOW_T}, A_ESCAPE_CONTROL);
    set(t, ES, {C_LOW_U}, U1);
    const std::initializer_list<std::uint8_t> hex = {C_ZERO,  C_DIGIT, C_LOW_A, C_LOW_B, C_LOW_C,
                                                     C_LOW_D, C_LOW_E, C_LOW_F, C_ABCDF, C_E};
    for (std::uint8_t s : {U1, U2, U3})
        set(t, s, hex, A_HEX);
    set(t, U4, hex, A_HEX_LAST);
    set(t, D1, {C_BACKS}, D2);
    set(t, D2, {C_LOW_U}, U1);

    const std::initializer_list<std::uint8_t> digits = {C_ZERO, C_DIGIT};
    const std::initializer_list<std::uint8_t> exponent = {C_LOW_E, C_E};
    const std::initializer_list<std::uint8_t> ends = {C_SPACE, C_WHITE, C_COMMA, C_RCURB, C_RSQRB};
    set(t, NS, {C_MINUS}, APPEND + MI);
    set(t, NS, {C_ZERO}, APPEND + ZE);
    set(t, NS, {C_DIGIT}, APPEND + IN);
    set(t, MI, {C_ZERO}, APPEND + ZE);
    set(t, MI, {C_DIGIT}, APPEND + IN);
    set(t, ZE, {C_POINT}, APPEND + FR);
    set(t, ZE, ends, A_NUMBER_END);
    set(t, ZE, {C_SLASH}, A_NUMBER_END);
    set(t, IN, digits, APPEND + IN);
    set(t, IN, {C_POINT}, APPEND + FR);
    set(t, IN, exponent, APPEND + E1);
    set(t, IN, ends, A_NUMBER_END);
    set(t, IN, {C_SLASH}, A_NUMBER_END);
    set(t, FR, digits, APPEND + FS);
    set(t, FR, exponent, APPEND + E1);
    set(t, FR, ends, A_NUMBER_END); // but no comment straight after a bare "."
    set(t, FS, digits, APPEND + FS);
    set(t, FS, exponent, APPEND + E1);
    set(t, FS, ends, A_NUMBER_END);
    set(t, FS, {C_SLASH}, A_NUMBER_END);
    set(t, E1, {C_PLUS, C_MINUS}, APPEND + E2);
    set(t, E1, digits, APPEND + E3);
    set(t, E2, digits, APPEND + E3);
    set(t, E3, digits, APPEND + E3);
    set(t, E3, ends, A_NUMBER_END); // no comment inside or straight after an exponent

    set(t, T1, {C_LOW_R}, T2);
    set(t, T2, {C_LOW_U}, T3);
    set(t, T3, {C_LOW_E}, A_TRUE);
    set(t, F1, {C_LOW_A}, F2);
    set(t, F2, {C_LOW_L}, F3);
    set(t, F3, {C_LOW_S}, F4);
    set(t, F4, {C_LOW_E}, A_FALSE);
    set(t, N1, {C_LOW_U}, N2);
    set(t, N2, {C_LOW_L}, N3);
    set(t, N3, {C_LOW_L}, A_NULL);

    set(t, C1, {C_STAR}, C2); // "//" is rejected at its second slash
    for (int c = 0; c < C_INVALID; ++c) {
        t.next[C2][c] = C2;
        t.next[C3][c] = C2;
    }
    set(t, C2, {C_STAR}, C3);
    set(t, C3, {C_STAR}, C3);
    set(t, C3, {C_SLASH}, A_COMMENT_END);
    return t;
}

constexpr Tables kTables = buildTables();

unsigned hexValue(unsigned char c)
{
    if (c <= '9')
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
// from_chars reports a result beyond the range of double without storing it; strtod gives
// +-HUGE_VAL on overflow and +-0 on underflow. Which of the two depends on the decimal exponent
// of the leading digit, which is far from 0 in either case.
double outOfRange(const char* text, const char* end)
{
    const bool negative = *text == '-';
    long long lead = 0;
    bool seenPoint = false, seenDigit = false;
    const char* p = negative ? text + 1 : text;
    for (; p < end && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            seenPoint = true;
        } else if (!seenDigit) {
            if (*p != '0')
                seenDigit = true;
            else if (seenPoint)
                --lead;
            if (seenDigit && seenPoint)
                --lead;
        } else if (!seenPoint) {
            ++lead;
        }
    }
    long long exponent = 0;
    if (p < end) {
        ++p;
        const bool negativeExponent = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;
        for (; p < end && exponent < 1000000000; ++p)
            exponent = exponent * 10 + (*p - '0');
        if (negativeExponent)
            exponent = -exponent;
    }
    const double magnitude = seenDigit && lead + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -magnitude : magnitude;
}
#endif

constexpr double kPowersOf10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                  1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The nearest double to a number the table accepted, as strtod gives it in the C locale, whatever
// the C locale in force. Every number reads so (through scanNumber's exact shortcut or this),
// integers included: those within 32 bits come out exact, larger ones as the nearest double rather
// than wrapped around, and -0 keeps its sign.
bool parseNumber(const char* text, const char* end, double& value)
{
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    const std::from_chars_result result = std::from_chars(text, end, value);
    if (result.ec == std::errc::result_out_of_range)
        value = outOfRange(text, end);
    else if (result.ec != std::errc() || result.ptr != end)
        return false;
    return true;
#else
    // No floating-point from_chars (libc++ of Emscripten): its strtod ignores the locale.
    const std::string terminated(text, end);
    char* stop = nullptr;
    value = std::strtod(terminated.c_str(), &stop);
    return stop == terminated.c_str() + terminated.size();
#endif
}

bool isDigit(unsigned char byte)
{
    return static_cast<unsigned>(byte - '0') < 10;
}

// The common forms of a number, recognised and converted in one pass over the input:
// -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)? followed by white space, "," or a closing bracket.
// Returns where the number ends, or null for anything else (a number that goes on past `end`,
// "1.", a comment straight after it, every error), which the table then decides byte by byte.
const unsigned char* scanNumber(const unsigned char* p, const unsigned char* end, double& value)
{
    const unsigned char* const start = p;
    const bool negative = *p == '-';
    if (negative && ++p == end)
        return nullptr;
    std::uint64_t mantissa = 0;
    int digits = 0;
    long exponent = 0;
    if (*p == '0') {
        ++p;
    } else if (isDigit(*p)) {
        do {
            mantissa = mantissa * 10 + (*p - '0');
            ++digits;
        } while (++p < end && isDigit(*p));
    } else {
        return nullptr;
    }
    if (p == end)
        return nullptr;
    if (*p == '.') {
        if (++p == end || !isDigit(*p))
            return nullptr;
        do {
            mantissa = mantissa * 10 + (*p - '0');
            ++digits;
            --exponent;
        } while (++p < end && isDigit(*p));
        if (p == end)
            return nullptr;
    } else if (digits == 0 && (*p == 'e' || *p == 'E')) {
        return nullptr; // "0e5"
    }
    if (*p == 'e' || *p == 'E') {
        if (++p == end)
            return nullptr;
        const bool negativeExponent = *p == '-';
        if ((*p == '-' || *p == '+') && ++p == end)
            return nullptr;
        if (!isDigit(*p))
            return nullptr;
        long given = 0;
        do {
            if (given < 100000)
                given = given * 10 + (*p - '0');
        } while (++p < end && isDigit(*p));
        if (p == end)
            return nullptr;
        exponent += negativeExponent ? -given : given;
    }
    switch (*p) {
    case ' ':
    case '\t':
    case '\n':
    case '\r':
    case ',':
    case ']':
    case '}': break;
    default: return nullptr;
    }
    // Exact when the digits and the power of ten are both exact doubles (at most 19 digits keep
    // the mantissa from wrapping): one correctly rounded operation gives the nearest double.
    if (digits <= 19 && mantissa <= (std::uint64_t(1) << 53) && exponent >= -22 && exponent <= 22) {
        double magnitude = static_cast<double>(mantissa);
        magnitude = exponent < 0 ? magnitude / kPowersOf10[-exponent] : magnitude * kPowersOf10[exponent];
        value = negative ? -magnitude : magnitude;
        return p;
    }
    if (!parseNumber(reinterpret_cast<const char*>(start), reinterpret_cast<const char*>(p), value))
        return nullptr;
    return p;
}

} // namespace

JsonTokenizer::JsonTokenizer(Listener& listener)
    : m_listener(listener), m_state(GO), m_modes(m_inlineModes), m_token(m_inlineToken), m_nulAt(SIZE_MAX)
{
    pushMode(M_DONE);
}

void JsonTokenizer::pushMode(std::uint8_t mode)
{
    if (m_depth == m_modeCapacity)
        growModes();
    m_modes[m_depth++] = mode;
}

void JsonTokenizer::growModes()
{
    const std::size_t capacity = m_modeCapacity * 2;
    std::unique_ptr<std::uint8_t[]> modes(new std::uint8_t[capacity]);
    std::memcpy(modes.get(), m_modes, m_depth);
    m_heapModes = std::move(modes);
    m_modes = m_heapModes.get();
    m_modeCapacity = capacity;
}

void JsonTokenizer::growToken(std::size_t needed)
{
    std::size_t capacity = m_tokenCapacity;
    while (capacity < needed)
        capacity *= 2;
    std::unique_ptr<char[]> token(new char[capacity]);
    std::memcpy(token.get(), m_token, m_tokenLength);
    m_heapToken = std::move(token);
    m_token = m_heapToken.get();
    m_tokenCapacity = capacity;
}

void JsonTokenizer::appendToken(const unsigned char* bytes, std::size_t count)
{
    if (m_tokenCapacity - m_tokenLength < count)
        growToken(m_tokenLength + count);
    std::memcpy(m_token + m_tokenLength, bytes, count);
    m_tokenLength += count;
}

void JsonTokenizer::appendCodePoint(std::uint32_t cp)
{
    char bytes[4];
    appendToken(reinterpret_cast<const unsigned char*>(bytes), encodeUtf8(cp, bytes));
}

bool JsonTokenizer::emitNumber(const char* text, std::size_t length)
{
    double value;
    if (!parseNumber(text, text + length, value))
        return false;
    m_listener.number(value, m_modes[m_depth - 1] == M_ARRAY);
    return true;
}

std::size_t JsonTokenizer::feed(const char* data, std::size_t size)
{
    const unsigned char* const begin = reinterpret_cast<const unsigned char*>(data);
    const unsigned char* const end = begin + size;
    const unsigned char* p = begin;
    std::uint8_t state = m_state;
    if (state == REJECTED)
        return 0;

    while (p < end) {
        const unsigned char byte = *p;
        const std::uint8_t entry = kTables.next[state][kTables.byteClass[byte]];
        if (entry < APPEND) {
            state = entry;
            ++p;
            continue;
        }
        if (entry < ACTION) {
            appendByte(byte);
            state = entry - APPEND;
            ++p;
            continue;
        }
        switch (entry) {
        case A_STRING_RUN: {
            const unsigned char* run = p + 1;
            while (run < end && kTables.stringPlain[*run])
                ++run;
            appendToken(p, static_cast<std::size_t>(run - p));
            p = run;
            continue;
        }
        case A_STRING_END: {
            const std::size_t length = m_nulAt < m_tokenLength ? m_nulAt : m_tokenLength;
            const std::uint8_t mode = m_modes[m_depth - 1];
            if (mode == M_KEY) {
                m_listener.key(m_token, length);
                state = CO;
            } else {
                m_listener.string(m_token, length, mode == M_ARRAY);
                state = OK;
            }
            m_tokenLength = 0;
            m_nulAt = SIZE_MAX;
            break;
        }
        case A_ESCAPE_CONTROL: {
            unsigned char control = '\t';
            switch (byte) {
            case 'b': control = '\b'; break;
            case 'f': control = '\f'; break;
            case 'n': control = '\n'; break;
            case 'r': control = '\r'; break;
            default: break;
            }
            appendByte(control);
            state = ST;
            break;
        }
        case A_HEX:
            m_hex = (m_hex << 4) | hexValue(byte);
            ++state;
            break;
        case A_HEX_LAST: {
            const std::uint32_t unit = (m_hex << 4) | hexValue(byte);
            m_hex = 0;
            const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
            if (m_highSurrogate != 0) {
                if (!low)
                    goto reject;
                appendCodePoint(0x10000 + ((m_highSurrogate & 0x3FF) << 10) + (unit & 0x3FF));
                m_highSurrogate = 0;
                state = ST;
            } else if (unit >= 0xD800 && unit <= 0xDBFF) {
                m_highSurrogate = unit;
                state = D1;
            } else if (low) {
                goto reject;
            } else {
                if (unit == 0) {
                    if (m_nulAt == SIZE_MAX)
                        m_nulAt = m_tokenLength;
                } else {
                    appendCodePoint(unit);
                }
                state = ST;
            }
            break;
        }
        case A_NUMBER: {
            double value;
            if (const unsigned char* after = scanNumber(p, end, value)) {
                m_listener.number(value, m_modes[m_depth - 1] == M_ARRAY);
                state = OK;
                p = after;
                continue;
            }
            // Otherwise followed through the table straight from the input; copied only when it
            // goes on in the next block or is rejected, where the byte-wise path takes over.
            std::uint8_t number = NS;
            std::uint8_t next = A_ERROR;
            const unsigned char* q = p;
            while (q < end) {
                next = kTables.next[number][kTables.byteClass[*q]];
                if (next < APPEND || next >= ACTION)
                    break;
                number = next - APPEND;
                ++q;
            }
            if (q < end && next == A_NUMBER_END) {
                if (!emitNumber(reinterpret_cast<const char*>(p), static_cast<std::size_t>(q - p)))
                    goto reject;
                state = OK;
            } else {
                appendToken(p, static_cast<std::size_t>(q - p));
                state = number;
            }
            p = q;
            continue;
        }
        case A_NUMBER_END:
            if (!emitNumber(m_token, m_tokenLength))
                goto reject;
            m_tokenLength = 0;
            state = OK;
            continue; // the byte after the number is looked at again
        case A_BEGIN_OBJECT:
        case A_BEGIN_ARRAY: {
            const bool array = entry == A_BEGIN_ARRAY;
            const bool element = m_modes[m_depth - 1] == M_ARRAY;
            pushMode(array ? M_ARRAY : M_KEY);
            m_listener.beginContainer(array, element);
            state = array ? AR : OB;
            break;
        }
        case A_END_OBJECT:
            if (state == OK && m_modes[m_depth - 1] != M_OBJECT)
                goto reject;
            --m_depth;
            m_listener.endContainer();
            state = OK;
            break;
        case A_END_ARRAY:
            if (state == OK && m_modes[m_depth - 1] != M_ARRAY)
                goto reject;
            --m_depth;
            m_listener.endContainer();
            state = OK;
            break;
        case A_COLON:
            m_modes[m_depth - 1] = M_OBJECT;
            state = VA;
            break;
        case A_COMMA: {
            std::uint8_t& mode = m_modes[m_depth - 1];
            if (mode == M_OBJECT) {
                mode = M_KEY;
                state = KE;
            } else if (mode == M_ARRAY) {
                state = VA;
            } else {
                goto reject;
            }
            break;
        }
        case A_TRUE:
        case A_FALSE:
            m_listener.boolean(entry == A_TRUE, m_modes[m_depth - 1] == M_ARRAY);
            state = OK;
            break;
        case A_NULL:
            m_listener.null(m_modes[m_depth - 1] == M_ARRAY);
            state = OK;
            break;
        case A_COMMENT_BEGIN:
            m_commentReturn = state;
            state = C1;
            break;
        case A_COMMENT_END: state = m_commentReturn; break;
        default: goto reject;
        }
        ++p;
    }
    m_state = state;
    return size;

reject:
    m_state = REJECTED;
    return static_cast<std::size_t>(p - begin);
}

bool JsonTokenizer::finish() const
{
    return m_state == OK && m_depth == 1;
}

} // namespace tamov
