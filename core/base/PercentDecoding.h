#pragma once

#include <optional>
#include <string>

namespace tamov {

/// text with every "%" and two hexadecimal digits replaced by that byte, as a server decodes the
/// path of a URL; nothing when a "%" is not followed by two hexadecimal digits.
std::optional<std::string> percentDecoded(const std::string& text);

/// text decoded as a browser's URL parser reads a path: every "%" and two hexadecimal digits
/// becomes that byte, any other "%" stays as it is.
std::string percentDecodedLeniently(const std::string& text);

} // namespace tamov
