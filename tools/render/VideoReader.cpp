/*
 * Reads a video file back: the frame size, codec, frame rate, duration and frame count, or one
 * decoded frame as BGRA. VideoInput opens the demuxer and a decoder for the file's best video
 * stream, then decode pushes every packet of that stream through the decoder and calls a callback
 * once per decoded frame until it asks to stop. The callback can convert the current frame with
 * toBgra, scaling limited-range BT.709 back to full-range RGB. Both entry points open the file
 * afresh and decode from the start.
 */
#include "VideoReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <memory>

namespace tamov::render {

namespace {

// The demuxer and decoder of a file's first video stream, closed when it goes.
class VideoInput {
public:
    // The free calls accept null, so an input left half-opened by open is released too.
    ~VideoInput()
    {
        sws_freeContext(m_scaler);
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        avcodec_free_context(&m_codec);
        avformat_close_input(&m_format);
    }

    bool open(const std::string& path, std::string& error)
    {
        if (avformat_open_input(&m_format, path.c_str(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(m_format, nullptr) < 0) {
            error = "cannot read " + path + " as a video";
            return false;
        }
        // Returns the stream's index, or a negative error when there is no video stream.
        m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (m_stream < 0) {
            error = path + " holds no video";
            return false;
        }
        const AVCodecParameters* parameters = m_format->streams[m_stream]->codecpar;
        const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
        m_codec = decoder ? avcodec_alloc_context3(decoder) : nullptr;
        m_packet = av_packet_alloc();
        m_frame = av_frame_alloc();
        if (!m_codec || !m_packet || !m_frame || avcodec_parameters_to_context(m_codec, parameters) < 0 ||
            avcodec_open2(m_codec, decoder, nullptr) < 0) {
            error = "cannot decode the video of " + path;
            return false;
        }
        return true;
    }

    /// Calls take(frame) for each decoded frame in order until it answers false or the stream ends.
    template <typename Take>
    bool decode(Take take)
    {
        bool more = true;
        while (more && av_read_frame(m_format, m_packet) >= 0) {
            // Packets of other streams are skipped, as is one the decoder refuses.
            if (m_packet->stream_index == m_stream && avcodec_send_packet(m_codec, m_packet) >= 0)
                more = receive(take);
            av_packet_unref(m_packet);
        }
        // Sending null drains the frames the decoder still holds; without it the last frames would
        // never be counted or found.
        if (more && avcodec_send_packet(m_codec, nullptr) >= 0)
            receive(take);
        return true;
    }

    /// frame as BGRA, top row first.
    bool toBgra(std::vector<std::uint8_t>& bgra)
    {
        // Reuses the scaler while the frame's size and pixel format stay the same.
        m_scaler = sws_getCachedContext(m_scaler, m_frame->width, m_frame->height,
                                        static_cast<AVPixelFormat>(m_frame->format), m_frame->width, m_frame->height,
                                        AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (!m_scaler)
            return false;
        const int* coefficients = sws_getCoefficients(SWS_CS_ITU709);
        // Limited range in (0) to full range out (1), the reverse of VideoEncoder's conversion,
        // with unchanged contrast and saturation.
        sws_setColorspaceDetails(m_scaler, coefficients, 0, coefficients, 1, 0, 1 << 16, 1 << 16);
        bgra.resize(static_cast<std::size_t>(m_frame->width) * m_frame->height * 4);
        std::uint8_t* planes[1] = {bgra.data()};
        const int stride[1] = {m_frame->width * 4};
        sws_scale(m_scaler, m_frame->data, m_frame->linesize, 0, m_frame->height, planes, stride);
        return true;
    }

    AVFormatContext* format() const { return m_format; }
    // Valid only after open has succeeded.
    AVStream* stream() const { return m_format->streams[m_stream]; }
    const AVCodecContext* codec() const { return m_codec; }

private:
    template <typename Take>
    bool receive(Take take)
    {
        // Stops when the decoder needs another packet or has ended; take reads the frame from
        // m_frame.
        while (avcodec_receive_frame(m_codec, m_frame) >= 0)
            if (!take())
                return false;
        return true;
    }

    AVFormatContext* m_format = nullptr;
    int m_stream = -1;
    AVCodecContext* m_codec = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    SwsContext* m_scaler = nullptr;
};

} // namespace

bool ReadVideoFacts(const std::string& path, VideoFacts& facts, std::string& error)
{
    VideoInput input;
    if (!input.open(path, error))
        return false;
    VideoFacts read;
    read.width = input.codec()->width;
    read.height = input.codec()->height;
    read.codec = avcodec_get_name(input.codec()->codec_id);
    // avg_frame_rate is 0/x when the container has no average; r_frame_rate is then used.
    const AVRational rate = input.stream()->avg_frame_rate.num ? input.stream()->avg_frame_rate
                                                               : input.stream()->r_frame_rate;
    // fps stays 0 rather than dividing by a zero denominator.
    read.fps = rate.den ? av_q2d(rate) : 0.0;
    // The duration is in AV_TIME_BASE units (microseconds); seconds stays 0 when the container
    // gives none.
    if (input.format()->duration != AV_NOPTS_VALUE)
        read.seconds = static_cast<double>(input.format()->duration) / AV_TIME_BASE;
    input.decode([&read] {
        ++read.frames;
        return true;
    });
    // Written only once the file has opened, so a failed read leaves facts as it was.
    facts = read;
    return true;
}

bool DecodeVideoFrame(const std::string& path, std::int64_t index, std::vector<std::uint8_t>& bgra, std::string& error)
{
    VideoInput input;
    if (!input.open(path, error))
        return false;
    // No seeking: frames are decoded from the start and counted, so later frames cost more.
    std::int64_t at = 0;
    bool found = false;
    input.decode([&] {
        // For index 2 frames 0 and 1 pass; the third sees at == 2, is converted and stops the
        // decode.
        if (at++ < index)
            return true;
        found = input.toBgra(bgra);
        return false;
    });
    // Not found when the stream ends first or the conversion fails.
    if (!found)
        error = path + " has no frame " + std::to_string(index);
    return found;
}

} // namespace tamov::render
