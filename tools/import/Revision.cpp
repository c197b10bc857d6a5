/*
 * Makes the data revision from two parts. One is a text key of input file names, overriding
 * systems, model placements and option values. The other is a hash of each input file's size and
 * its first and last mebibyte. File hashes run as tasks into fixed slots and are then hashed in
 * input order. The key is hashed on top of that twice, with different starts, and the two 64-bit
 * results are formatted as a GUID-shaped string.
 */
#include "Revision.h"

#include "OutputFolder.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

namespace tamov::import {

namespace {

namespace fs = std::filesystem;

// The 64-bit FNV-1a offset basis; fnv continues from any h, so calls chain over several buffers.
constexpr std::uint64_t FnvStart = 1469598103934665603ull;

std::uint64_t fnv(std::uint64_t h, const void* data, std::size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// Hash of a file: its size and up to 1 MiB from its start and end, enough to tell inputs apart
// without reading gigabytes.
std::uint64_t fileHash(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    const std::uint64_t size = fs::file_size(path, ec);
    std::uint64_t h = fnv(FnvStart, &size, sizeof size);
    std::vector<char> buffer(1 << 20);
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    h = fnv(h, buffer.data(), static_cast<std::size_t>(in.gcount()));
    // Files of at most 1 MiB were read whole by the first read; larger ones also add their last 1
    // MiB, which overlaps the first when the file is under 2 MiB.
    if (size > buffer.size()) {
        in.clear();
        in.seekg(-static_cast<std::streamoff>(buffer.size()), std::ios::end);
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        h = fnv(h, buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
    return h;
}

} // namespace

std::string Revision(const ImportOptions& o, const std::vector<const std::vector<InputFile>*>& inputs,
                     unsigned int jobs)
{
    std::string key;
    // Each item ends in a newline, so "ab" then "c" and "a" then "bc" give different keys.
    auto add = [&](const std::string& s) { key += s + '\n'; };
    std::vector<std::string> files;
    for (const auto* list : inputs) {
        // Marks where each input list starts, so moving a file from one list to another changes
        // the key.
        add("#");
        for (const InputFile& f : *list) {
            add(fs::path(f.path).filename().string());
            if (f.system.overrides)
                add("@" + f.system.crs);
            files.push_back(f.path);
        }
    }
    // Models and the flight shape the data too.
    for (const ModelPlacement& m : o.models) {
        add(fs::path(m.file).filename().string());
        files.push_back(m.file);
        for (double v : {m.lat, m.lon, m.height, m.heading})
            add(std::to_string(v));
    }
    if (!o.flight.empty())
        files.push_back(o.flight);
    for (double v : o.area)
        add(std::to_string(v));
    add(std::to_string(o.tileSize) + o.crs + o.name);
    if (o.hasNoData)
        add("nodata " + std::to_string(o.noData));
    // Credits change no data, but parts of one scenario must agree on them.
    for (const Credit& c : o.credits)
        add("credit " + c.text + '\t' + c.link);
    for (int b : o.bands)
        add(std::to_string(b));

    // Each file on its own, then the hashes in the order of the inputs.
    std::vector<std::uint64_t> hashes(files.size());
    std::vector<std::function<void()>> tasks;
    for (std::size_t i = 0; i < files.size(); ++i)
        tasks.push_back([&, i] { hashes[i] = fileHash(files[i]); });
    OutputFolder nowhere("");
    RunTasks(tasks, jobs, nowhere);
    const std::uint64_t contents = fnv(FnvStart, hashes.data(), hashes.size() * sizeof(std::uint64_t));

    const std::uint64_t a = fnv(contents, key.data(), key.size());
    // Starting from a mixed with a constant makes b a second, different hash of the same key.
    const std::uint64_t b = fnv(a ^ 0x9e3779b97f4a7c15ull, key.data(), key.size());
    char text[40];
    // Fixed nibbles 4 and 8 give the version and variant places. a fills 8, 4 and 3 hex digits and
    // b fills 3 and 12, making 36 characters, which with the terminator fit text.
    std::snprintf(text, sizeof text, "%08x-%04x-4%03x-8%03x-%012llx", static_cast<unsigned>(a >> 32),
                  static_cast<unsigned>((a >> 16) & 0xffff), static_cast<unsigned>(a & 0xfff),
                  static_cast<unsigned>((b >> 48) & 0xfff), static_cast<unsigned long long>(b & 0xffffffffffffull));
    return text;
}

} // namespace tamov::import
