#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tamov {

/// Writes code point c as UTF-8 into out; the number of bytes (1 to 4), or 0 for a surrogate or a
/// value beyond U+10FFFF, which have no UTF-8 form.
std::size_t encodeUtf8(std::uint32_t c, char (&out)[4]);

/// Appends code point c as UTF-8; false (out unchanged) when it has no UTF-8 form.
bool appendUtf8(std::uint32_t c, std::string& out);

/// Appends a wide string (UTF-16 where wchar_t has 16 bits, UTF-32 otherwise) as UTF-8; false at the
/// first unpaired surrogate or invalid code point, with what came before it appended.
bool appendWideAsUtf8(const wchar_t* wide, std::string& out);

} // namespace tamov
