#include "egl/headless/PngWriter.h"

#include "core/base/Logger.h"

#include <climits>
#include <cstddef>
#include <cstdio>
#include <new>
#include <utility>
#include <vector>

// Private to this file: another part of the program may carry its own copy of the encoder. Its own
// file output ignores write errors (a full disk would pass as success), so only the encoder is used.
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace tamov::host {

namespace {

bool fail(Logger& log, const char* why, const std::string& path)
{
    log.error(why);
    log.error(path.c_str());
    log.error("\n");
    return false;
}

struct FileSink {
    const char* path = nullptr;
    bool opened = false;
    bool written = false;
};

// The encoder hands over the whole file in one call; the file is only made once there is something
// to put in it.
void writeToFile(void* context, void* data, int size)
{
    auto* sink = static_cast<FileSink*>(context);
    std::FILE* file = std::fopen(sink->path, "wb");
    sink->opened = file != nullptr;
    if (!file)
        return;
    const bool complete = std::fwrite(data, 1, static_cast<std::size_t>(size), file) == static_cast<std::size_t>(size);
    // A full disk often shows only when the buffer is flushed at closing.
    sink->written = std::fclose(file) == 0 && complete;
}

} // namespace

bool PngWriter::write(const std::string& path, int width, int height, const std::uint8_t* pixels, Channels channels,
                      Alpha alpha, Logger& log)
{
    if (width < 1 || height < 1 || !pixels)
        return fail(log, "PNG not written, empty image: ", path);
    // The encoder counts the filtered image (a filter byte per row) in an int.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    if ((rowBytes + 1) > static_cast<std::size_t>(INT_MAX) / static_cast<std::size_t>(height))
        return fail(log, "PNG not written, image too large: ", path);
    const std::size_t bytes = rowBytes * static_cast<std::size_t>(height);

    const std::uint8_t* rgba = pixels;
    std::vector<std::uint8_t> converted;
    if (channels == Channels::Bgra || alpha == Alpha::Opaque) {
        try {
            converted.assign(pixels, pixels + bytes);
        } catch (const std::bad_alloc&) {
            return fail(log, "PNG not written, out of memory: ", path);
        }
        for (std::size_t i = 0; i < bytes; i += 4) {
            if (channels == Channels::Bgra)
                std::swap(converted[i], converted[i + 2]);
            if (alpha == Alpha::Opaque)
                converted[i + 3] = 255;
        }
        rgba = converted.data();
    }
    FileSink sink;
    sink.path = path.c_str();
    if (!stbi_write_png_to_func(writeToFile, &sink, width, height, 4, rgba, static_cast<int>(rowBytes)))
        return fail(log, "PNG not written, encoding failed: ", path);
    if (!sink.opened)
        return fail(log, "PNG not written, cannot open the file: ", path);
    if (!sink.written)
        return fail(log, "PNG not written completely: ", path);
    return true;
}

} // namespace tamov::host
