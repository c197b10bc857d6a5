#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tamov::render {

/// What one run of the render tool is asked to do.
struct RenderOptions {
    std::string scenario; ///< the scenario folder
    std::string out;      ///< the PNG of the finished view (required unless frames are asked for)
    int width = 1280;
    int height = 720;
    double timeoutSeconds = 60.0;
    std::optional<unsigned int> sequence; ///< a show-motion sequence to render frame by frame
    double fps = 25.0;
    std::string framesFolder;
    /// With a sequence: the flight as a video, .mp4 or .webm (then 30 fps and 1920x1080 unless
    /// --fps and --size say otherwise).
    std::string video;
    /// Draw the captions, their fades and the credits into the PNG frames too (a video has them).
    bool captionFrames = false;
    /// The captions' font; empty: Debian's DejaVu Serif.
    std::string font;
    /// --frames-part I/N: only the I-th (from 1) of N contiguous blocks of the sequence's frames.
    unsigned int partIndex = 0;
    unsigned int partCount = 0;
    /// --video-join: the video to write from the part videos, in order (no scenario then).
    std::string joinedVideo;
    std::vector<std::string> videoParts;
    /// With a sequence: also the flight for the browser benchmark's three.js peer into this folder.
    std::string flightExport;
    std::optional<std::vector<float>> camera;  ///< eye x, y, z, look-at x, y, z
    std::optional<std::vector<double>> latLon; ///< latitude, longitude, height
    bool help = false;                         ///< --help: the usage is wanted, nothing is rendered
};

/// Parses the arguments after the program name. False with a reason in error when they make no
/// sense; the caller prints the usage.
bool ParseRenderOptions(const std::vector<std::string>& args, RenderOptions& options, std::string& error);

/// The usage text.
const char* RenderUsage();

} // namespace tamov::render
