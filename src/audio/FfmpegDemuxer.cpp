// libavformat over a juce::InputStream; see audio/FfmpegDemuxer.h.
#include "audio/FfmpegDemuxer.h"

#include <climits>

namespace cvt::tunewright
{
namespace
{
// The demuxers allowed to open a file: libavformat's names, as av_match_list compares them.
constexpr const char* allowedContainers = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,ogg,asf,aac";

constexpr int ioBufferBytes = 32768;

// FFmpeg reports damage on stderr; the program says it in its own sentences.
void silenceFfmpegsLog()
{
    static const bool silenced = [] {
        av_log_set_level (AV_LOG_QUIET);
        return true;
    }();
    (void) silenced;
}
} // namespace

FfmpegDemuxer::FfmpegDemuxer (juce::InputStream& stream) : input (stream), origin (stream.getPosition()) {}

FfmpegDemuxer::~FfmpegDemuxer()
{
    // The format context does not own a custom AVIOContext.
    format.reset();
    if (io != nullptr)
    {
        av_freep (&io->buffer);
        avio_context_free (&io);
    }
}

bool FfmpegDemuxer::open()
{
    silenceFfmpegsLog();
    auto* buffer = static_cast<unsigned char*> (av_malloc (ioBufferBytes));
    if (buffer == nullptr)
        return false;
    io = avio_alloc_context (buffer, ioBufferBytes, 0, this, &FfmpegDemuxer::readPacket, nullptr, &FfmpegDemuxer::seek);
    if (io == nullptr)
    {
        av_free (buffer);
        return false;
    }

    AVFormatContext* context = avformat_alloc_context();
    if (context == nullptr)
        return false;
    context->pb = io;
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary* options = nullptr;
    av_dict_set (&options, "format_whitelist", allowedContainers, 0);
    // A file names no other file: MOV references and playlists stay unread.
    av_dict_set (&options, "enable_drefs", "0", 0);
    const int opened = avformat_open_input (&context, nullptr, nullptr, &options);
    av_dict_free (&options);
    if (opened < 0)
        return false; // avformat_open_input frees the context on failure
    format.reset (context);
    return avformat_find_stream_info (context, nullptr) >= 0;
}

int FfmpegDemuxer::audioStreamIndex() const
{
    if (format == nullptr)
        return -1;
    const int best = av_find_best_stream (format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    return best >= 0 ? best : -1;
}

juce::String FfmpegDemuxer::containerName() const
{
    const juce::String name = format != nullptr && format->iformat != nullptr ? format->iformat->name : "";
    if (name.startsWith ("mov"))
        return "MP4";
    if (name.startsWith ("matroska"))
        return "Matroska";
    if (name == "ogg")
        return "Ogg";
    if (name == "asf")
        return "WMA";
    if (name == "aac")
        return "AAC";
    return name;
}

int FfmpegDemuxer::readPacket (void* self, uint8_t* buffer, int size)
{
    auto& demuxer = *static_cast<FfmpegDemuxer*> (self);
    const int got = demuxer.input.read (buffer, size);
    if (got < 0)
    {
        demuxer.readError = true;
        return AVERROR (EIO);
    }
    return got == 0 ? AVERROR_EOF : got;
}

// Offsets are relative to where the stream stood when the demuxer was made, so a
// container inside a larger stream reads as a file of its own.
int64_t FfmpegDemuxer::seek (void* self, int64_t offset, int whence)
{
    auto& demuxer = *static_cast<FfmpegDemuxer*> (self);
    auto& stream = demuxer.input;
    const juce::int64 total = stream.getTotalLength();
    if ((whence & AVSEEK_SIZE) != 0)
        return total < 0 ? -1 : total - demuxer.origin;

    juce::int64 base = 0;
    switch (whence & ~AVSEEK_FORCE)
    {
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = stream.getPosition() - demuxer.origin; break;
        case SEEK_END:
            if (total < 0)
                return -1;
            base = total - demuxer.origin;
            break;
        default: return -1;
    }
    const juce::int64 target = base + offset;
    if (target < 0 || ! stream.setPosition (demuxer.origin + target))
        return -1;
    return stream.getPosition() - demuxer.origin;
}

} // namespace cvt::tunewright
