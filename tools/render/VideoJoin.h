#pragma once

#include <string>
#include <vector>

namespace tamov::render {

/// Joins part videos (made with --frames-part, in order) into one without encoding them again:
/// their packets are copied one part after the other, each part's times moved on by the frames
/// before it, so that the result has the frame count and timing of a single run. The parts must
/// share codec, size, frame rate and container (out's extension). An MP4 gets its index in front.
/// False with a one-line reason; out is then not left half-written.
bool JoinVideos(const std::vector<std::string>& parts, const std::string& out, std::string& error);

} // namespace tamov::render
