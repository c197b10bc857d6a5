/*
 * Turns the render tool's argument list into a RenderOptions and supplies its usage text.
 * ParseRenderOptions starts from the defaults and reads the arguments left to right, checking each
 * value with the local parsers for comma lists, positive numbers and WxH sizes. Only after the
 * last argument does it check how the options combine, and there it also fills in the video
 * defaults for frame rate and size. --help and --video-join end the reading at once, so nothing
 * after them is read and none of the combination checks apply.
 */
#include "RenderOptions.h"

#include "VideoEncoder.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace tamov::render {

namespace {

// Comma-separated numbers, all finite, exactly count of them.
template <typename T>
bool parseList(const std::string& text, std::size_t count, std::vector<T>& out)
{
    // Cleared first, so after a false return out may hold the items read before the bad one;
    // callers copy it only after a true result.
    out.clear();
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        char* end = nullptr;
        // strtod reports overflow only through errno, so errno is reset for each item; a value
        // such as 1e400 gives ERANGE and is refused.
        errno = 0;
        const double value = std::strtod(item.c_str(), &end);
        // An empty item comes from a leading or doubled comma, as in "1,,2"; end short of the
        // terminator means trailing text, as in "3m"; nan and inf parse but are not finite.
        if (item.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(value))
            return false;
        out.push_back(static_cast<T>(value));
    }
    // getline yields no empty item after a final comma, so "1,2,3,4,5,6," reads six numbers; only
    // the last-character test rejects it.
    return out.size() == count && (text.empty() || text.back() != ',');
}

bool parsePositive(const std::string& text, double& out)
{
    std::vector<double> one;
    // Zero and negatives fail, so --fps 0 and --timeout -3 are errors.
    if (!parseList(text, 1, one) || !(one[0] > 0.0))
        return false;
    out = one[0];
    return true;
}

bool parseSize(const std::string& text, int& width, int& height)
{
    const auto x = text.find('x');
    if (x == std::string::npos)
        return false;
    char* end = nullptr;
    // The width must end exactly at the first x: "640x480" stops at index 3. An empty width, as in
    // "x480", converts to 0 and then fails the range check.
    const long w = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() + x)
        return false;
    const long h = std::strtol(text.c_str() + x + 1, &end, 10);
    // A height must follow the x and fill the rest, so "640x" is refused, and so is "64x48x2",
    // where the height stops at the second x.
    if (*end != '\0' || x + 1 == text.size())
        return false;
    // The pixel buffers of the machine end at a few thousand pixels.
    if (w < 1 || h < 1 || w > 8192 || h > 8192)
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

} // namespace

const char* RenderUsage()
{
    return "usage: tamo render <scenario folder> --out <file.png> [options]\n"
           "  --size WxH              picture size (default 1280x720)\n"
           "  --camera ex,ey,ez,lx,ly,lz\n"
           "                          eye and look-at in scene coordinates instead of the home view\n"
           "  --latlon lat,lon,height look at a geographic point from the south, height metres above it\n"
           "  --sequence N --fps F --frames <folder>\n"
           "                          every frame of show-motion sequence N as numbered PNGs, captions\n"
           "                          with their times in <folder>/captions.txt\n"
           "  --sequence N --video <file.mp4|file.webm>\n"
           "                          the sequence as a video: H.264 in MP4 or VP9 in WebM, each frame\n"
           "                          drawn complete; 30 fps and 1920x1080 unless --fps and --size say\n"
           "                          otherwise (a video's width and height are even); the captions, their\n"
           "                          fades and the scenario's credits are drawn in\n"
           "  --frames-part I/N       only the I-th of N contiguous blocks of the frames (from 1), for\n"
           "                          machines sharing a long flight (join the part videos as below)\n"
           "  --caption-frames        the captions and credits drawn into the PNG frames too\n"
           "  --font FILE             the captions' font (default: DejaVu Serif, for Latin, Greek and\n"
           "                          Cyrillic); bold and italic are made from it where it has none\n"
           "  --export-flight <folder> with --sequence: also flight.json and flight.bin, the camera and\n"
           "                          meshes of every frame, for the three.js peer of tamo bench --browser\n"
           "  --timeout S             give up waiting for a complete view (of each frame of a sequence) after\n"
           "                          S seconds (default 60)\n"
           "usage: tamo render --video-join <out.mp4|out.webm> <part-1> ... <part-N>\n"
           "                          the part videos, in order, as one video, without encoding again\n";
}

bool ParseRenderOptions(const std::vector<std::string>& args, RenderOptions& options, std::string& error)
{
    // Reset so that nothing from an earlier call survives; error is written only on failure.
    options = RenderOptions();
    bool fpsGiven = false;
    bool sizeGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        // Moves i onto the value, so the loop resumes after it, and args[i] in the error messages
        // below names the value rather than the option.
        auto value = [&]() -> const std::string& { return args[++i]; };
        // Anything not starting with -- is the scenario folder, wherever it stands; a second one
        // is an error.
        if (arg.rfind("--", 0) != 0) {
            if (!options.scenario.empty()) {
                error = "more than one scenario folder: " + arg;
                return false;
            }
            options.scenario = arg;
            continue;
        }
        // Returns before the combination checks, so "city --size 1x1 --help" succeeds without
        // --out.
        if (arg == "--help") {
            options.help = true;
            return true;
        }
        if (arg == "--caption-frames") {
            options.captionFrames = true;
            continue;
        }
        if (arg == "--video-join") {
            // Everything after it: the joined video, then the parts.
            if (i + 2 >= args.size()) {
                error = "--video-join needs the video to write and at least one part";
                return false;
            }
            options.joinedVideo = args[i + 1];
            options.videoParts.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 2, args.end());
            if (!options.scenario.empty() || !VideoEncoder::ContainerOf(options.joinedVideo)) {
                error = "--video-join <out.mp4|out.webm> <parts...> takes no scenario and writes .mp4 or .webm";
                return false;
            }
            return true;
        }
        // Every option from here on takes a value, and this single check keeps value() from
        // reading past the end; "city --out" fails here.
        if (!hasValue) {
            error = arg + " needs a value";
            return false;
        }
        std::vector<float> floats;
        std::vector<double> doubles;
        if (arg == "--out") {
            options.out = value();
        } else if (arg == "--size") {
            if (!parseSize(value(), options.width, options.height)) {
                error = "--size wants WxH, each 1 to 8192: " + args[i];
                return false;
            }
            sizeGiven = true;
        } else if (arg == "--timeout") {
            if (!parsePositive(value(), options.timeoutSeconds)) {
                error = "--timeout wants a positive number of seconds: " + args[i];
                return false;
            }
        } else if (arg == "--fps") {
            // Up to 1000 for frames in general; a video is held to 240 after the loop, once it is
            // known to be one.
            if (!parsePositive(value(), options.fps) || options.fps > 1000.0) {
                error = "--fps wants a number above 0 and up to 1000: " + args[i];
                return false;
            }
            fpsGiven = true;
        } else if (arg == "--frames") {
            options.framesFolder = value();
        } else if (arg == "--video") {
            options.video = value();
            if (!VideoEncoder::ContainerOf(options.video)) {
                error = "--video writes .mp4 (H.264) or .webm (VP9), not " + options.video;
                return false;
            }
        } else if (arg == "--frames-part") {
            const std::string& text = value();
            unsigned int index = 0, count = 0;
            char rest = 0;
            // A third conversion means text after N, as in "2/4x", so exactly two are required;
            // 0/4 and 5/4 fail the range.
            if (std::sscanf(text.c_str(), "%u/%u%c", &index, &count, &rest) != 2 || count == 0 || index == 0 ||
                index > count || count > 100000) {
                error = "--frames-part wants I/N with 1 <= I <= N: " + text;
                return false;
            }
            options.partIndex = index;
            options.partCount = count;
        } else if (arg == "--font") {
            options.font = value();
        } else if (arg == "--export-flight") {
            options.flightExport = value();
        } else if (arg == "--sequence") {
            const std::string& text = value();
            char* end = nullptr;
            const unsigned long n = std::strtoul(text.c_str(), &end, 10);
            // strtoul turns "-1" into a huge value, so a leading minus is refused outright; the
            // upper bound keeps the cast to unsigned int exact.
            if (text.empty() || *end != '\0' || text[0] == '-' || n > 1000000ul) {
                error = "--sequence wants a sequence index: " + text;
                return false;
            }
            options.sequence = static_cast<unsigned int>(n);
        } else if (arg == "--camera") {
            if (!parseList(value(), 6, floats)) {
                error = "--camera wants six numbers ex,ey,ez,lx,ly,lz: " + args[i];
                return false;
            }
            options.camera = floats;
        } else if (arg == "--latlon") {
            if (!parseList(value(), 3, doubles) || std::fabs(doubles[0]) > 90.0 || std::fabs(doubles[1]) > 180.0) {
                error = "--latlon wants latitude, longitude and height: " + args[i];
                return false;
            }
            options.latLon = doubles;
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    if (options.scenario.empty()) {
        error = "no scenario folder";
        return false;
    }
    // sequence is an optional, so index 0 still counts as given; a sequence needs a folder or a
    // video for its frames.
    if (options.sequence && options.framesFolder.empty() && options.video.empty()) {
        error = "--sequence needs --frames <folder> or --video <file>";
        return false;
    }
    if (!options.video.empty()) {
        if (!options.sequence) {
            error = "--video needs --sequence N";
            return false;
        }
        // Only what the arguments left unset changes: the general 25 fps and 1280x720 become 30
        // fps and 1920x1080, while "--fps 24 --size 1280x720" stay as given.
        if (!fpsGiven)
            options.fps = 30.0;
        if (!sizeGiven) {
            options.width = 1920;
            options.height = 1080;
        }
        // Checked after the defaults are filled in, so an explicit 641x480 fails while the
        // 1920x1080 default passes.
        if (options.width % 2 || options.height % 2 || options.fps > 240.0) {
            error = "a video needs an even width and height and at most 240 fps";
            return false;
        }
    }
    if (options.partCount && !options.sequence) {
        error = "--frames-part needs --sequence N";
        return false;
    }
    if (options.captionFrames && options.framesFolder.empty()) {
        error = "--caption-frames needs --sequence N --frames <folder>";
        return false;
    }
    if (!options.flightExport.empty() && !options.sequence) {
        error = "--export-flight needs --sequence N";
        return false;
    }
    // A sequence writes frames or a video, so only a single picture needs --out.
    if (!options.sequence && options.out.empty()) {
        error = "--out <file.png> is required";
        return false;
    }
    if (options.camera && options.latLon) {
        error = "--camera and --latlon exclude each other";
        return false;
    }
    return true;
}

} // namespace tamov::render
