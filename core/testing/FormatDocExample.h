#pragma once
// Test support, header only: not part of any library. Reads the worked examples of docs/formats
// straight from the documents, so that a test of a reader checks the very bytes a scenario author
// copies from them.

#include <cctype>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tamov::testing {

/// The folder docs/formats of the source tree. TAMO_TEST_DATA is <module folder>/testdata, and every
/// module folder lies two levels below the root (core/json, vis/sff, ...).
inline std::string FormatDocsFolder()
{
    std::string path = TAMO_TEST_DATA;
    for (int up = 0; up < 3; ++up)
        path.erase(path.rfind('/'));
    return path + "/docs/formats/";
}

/// The text of the fenced block of document (a file name in docs/formats) whose opening fence
/// carries name after its language ("```json minimal-scenario"); empty when there is none.
inline std::string FormatDocExample(const std::string& document, const std::string& name)
{
    std::ifstream in(FormatDocsFolder() + document);
    std::string line;
    std::string text;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!inside) {
            const std::size_t space = line.find(' ');
            inside = line.rfind("```", 0) == 0 && space != std::string::npos && line.substr(space + 1) == name;
        } else if (line.rfind("```", 0) == 0) {
            return text;
        } else {
            text += line + "\n";
        }
    }
    return std::string();
}

/// The bytes of a hex dump in the canonical form of "hexdump -C": an offset, up to 16 bytes as
/// pairs of hex digits, then the characters between bars, which are not read. Empty when a line's
/// offset disagrees with the bytes before it, so that a byte lost from a document is noticed.
inline std::vector<std::uint8_t> HexDumpBytes(const std::string& dump)
{
    std::vector<std::uint8_t> bytes;
    std::istringstream lines(dump);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line.substr(0, line.find('|')));
        std::string word;
        if (!(words >> word) || std::stoul(word, nullptr, 16) != bytes.size())
            return {};
        while (words >> word) {
            if (word.size() == 2 && std::isxdigit(static_cast<unsigned char>(word[0])) &&
                std::isxdigit(static_cast<unsigned char>(word[1])))
                bytes.push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
        }
    }
    return bytes;
}

} // namespace tamov::testing
