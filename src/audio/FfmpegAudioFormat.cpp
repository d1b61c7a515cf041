// libavformat and libavcodec behind juce::AudioFormat. A reader scans the
// container's packets once at open (no decoding) for where the audio ends, then
// decodes on demand; positions come from the decoded frames' timestamps, so a
// read after a seek lands on the sample a read from the start would give.
// Used through registerProgramFormats (audio/AudioFormats.cpp).
#include "audio/FfmpegAudioFormat.h"

#include "audio/LibraryReaderOpening.h"

#include "audio/FfmpegDemuxer.h"

extern "C"
{
#include <libavutil/channel_layout.h>
#include <libavutil/intreadwrite.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <vector>

namespace cvt::tunewright
{
namespace
{
struct CodecCloser
{
    void operator() (AVCodecContext* context) const noexcept { avcodec_free_context (&context); }
};
struct FrameCloser
{
    void operator() (AVFrame* frame) const noexcept { av_frame_free (&frame); }
};
struct PacketCloser
{
    void operator() (AVPacket* packet) const noexcept { av_packet_free (&packet); }
};
struct ResamplerCloser
{
    void operator() (SwrContext* context) const noexcept { swr_free (&context); }
};

// The end of the audio as the packets say it: the last sample's timestamp and
// the padding the container marks for removal there.
struct PacketScan
{
    int64_t endTimestamp = AV_NOPTS_VALUE;
    int64_t endTrimSamples = 0;
};

// Reads past a gap up to this much are decoded through rather than sought:
// sequential reads never seek, and a seek would decode about as much again.
constexpr double secondsDecodedRatherThanSought = 2.0;

class FfmpegReader final : public juce::AudioFormatReader
{
public:
    explicit FfmpegReader (juce::InputStream* in) : juce::AudioFormatReader (in, "FFmpeg file"), origin (in->getPosition()) {}

    ~FfmpegReader() override
    {
        // Before the base class deletes the stream the demuxer reads from.
        closeDecoder();
        av_channel_layout_uninit (&resamplerInput);
    }

    FfmpegReader (const FfmpegReader&) = delete;
    FfmpegReader& operator= (const FfmpegReader&) = delete;

    bool open()
    {
        packet.reset (av_packet_alloc());
        frame.reset (av_frame_alloc());
        if (packet == nullptr || frame == nullptr)
            return false;

        const auto scan = scanPackets();
        if (! openAtStart())
            return false;

        // The first sample decoded from the start is sample 0; its timestamp says
        // where the stream's timeline puts it (after the encoder delay).
        if (! decodeNextFrame() || pendingFrames() == 0)
            return false;
        const auto* stream = audioStream();
        firstSample = toSamples (pendingTimestamp != AV_NOPTS_VALUE ? pendingTimestamp : 0);
        // Containers timed in milliseconds put frames off by up to half one; they
        // are moved to the codec's frame grid, which starts where the first
        // frame's removed delay began.
        grid = decoder->frame_size > 0 ? decoder->frame_size : stream->codecpar->frame_size;
        if (grid <= 0 && stream->codecpar->codec_id == AV_CODEC_ID_OPUS)
            grid = 960;
        coarseTimestamps = av_cmp_q (stream->time_base, AVRational { 1, (int) sampleRate }) > 0;
        gridOrigin = grid > 0 && pendingFrames() < grid ? pendingFrames() - grid : 0;

        // ASF times its packets in milliseconds and WMA's frames do not follow
        // them: its length is counted and its seeks decode from the start.
        const auto container = demuxer->containerName();
        timestampsUnreliable = container == "WMA";
        juce::int64 length = -1;
        // An Ogg packet's duration comes from the granule positions, which end
        // where the padding begins; Matroska's block durations include it.
        const auto endTrim = container == "Ogg" ? 0 : scan.endTrimSamples;
        if (scan.endTimestamp != AV_NOPTS_VALUE && ! timestampsUnreliable)
            length = snapToGrid (toSamples (scan.endTimestamp) - firstSample) - endTrim;
        // MP4 states the song's length in its edit list; libavformat removes the
        // delay but leaves the padding in the last packet.
        if (container == "MP4" && stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        {
            const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
            const auto stated = toSamples (start + stream->duration) - firstSample;
            length = length > 0 ? std::min (length, stated) : stated;
        }
        if (length <= 0)
            length = countDecodedSamples();
        if (length <= 0 || ! openAtStart() || ! decodeNextFrame())
            return false;

        lengthInSamples = length;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        return true;
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer,
                                           startSampleInFile, numSamples, lengthInSamples);
        if (numSamples <= 0)
            return true;

        const auto forwardLimit = (juce::int64) (sampleRate * secondsDecodedRatherThanSought);
        int written = 0;
        int seeks = 0;
        while (written < numSamples)
        {
            const juce::int64 position = startSampleInFile + written;
            const juce::int64 pendingEnd = pendingStart + pendingFrames();
            if (position >= pendingStart && position < pendingEnd)
            {
                const int offset = (int) (position - pendingStart);
                const int count = (int) std::min<juce::int64> (pendingEnd - position, numSamples - written);
                copyOut (destChannels, numDestChannels, startOffsetInDestBuffer + written, offset, count);
                written += count;
                continue;
            }
            if (position >= pendingEnd && position - pendingEnd <= forwardLimit)
            {
                if (finished || ! decodeNextFrame())
                {
                    finished = true;
                    break; // a stream shorter than its packets said reads as silence there
                }
                continue;
            }
            if (++seeks > 1 || ! seekTo (position))
                break;
        }

        for (int c = 0; c < numDestChannels; ++c)
            if (destChannels[c] != nullptr)
                std::fill_n (reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer + written,
                             numSamples - written, 0.0f);
        return true;
    }

private:
    AVStream* audioStream() const { return demuxer->context()->streams[streamIndex]; }

    juce::int64 toSamples (int64_t timestamp) const
    {
        return av_rescale_q (timestamp, audioStream()->time_base, AVRational { 1, (int) sampleRate });
    }

    juce::int64 snapToGrid (juce::int64 position) const
    {
        if (! coarseTimestamps || grid <= 0)
            return position;
        return gridOrigin + (juce::int64) std::llround ((double) (position - gridOrigin) / grid) * grid;
    }

    int pendingFrames() const noexcept { return (int) (pending.size() / (size_t) std::max (1u, numChannels)); }

    void copyOut (int* const* destChannels, int numDestChannels, int destOffset, int sourceOffset, int count) const
    {
        const int channels = (int) numChannels;
        for (int c = 0; c < numDestChannels; ++c)
        {
            if (destChannels[c] == nullptr)
                continue;
            auto* dest = reinterpret_cast<float*> (destChannels[c]) + destOffset;
            const int source = std::min (c, channels - 1);
            const float* from = pending.data() + (size_t) sourceOffset * (size_t) channels + (size_t) source;
            for (int i = 0; i < count; ++i)
                dest[i] = from[(size_t) i * (size_t) channels];
        }
    }

    void closeDecoder()
    {
        resampler.reset();
        decoder.reset();
        demuxer.reset();
    }

    // A demuxer of its own reads every packet of the audio stream once: cheap
    // next to decoding, and the only way to the end of a stream whose container
    // does not state its length (Ogg, Matroska, ADTS).
    PacketScan scanPackets()
    {
        PacketScan scan;
        if (! input->setPosition (origin))
            return scan;
        FfmpegDemuxer scanner (*input);
        if (! scanner.open())
            return scan;
        const int index = scanner.audioStreamIndex();
        if (index < 0)
            return scan;
        auto* context = scanner.context();
        // An MP4 states the length itself; reading a video's every byte at each open would only confirm it.
        if (scanner.containerName() == "MP4" && context->streams[index]->duration > 0)
            return scan;
        for (unsigned int i = 0; i < context->nb_streams; ++i)
            context->streams[i]->discard = (int) i == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        const int rate = context->streams[index]->codecpar->sample_rate;
        while (av_read_frame (context, packet.get()) >= 0)
        {
            const int64_t start = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if (packet->stream_index == index && start != AV_NOPTS_VALUE && packet->duration > 0
                && (packet->flags & AV_PKT_FLAG_DISCARD) == 0)
            {
                const int64_t end = start + packet->duration;
                if (scan.endTimestamp == AV_NOPTS_VALUE || end >= scan.endTimestamp)
                {
                    scan.endTimestamp = end;
                    scan.endTrimSamples = 0;
                    size_t bytes = 0;
                    if (const auto* skip = av_packet_get_side_data (packet.get(), AV_PKT_DATA_SKIP_SAMPLES, &bytes);
                        skip != nullptr && bytes >= 8 && rate > 0)
                        scan.endTrimSamples = AV_RL32 (skip + 4);
                }
            }
            av_packet_unref (packet.get());
        }
        return scan;
    }

    // (Re)opens the demuxer and the decoder at the stream's start.
    bool openAtStart()
    {
        closeDecoder();
        pending.clear();
        pendingStart = 0;
        finished = false;
        drained = false;
        anchorNextFrame = false;
        if (! input->setPosition (origin))
            return false;
        demuxer = std::make_unique<FfmpegDemuxer> (*input);
        if (! demuxer->open())
            return false;
        streamIndex = demuxer->audioStreamIndex();
        if (streamIndex < 0)
            return false;
        auto* context = demuxer->context();
        for (unsigned int i = 0; i < context->nb_streams; ++i)
            context->streams[i]->discard = (int) i == streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

        const auto* parameters = audioStream()->codecpar;
        const AVCodec* codec = avcodec_find_decoder (parameters->codec_id);
        if (codec == nullptr || parameters->sample_rate <= 0)
            return false;
        decoder.reset (avcodec_alloc_context3 (codec));
        if (decoder == nullptr || avcodec_parameters_to_context (decoder.get(), parameters) < 0)
            return false;
        decoder->pkt_timebase = audioStream()->time_base;
        decoder->thread_count = 1;
        if (avcodec_open2 (decoder.get(), codec, nullptr) < 0)
            return false;

        const int rate = decoder->sample_rate > 0 ? decoder->sample_rate : parameters->sample_rate;
        const int channels = decoder->ch_layout.nb_channels > 0 ? decoder->ch_layout.nb_channels : parameters->ch_layout.nb_channels;
        if (channels <= 0)
            return false;
        if (sampleRate == 0.0)
        {
            sampleRate = rate;
            numChannels = (unsigned int) std::min (channels, 2);
        }
        return (double) rate == sampleRate;
    }

    // Output is the first frame's channel layout mixed to mono or stereo, float, interleaved.
    bool convert (const AVFrame& decoded)
    {
        if (decoded.sample_rate != (int) sampleRate)
            return false; // a reader has one rate: a stream that changes it ends there
        if (resampler == nullptr || av_channel_layout_compare (&decoded.ch_layout, &resamplerInput) != 0
            || decoded.format != resamplerFormat)
        {
            AVChannelLayout out {};
            av_channel_layout_default (&out, (int) numChannels);
            AVChannelLayout in {};
            if (decoded.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
                av_channel_layout_default (&in, decoded.ch_layout.nb_channels);
            else if (av_channel_layout_copy (&in, &decoded.ch_layout) < 0)
                return false;
            SwrContext* context = nullptr;
            const bool made = swr_alloc_set_opts2 (&context, &out, AV_SAMPLE_FMT_FLT, decoded.sample_rate, &in,
                                                   (AVSampleFormat) decoded.format, decoded.sample_rate, 0, nullptr)
                                  >= 0
                              && swr_init (context) >= 0;
            resampler.reset (context);
            av_channel_layout_uninit (&resamplerInput);
            av_channel_layout_copy (&resamplerInput, &decoded.ch_layout);
            av_channel_layout_uninit (&in);
            resamplerFormat = decoded.format;
            if (! made)
            {
                resampler.reset();
                return false;
            }
        }
        pending.resize ((size_t) decoded.nb_samples * numChannels);
        auto* out = reinterpret_cast<uint8_t*> (pending.data());
        const int converted = swr_convert (resampler.get(), &out, decoded.nb_samples,
                                           const_cast<const uint8_t**> (decoded.extended_data), decoded.nb_samples);
        if (converted < 0)
            return false;
        pending.resize ((size_t) converted * numChannels);
        return true;
    }

    // Decodes the next frame into `pending`; false at the stream's end. Its
    // position follows the previous frame's, or after a seek comes from its timestamp.
    bool decodeNextFrame()
    {
        const juce::int64 next = pendingStart + pendingFrames();
        for (;;)
        {
            const int received = avcodec_receive_frame (decoder.get(), frame.get());
            if (received == 0)
            {
                const auto timestamp = frame->best_effort_timestamp;
                juce::int64 position = next;
                if (anchorNextFrame)
                {
                    if (timestamp == AV_NOPTS_VALUE)
                        return false;
                    position = snapToGrid (toSamples (timestamp) - firstSample);
                }
                const bool ok = frame->nb_samples > 0 ? convert (*frame) : true;
                av_frame_unref (frame.get());
                if (! ok)
                    return false;
                if (pending.empty())
                    continue;
                anchorNextFrame = false;
                pendingStart = position;
                pendingTimestamp = timestamp;
                return true;
            }
            if (received != AVERROR (EAGAIN))
                return false; // AVERROR_EOF once drained, or a decoder that cannot go on
            if (drained)
                return false;

            const int read = av_read_frame (demuxer->context(), packet.get());
            if (read < 0)
            {
                drained = true;
                avcodec_send_packet (decoder.get(), nullptr);
                continue;
            }
            if (packet->stream_index == streamIndex)
                avcodec_send_packet (decoder.get(), packet.get()); // a damaged packet is skipped
            av_packet_unref (packet.get());
        }
    }

    // For a stream whose packets do not say where it ends: the samples a decode from the start gives.
    juce::int64 countDecodedSamples()
    {
        juce::int64 end = pendingStart + pendingFrames();
        while (decodeNextFrame())
            end = pendingStart + pendingFrames();
        return end;
    }

    // Decodes until the pending frame holds `position`; false at the stream's end.
    bool decodeForwardTo (juce::int64 position)
    {
        while (pendingStart + pendingFrames() <= position)
            if (! decodeNextFrame())
            {
                finished = true;
                return false;
            }
        return true;
    }

    // Positions the decoder so that the next frames decoded lead to `position`:
    // it starts before it, by the codec's pre-roll and a frame's overlap, so the
    // samples there come out as a read from the start gives them.
    bool seekTo (juce::int64 position)
    {
        if (timestampsUnreliable)
            return (position >= pendingStart || (openAtStart() && decodeNextFrame())) && decodeForwardTo (position);
        const auto* parameters = audioStream()->codecpar;
        const juce::int64 margin = std::max<juce::int64> (parameters->seek_preroll, 0) + 2 * std::max (grid, 1024)
                                   + (juce::int64) (sampleRate / 20.0);
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            const juce::int64 target = position - (margin << attempt);
            if (target <= 0)
                break;
            const int64_t timestamp = av_rescale_q (target + firstSample, AVRational { 1, (int) sampleRate },
                                                    audioStream()->time_base);
            if (av_seek_frame (demuxer->context(), streamIndex, timestamp, AVSEEK_FLAG_BACKWARD) < 0)
                break;
            avcodec_flush_buffers (decoder.get());
            pending.clear();
            finished = false;
            drained = false;
            anchorNextFrame = true;
            if (! decodeNextFrame())
                break;
            // Containers index only some places (WebM: one cue a cluster), so the
            // landing may lie seconds before the position.
            if (pendingStart <= position)
                return decodeForwardTo (position);
        }
        // From the start: always right, and quick for what lies near it.
        return openAtStart() && decodeNextFrame() && decodeForwardTo (position);
    }

    const juce::int64 origin;
    std::unique_ptr<FfmpegDemuxer> demuxer;
    std::unique_ptr<AVCodecContext, CodecCloser> decoder;
    std::unique_ptr<SwrContext, ResamplerCloser> resampler;
    AVChannelLayout resamplerInput {};
    int resamplerFormat = -1;
    std::unique_ptr<AVPacket, PacketCloser> packet;
    std::unique_ptr<AVFrame, FrameCloser> frame;
    int streamIndex = -1;

    juce::int64 firstSample = 0; // the timeline's position of sample 0, in samples
    int grid = 0;
    juce::int64 gridOrigin = 0;
    bool coarseTimestamps = false;
    bool timestampsUnreliable = false;

    std::vector<float> pending; // the last decoded frame, interleaved
    juce::int64 pendingStart = 0;
    int64_t pendingTimestamp = AV_NOPTS_VALUE; // of the pending frame, in the stream's time base
    bool anchorNextFrame = false;
    bool drained = false;
    bool finished = false;
};
} // namespace

FfmpegAudioFormat::FfmpegAudioFormat()
    : juce::AudioFormat ("FFmpeg file",
                         juce::StringArray { ".m4a", ".m4b", ".aac", ".opus", ".oga", ".wma", ".mp4", ".m4v", ".mov",
                                             ".mkv", ".mka", ".webm" })
{
}

FfmpegAudioFormat::~FfmpegAudioFormat() = default;

juce::Array<int> FfmpegAudioFormat::getPossibleSampleRates()
{
    return { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 88200, 96000 };
}

juce::Array<int> FfmpegAudioFormat::getPossibleBitDepths()
{
    return { 32 };
}

juce::AudioFormatReader* FfmpegAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    return openLibraryReader<FfmpegReader> (sourceStream, deleteStreamIfOpeningFails);
}

} // namespace cvt::tunewright
