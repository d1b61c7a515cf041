// MP3 and Opus through libavcodec, muxed by libavformat into an MP3 file (with
// the LAME header that tells players the encoder delay) or an Ogg Opus file.
#include "audio/AudioEncoder.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cmath>
#include <vector>

namespace cvt::tunewright
{
namespace
{
constexpr int64_t mp3BitRate = 192000;
constexpr int64_t opusBitRate = 160000;

struct CodecContextFree
{
    void operator() (AVCodecContext* context) const noexcept { avcodec_free_context (&context); }
};
struct FrameFree
{
    void operator() (AVFrame* frame) const noexcept { av_frame_free (&frame); }
};
struct PacketFree
{
    void operator() (AVPacket* packet) const noexcept { av_packet_free (&packet); }
};

class FfmpegAudioEncoder final : public AudioEncoder
{
public:
    ~FfmpegAudioEncoder() override { close(); }

    bool open (ExportFormat format, const juce::File& file, double sampleRate, juce::String& error)
    {
        const bool opus = format == ExportFormat::opus;
        const AVCodec* codec = avcodec_find_encoder_by_name (opus ? "libopus" : "libmp3lame");
        if (codec == nullptr)
        {
            error = juce::String ("This system's FFmpeg has no ") + (opus ? "Opus" : "MP3") + " encoder.";
            return false;
        }
        if (avformat_alloc_output_context2 (&output, nullptr, opus ? "ogg" : "mp3", nullptr) < 0 || output == nullptr)
        {
            error = "FFmpeg cannot write this kind of file.";
            return false;
        }

        context.reset (avcodec_alloc_context3 (codec));
        frame.reset (av_frame_alloc());
        packet.reset (av_packet_alloc());
        if (context == nullptr || frame == nullptr || packet == nullptr)
        {
            error = "Out of memory for the encoder.";
            return false;
        }
        context->sample_rate = (int) sampleRate;
        av_channel_layout_default (&context->ch_layout, 2);
        context->bit_rate = opus ? opusBitRate : mp3BitRate;
        context->sample_fmt = chooseSampleFormat (codec);
        context->time_base = AVRational { 1, context->sample_rate };
        if (output->oformat->flags & AVFMT_GLOBALHEADER)
            context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (context->sample_fmt == AV_SAMPLE_FMT_NONE || avcodec_open2 (context.get(), codec, nullptr) < 0)
        {
            error = juce::String (opus ? "Opus" : "MP3") + " cannot be written at " + juce::String (sampleRate, 0)
                    + " Hz.";
            return false;
        }

        stream = avformat_new_stream (output, nullptr);
        if (stream == nullptr || avcodec_parameters_from_context (stream->codecpar, context.get()) < 0)
        {
            error = "FFmpeg cannot set up the file.";
            return false;
        }
        stream->time_base = context->time_base;

        if (avio_open (&output->pb, file.getFullPathName().toRawUTF8(), AVIO_FLAG_WRITE) < 0)
        {
            error = "Cannot write " + file.getFullPathName() + ".";
            return false;
        }
        if (avformat_write_header (output, nullptr) < 0)
        {
            error = "Cannot write " + file.getFullPathName() + ".";
            return false;
        }
        headerWritten = true;

        frameSize = context->frame_size > 0 ? context->frame_size : 1152;
        pendingLeft.reserve ((size_t) frameSize);
        pendingRight.reserve ((size_t) frameSize);
        return true;
    }

    bool write (const float* left, const float* right, int frames) override
    {
        for (int i = 0; i < frames;)
        {
            const int take = std::min (frames - i, frameSize - (int) pendingLeft.size());
            pendingLeft.insert (pendingLeft.end(), left + i, left + i + take);
            pendingRight.insert (pendingRight.end(), right + i, right + i + take);
            i += take;
            if ((int) pendingLeft.size() == frameSize && ! encodePending())
                return false;
        }
        return true;
    }

    bool finish() override
    {
        if (output == nullptr || ! headerWritten)
            return false;
        bool ok = true;
        if (! pendingLeft.empty())
        {
            // Encoders that take only whole frames get the last one padded
            // with silence; the container's length still ends at the audio's.
            if (! (context->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME))
            {
                pendingLeft.resize ((size_t) frameSize, 0.0f);
                pendingRight.resize ((size_t) frameSize, 0.0f);
            }
            ok = encodePending();
        }
        ok = ok && send (nullptr);
        ok = av_write_trailer (output) == 0 && ok;
        close();
        return ok;
    }

private:
    static AVSampleFormat chooseSampleFormat (const AVCodec* codec)
    {
        AVSampleFormat found = AV_SAMPLE_FMT_NONE;
        for (const auto* f = codec->sample_fmts; f != nullptr && *f != AV_SAMPLE_FMT_NONE; ++f)
        {
            if (*f == AV_SAMPLE_FMT_FLTP || *f == AV_SAMPLE_FMT_FLT)
                return *f;
            if (*f == AV_SAMPLE_FMT_S16 || *f == AV_SAMPLE_FMT_S16P)
                found = *f;
        }
        return found;
    }

    bool encodePending()
    {
        const int n = (int) pendingLeft.size();
        frame->nb_samples = n;
        frame->format = context->sample_fmt;
        frame->sample_rate = context->sample_rate;
        if (av_channel_layout_copy (&frame->ch_layout, &context->ch_layout) < 0 || av_frame_get_buffer (frame.get(), 0) < 0)
            return false;
        const auto format = (AVSampleFormat) frame->format;
        for (int i = 0; i < n; ++i)
        {
            const float l = juce::jlimit (-1.0f, 1.0f, pendingLeft[(size_t) i]);
            const float r = juce::jlimit (-1.0f, 1.0f, pendingRight[(size_t) i]);
            if (format == AV_SAMPLE_FMT_FLTP)
            {
                reinterpret_cast<float*> (frame->data[0])[i] = l;
                reinterpret_cast<float*> (frame->data[1])[i] = r;
            }
            else if (format == AV_SAMPLE_FMT_FLT)
            {
                reinterpret_cast<float*> (frame->data[0])[2 * i] = l;
                reinterpret_cast<float*> (frame->data[0])[2 * i + 1] = r;
            }
            else if (format == AV_SAMPLE_FMT_S16P)
            {
                reinterpret_cast<int16_t*> (frame->data[0])[i] = (int16_t) std::lrint (l * 32767.0f);
                reinterpret_cast<int16_t*> (frame->data[1])[i] = (int16_t) std::lrint (r * 32767.0f);
            }
            else
            {
                reinterpret_cast<int16_t*> (frame->data[0])[2 * i] = (int16_t) std::lrint (l * 32767.0f);
                reinterpret_cast<int16_t*> (frame->data[0])[2 * i + 1] = (int16_t) std::lrint (r * 32767.0f);
            }
        }
        frame->pts = nextPts;
        nextPts += n;
        pendingLeft.clear();
        pendingRight.clear();
        const bool ok = send (frame.get());
        av_frame_unref (frame.get());
        return ok;
    }

    bool send (AVFrame* input)
    {
        if (avcodec_send_frame (context.get(), input) < 0)
            return false;
        for (;;)
        {
            const int result = avcodec_receive_packet (context.get(), packet.get());
            if (result == AVERROR (EAGAIN) || result == AVERROR_EOF)
                return true;
            if (result < 0)
                return false;
            av_packet_rescale_ts (packet.get(), context->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame (output, packet.get()) < 0)
                return false;
        }
    }

    void close()
    {
        if (output != nullptr)
        {
            if (output->pb != nullptr)
                avio_closep (&output->pb);
            avformat_free_context (output);
            output = nullptr;
        }
        context.reset();
    }

    AVFormatContext* output = nullptr;
    AVStream* stream = nullptr;
    std::unique_ptr<AVCodecContext, CodecContextFree> context;
    std::unique_ptr<AVFrame, FrameFree> frame;
    std::unique_ptr<AVPacket, PacketFree> packet;
    bool headerWritten = false;
    int frameSize = 1152;
    int64_t nextPts = 0;
    std::vector<float> pendingLeft, pendingRight;
};
} // namespace

std::unique_ptr<AudioEncoder> createFfmpegAudioEncoder (ExportFormat format, const juce::File& file,
                                                        double sampleRate, juce::String& error)
{
    auto encoder = std::make_unique<FfmpegAudioEncoder>();
    if (! encoder->open (format, file, sampleRate, error))
        return nullptr;
    return encoder;
}

} // namespace cvt::tunewright
