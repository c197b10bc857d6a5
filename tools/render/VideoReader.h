#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tamov::render {

/// What a video file holds, as a player sees it.
struct VideoFacts {
    int width = 0;
    int height = 0;
    double fps = 0.0;
    /// Frames counted by reading the whole stream, not the container's estimate.
    std::int64_t frames = 0;
    double seconds = 0.0;
    std::string codec;
};

/// Reads the facts of the first video stream of path through FFmpeg's libraries. False with a
/// one-line reason.
bool ReadVideoFacts(const std::string& path, VideoFacts& facts, std::string& error);

/// Decodes frame index (from 0) of path into bgra: width * height * 4 bytes, top row first. False
/// with a reason, also for an index beyond the last frame.
bool DecodeVideoFrame(const std::string& path, std::int64_t index, std::vector<std::uint8_t>& bgra, std::string& error);

} // namespace tamov::render
