#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tamov::render {

/// Writes frames into a video file through FFmpeg's libraries: H.264 in MP4 (moov atom first, so
/// that a browser plays it while it downloads) or VP9 in WebM, chosen by the file's extension.
/// The settings aim at a picture close to the frames at a size fit to share: H.264 with CRF 20,
/// preset "medium", high profile; VP9 with CRF 31 in constant-quality mode, row threading; both
/// 4:2:0, a key frame every two seconds. A file that is not finished is deleted: a failed or
/// interrupted run leaves nothing half-written. One thread.
class VideoEncoder {
public:
    enum class Container { Mp4, WebM };

    VideoEncoder();
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    /// The container path's extension names (".mp4", ".webm", any case); none for another.
    static std::optional<Container> ContainerOf(const std::string& path);

    /// Creates path for frames of width x height (even numbers: the encoders keep colour at
    /// half resolution) at fps frames a second. False with a one-line reason in error.
    bool open(const std::string& path, int width, int height, double fps, std::string& error);
    /// Encodes the next frame: width * height * 4 bytes, BGRA, top row first.
    bool addFrame(const std::uint8_t* bgra, std::string& error);
    /// Drains the encoder and completes the file. False with a reason (the file is deleted).
    bool finish(std::string& error);
    /// Frames given so far.
    std::int64_t frames() const;

private:
    struct State;
    /// Sends frame (null: the end) and writes every packet the encoder has ready.
    bool encode(bool flush, std::string& error);
    void discard();

    std::unique_ptr<State> m_state;
};

} // namespace tamov::render
