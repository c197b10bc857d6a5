/*
 * Turns BGRA frames into an H.264 MP4 or VP9 WebM file through FFmpeg's libraries. open validates
 * the request, builds the muxer, encoder, frame, packet and scaler into a State and writes the
 * container header. addFrame converts each frame to limited-range BT.709 YUV 4:2:0 and hands it to
 * encode, which writes every packet the encoder has ready. finish drains the encoder and writes
 * the trailer. discard drops the State and deletes the file unless finish succeeded, so open, a
 * failure or the destructor leaves no partial file behind.
 */
#include "VideoEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace tamov::render {

namespace {

std::string lowerCase(std::string text)
{
    // The cast to unsigned char keeps std::tolower defined for bytes above 127 in UTF-8 paths.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string avError(int code)
{
    // av_strerror fills the buffer with a description, or a generic one for an unknown code, so
    // the result is always a terminated string.
    char text[AV_ERROR_MAX_STRING_SIZE] = "";
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace

// Everything one open file needs. The FFmpeg free calls below accept null, so a State that a
// failed open left half-built is released the same way as a complete one.
struct VideoEncoder::State {
    std::string path;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    /// The file exists on disk: a run that does not finish deletes it.
    bool created = false;
    // Set only after the trailer is written and the file closed; discard then keeps the file.
    bool finished = false;
    // Frames handed to addFrame; also the next frame's pts.
    std::int64_t frames = 0;

    ~State()
    {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (format) {
            // avformat_free_context does not close the output file, so it is closed first. After
            // finish, avio_closep has already nulled pb and this is skipped.
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

VideoEncoder::VideoEncoder() = default;

VideoEncoder::~VideoEncoder()
{
    // Deletes a file that was created but never finished.
    discard();
}

std::optional<VideoEncoder::Container> VideoEncoder::ContainerOf(const std::string& path)
{
    const std::string lower = lowerCase(path);
    // Compared on the lowered path, so "Flight.MP4" is an Mp4.
    if (endsWith(lower, ".mp4"))
        return Container::Mp4;
    if (endsWith(lower, ".webm"))
        return Container::WebM;
    return std::nullopt;
}

std::int64_t VideoEncoder::frames() const
{
    return m_state ? m_state->frames : 0;
}

void VideoEncoder::discard()
{
    if (!m_state)
        return;
    // Read before the reset, which destroys the State that holds them.
    const bool remove = m_state->created && !m_state->finished;
    const std::string path = m_state->path;
    // The reset closes the file before it is removed.
    m_state.reset();
    if (remove)
        std::remove(path.c_str());
}

bool VideoEncoder::open(const std::string& path, int width, int height, double fps, std::string& error)
{
    // A file left open by an earlier open and not finished is deleted here before a new one
    // starts.
    discard();
    const std::optional<Container> container = ContainerOf(path);
    if (!container) {
        error = "a video is written as .mp4 (H.264) or .webm (VP9), not " + path;
        return false;
    }
    // YUV 4:2:0 keeps one chroma sample per 2 x 2 block, so 63 x 40 is refused here, before any
    // file exists.
    if (width <= 0 || height <= 0 || width % 2 || height % 2) {
        error = "a video needs an even width and height, not " + std::to_string(width) + " x " + std::to_string(height);
        return false;
    }
    // The negated test also refuses NaN.
    if (!(fps > 0.0 && fps <= 240.0)) {
        error = "a video's frame rate must be 1 to 240 frames a second";
        return false;
    }
    // The encoders' statistics are no news to the tool's user; their errors still show.
    av_log_set_level(AV_LOG_ERROR);
    const bool mp4 = *container == Container::Mp4;
    const char* encoderName = mp4 ? "libx264" : "libvpx-vp9";
    const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName);
    if (!encoder) {
        error = std::string("FFmpeg's libraries here have no ") + encoderName + " encoder";
        return false;
    }
    // Until the header is written the State stays local: on an early return it is freed and no
    // file has been created.
    auto state = std::make_unique<State>();
    state->path = path;
    if (avformat_alloc_output_context2(&state->format, nullptr, mp4 ? "mp4" : "webm", path.c_str()) < 0 ||
        !state->format) {
        error = "cannot make a video container for " + path;
        return false;
    }
    state->codec = avcodec_alloc_context3(encoder);
    state->frame = av_frame_alloc();
    state->packet = av_packet_alloc();
    state->stream = avformat_new_stream(state->format, nullptr);
    if (!state->codec || !state->frame || !state->packet || !state->stream) {
        error = "out of memory for the video encoder";
        return false;
    }
    AVCodecContext* c = state->codec;
    c->width = width;
    c->height = height;
    // 29.97 and the like as the fractions players know.
    c->framerate = av_d2q(fps, 100000);
    // Time base is one frame, so a frame's pts is its index: at 30 fps frame 45 has pts 45, 1.5 s
    // in.
    c->time_base = av_inv_q(c->framerate);
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // A key frame every two seconds: 60 frames at 30 fps; a rate below 0.5 fps still gets at least
    // 1.
    c->gop_size = std::max(1, static_cast<int>(2.0 * fps));
    // Full-range RGB frames become the limited range players expect, in the colours of the web.
    c->color_range = AVCOL_RANGE_MPEG;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    // Containers that want codec headers in the stream's setup, not in the first packets, need the
    // encoder told so before it opens.
    if (state->format->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    if (mp4) {
        av_dict_set(&options, "preset", "medium", 0);
        av_dict_set(&options, "crf", "20", 0);
        av_dict_set(&options, "profile", "high", 0);
    } else {
        av_dict_set(&options, "crf", "31", 0);
        av_dict_set(&options, "b", "0", 0);
        av_dict_set(&options, "row-mt", "1", 0);
        av_dict_set(&options, "deadline", "good", 0);
        av_dict_set(&options, "cpu-used", "2", 0);
    }
    // avcodec_open2 removes the options it used; the dictionary is freed either way.
    int result = avcodec_open2(c, encoder, &options);
    av_dict_free(&options);
    if (result < 0) {
        error = std::string("cannot start the ") + encoderName + " encoder: " + avError(result);
        return false;
    }
    // The stream takes its codec parameters from the opened encoder, so its setup bytes go into
    // the header.
    avcodec_parameters_from_context(state->stream->codecpar, c);
    state->stream->time_base = c->time_base;
    state->stream->avg_frame_rate = c->framerate;

    state->frame->format = c->pix_fmt;
    state->frame->width = width;
    state->frame->height = height;
    // Allocates the YUV planes that sws_scale writes into on each addFrame.
    if (av_frame_get_buffer(state->frame, 0) < 0) {
        error = "out of memory for a video frame";
        return false;
    }
    state->scaler = sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P, SWS_BICUBIC,
                                   nullptr, nullptr, nullptr);
    if (!state->scaler) {
        error = "cannot convert frames into the video's colours";
        return false;
    }
    const int* coefficients = sws_getCoefficients(SWS_CS_ITU709);
    // Source range 1 (full, the RGB frames) to destination range 0 (limited). 1 << 16 is 1.0 in
    // the fixed point this call takes, leaving contrast and saturation as they are; brightness
    // stays 0.
    sws_setColorspaceDetails(state->scaler, coefficients, 1, coefficients, 0, 0, 1 << 16, 1 << 16);

    if ((result = avio_open(&state->format->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) {
        error = "cannot write " + path + ": " + avError(result);
        return false;
    }
    // From here a failure must delete the file, which discard does once the State is m_state.
    state->created = true;
    AVDictionary* muxing = nullptr;
    if (mp4)
        av_dict_set(&muxing, "movflags", "+faststart", 0);
    result = avformat_write_header(state->format, &muxing);
    av_dict_free(&muxing);
    // Moved in before the result is checked so that discard below closes and deletes the created
    // file.
    m_state = std::move(state);
    if (result < 0) {
        error = "cannot write " + path + ": " + avError(result);
        discard();
        return false;
    }
    return true;
}

bool VideoEncoder::addFrame(const std::uint8_t* bgra, std::string& error)
{
    if (!m_state || m_state->finished) {
        error = "no video is open";
        return false;
    }
    State& s = *m_state;
    // Allocates fresh buffers if the encoder still holds a reference to the last frame's, so that
    // frame is not overwritten.
    if (av_frame_make_writable(s.frame) < 0) {
        error = "out of memory for a video frame";
        return false;
    }
    const std::uint8_t* source[1] = {bgra};
    // BGRA rows are packed: 4 bytes a pixel, no padding.
    const int stride[1] = {s.codec->width * 4};
    sws_scale(s.scaler, source, stride, 0, s.codec->height, s.frame->data, s.frame->linesize);
    // 0, 1, 2, …, in the one-frame time base set by open.
    s.frame->pts = s.frames++;
    return encode(false, error);
}

bool VideoEncoder::encode(bool flush, std::string& error)
{
    State& s = *m_state;
    // A null frame signals the end of input, after which the encoder releases the frames it has
    // been holding back.
    int result = avcodec_send_frame(s.codec, flush ? nullptr : s.frame);
    if (result < 0) {
        error = "the video encoder refused a frame: " + avError(result);
        return false;
    }
    for (;;) {
        result = avcodec_receive_packet(s.codec, s.packet);
        // EAGAIN: it needs more frames before the next packet; EOF: after a flush, nothing is
        // left. Either ends this call well.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return true;
        if (result < 0) {
            error = "the video encoder failed: " + avError(result);
            return false;
        }
        // The muxer may have chosen its own stream time base when the header was written, so
        // packet times move from the codec's one-frame units into it.
        av_packet_rescale_ts(s.packet, s.codec->time_base, s.stream->time_base);
        s.packet->stream_index = s.stream->index;
        // The muxer takes over the packet's data and leaves the packet empty for the next receive.
        result = av_interleaved_write_frame(s.format, s.packet);
        if (result < 0) {
            error = "cannot write " + s.path + ": " + avError(result);
            return false;
        }
    }
}

bool VideoEncoder::finish(std::string& error)
{
    if (!m_state || m_state->finished) {
        error = "no video is open";
        return false;
    }
    bool ok = encode(true, error);
    if (ok) {
        const int result = av_write_trailer(m_state->format);
        if (result < 0) {
            error = "cannot complete " + m_state->path + ": " + avError(result);
            ok = false;
        }
    }
    // Closing flushes buffered bytes; a failure here can still mean a truncated file, so it
    // counts.
    if (ok && avio_closep(&m_state->format->pb) < 0) {
        error = "cannot complete " + m_state->path;
        ok = false;
    }
    if (!ok) {
        discard();
        return false;
    }
    // The State is kept so frames() still answers, and the destructor's discard keeps the file.
    m_state->finished = true;
    return true;
}

} // namespace tamov::render
