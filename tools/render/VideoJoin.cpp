/*
 * Joins part videos into one file by copying their compressed packets rather than encoding again.
 * The first part is opened once to supply the output stream's codec parameters and frame rate and
 * to be the pattern every part is checked against with sameKind. Each part's packets are then read
 * in order and their timestamps shifted by the frames of the parts before it, so they follow on
 * without gap or overlap. Output owns the muxer and deletes its file unless complete was reached,
 * so any early return leaves no partial file.
 */
#include "VideoJoin.h"

#include "VideoEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdio>
#include <cstring>
#include <memory>

namespace tamov::render {

namespace {

struct InputCloser {
    // avformat_close_input also nulls the pointer and accepts null, so an empty Input closes
    // nothing.
    void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;

// The output file: deleted unless it was completed.
class Output {
public:
    // Closes before removing. Runs on every return of JoinVideos, which is how a failed join
    // leaves nothing.
    ~Output()
    {
        if (m_format) {
            if (m_format->pb)
                avio_closep(&m_format->pb);
            avformat_free_context(m_format);
        }
        if (m_created && !m_complete)
            std::remove(m_path.c_str());
    }
    bool open(const std::string& path, const AVStream& like, std::string& error)
    {
        m_path = path;
        // Any path that is not .mp4 is muxed as WebM; JoinVideos has already refused other
        // extensions.
        const bool mp4 = VideoEncoder::ContainerOf(path) == VideoEncoder::Container::Mp4;
        if (avformat_alloc_output_context2(&m_format, nullptr, mp4 ? "mp4" : "webm", path.c_str()) < 0 || !m_format)
            return fail("cannot make a video container for " + path, error);
        m_stream = avformat_new_stream(m_format, nullptr);
        if (!m_stream || avcodec_parameters_copy(m_stream->codecpar, like.codecpar) < 0)
            return fail("out of memory for " + path, error);
        // Zero lets the output muxer pick its own codec tag instead of keeping the input
        // container's.
        m_stream->codecpar->codec_tag = 0;
        m_stream->time_base = like.time_base;
        m_stream->avg_frame_rate = like.avg_frame_rate;
        if (avio_open(&m_format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
            return fail("cannot write " + path, error);
        // From here the destructor deletes the file unless complete succeeds.
        m_created = true;
        AVDictionary* options = nullptr;
        if (mp4)
            av_dict_set(&options, "movflags", "+faststart", 0);
        const int result = avformat_write_header(m_format, &options);
        av_dict_free(&options);
        // fail returns false, so the || yields the header's success or records the reason.
        return result >= 0 || fail("cannot write " + path, error);
    }
    bool write(AVPacket* packet, const AVRational& from, std::string& error)
    {
        // From the part's time base into the output stream's, which the muxer may have changed
        // when writing the header.
        av_packet_rescale_ts(packet, from, m_stream->time_base);
        packet->stream_index = m_stream->index;
        // A byte position in the part has no meaning in the output file; -1 lets the muxer set it.
        packet->pos = -1;
        return av_interleaved_write_frame(m_format, packet) >= 0 || fail("cannot write " + m_path, error);
    }
    bool complete(std::string& error)
    {
        // The trailer writes the MP4 index, moved to the front by +faststart; closing flushes the
        // last bytes.
        if (av_write_trailer(m_format) < 0 || avio_closep(&m_format->pb) < 0)
            return fail("cannot complete " + m_path, error);
        m_complete = true;
        return true;
    }

private:
    static bool fail(const std::string& reason, std::string& error)
    {
        error = reason;
        return false;
    }

    std::string m_path;
    AVFormatContext* m_format = nullptr;
    AVStream* m_stream = nullptr;
    bool m_created = false;
    bool m_complete = false;
};

bool openPart(const std::string& path, Input& input, AVStream*& stream, std::string& error)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        error = "cannot read the part " + path;
        return false;
    }
    // The Input owns the context from here, so the returns below still close it.
    input.reset(format);
    // Parts written by VideoEncoder hold exactly one stream, a video one; anything else is
    // refused.
    if (avformat_find_stream_info(format, nullptr) < 0 || format->nb_streams != 1 ||
        format->streams[0]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) {
        error = path + " is not a part video of tamo render";
        return false;
    }
    stream = format->streams[0];
    return true;
}

/// Whether part b can follow part a without encoding again.
bool sameKind(const AVStream& a, const AVStream& b)
{
    const AVCodecParameters& p = *a.codecpar;
    const AVCodecParameters& q = *b.codecpar;
    // The extradata holds the codec's setup bytes. Only the first part's are copied into the
    // output, so the others must match them byte for byte to decode under that header.
    return p.codec_id == q.codec_id && p.width == q.width && p.height == q.height && p.format == q.format &&
           av_cmp_q(a.avg_frame_rate, b.avg_frame_rate) == 0 && p.extradata_size == q.extradata_size &&
           (p.extradata_size == 0 ||
            std::memcmp(p.extradata, q.extradata, static_cast<std::size_t>(p.extradata_size)) == 0);
}

} // namespace

bool JoinVideos(const std::vector<std::string>& parts, const std::string& out, std::string& error)
{
    if (parts.empty()) {
        error = "no part videos to join";
        return false;
    }
    if (!VideoEncoder::ContainerOf(out)) {
        error = "a video is written as .mp4 or .webm, not " + out;
        return false;
    }
    // All parts must share out's extension; ContainerOf's optional compares equal only for the
    // same container.
    for (const std::string& part : parts)
        if (VideoEncoder::ContainerOf(part) != VideoEncoder::ContainerOf(out)) {
            error = "the part " + part + " is not in the container of " + out;
            return false;
        }
    // Stays open to the end: like points into it and is compared against each part.
    Input first;
    AVStream* like = nullptr;
    if (!openPart(parts[0], first, like, error))
        return false;
    // One frame as a time; e.g. at 2 fps, 1/2 s.
    const AVRational frame = av_inv_q(like->avg_frame_rate);
    if (frame.num <= 0 || frame.den <= 0) {
        error = parts[0] + " has no frame rate";
        return false;
    }
    // Declared after the argument checks, so a refused request creates no file at all.
    Output output;
    if (!output.open(out, *like, error))
        return false;
    AVPacket* packet = av_packet_alloc();
    // Frees the packet on every return.
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> owned(packet, [](AVPacket* p) { av_packet_free(&p); });
    // The frames of the parts before, as a time in frame units: each part starts where they end.
    std::int64_t framesBefore = 0;
    // Starts at part 0 again, reading it through its own Input, while first only serves as the
    // pattern.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        Input input;
        AVStream* stream = nullptr;
        if (!openPart(parts[i], input, stream, error))
            return false;
        if (!sameKind(*like, *stream)) {
            error = "the part " + parts[i] + " differs from " + parts[0] + " (codec, size or frame rate)";
            return false;
        }
        // framesBefore frames of length frame, in this part's time base: 10 frames at 2 fps are 5
        // s, 5000 in a time base of 1/1000.
        const std::int64_t offset = av_rescale_q(framesBefore, frame, stream->time_base);
        std::int64_t frames = 0;
        // Each part has one stream, so every packet read belongs to it; each packet is counted as
        // one frame.
        while (av_read_frame(input.get(), packet) >= 0) {
            if (packet->pts != AV_NOPTS_VALUE)
                packet->pts += offset;
            if (packet->dts != AV_NOPTS_VALUE)
                packet->dts += offset;
            ++frames;
            const bool written = output.write(packet, stream->time_base, error);
            // The packet is reused for the next read.
            av_packet_unref(packet);
            if (!written)
                return false;
        }
        // The next part starts where this one ended.
        framesBefore += frames;
    }
    return output.complete(error);
}

} // namespace tamov::render
