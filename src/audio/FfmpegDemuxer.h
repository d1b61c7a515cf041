// One libavformat demuxer reading a juce::InputStream through a custom
// AVIOContext, limited to the containers the program hands to FFmpeg (MP4/M4A/
// MOV, Matroska/WebM, Ogg, ASF/WMA, ADTS AAC): FFmpeg's other probes take a text
// file for a "tty" stream or a picture for a video. Shared by the header check
// (audio/AudioHeaderCheckFfmpeg.cpp) and the reader (audio/FfmpegAudioFormat.cpp).
#pragma once

#include <juce_core/juce_core.h>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace cvt::tunewright
{

struct AVFormatContextCloser
{
    void operator() (AVFormatContext* context) const noexcept { avformat_close_input (&context); }
};

class FfmpegDemuxer
{
public:
    // Reads `stream` from where it stands now, as if that were the start of a file.
    explicit FfmpegDemuxer (juce::InputStream& stream);
    ~FfmpegDemuxer();

    FfmpegDemuxer (const FfmpegDemuxer&) = delete;
    FfmpegDemuxer& operator= (const FfmpegDemuxer&) = delete;

    // Opens the container and reads its streams' parameters; false when it is
    // none of the allowed containers or too damaged to say what it holds.
    bool open();

    AVFormatContext* context() const noexcept { return format.get(); }

    // The index of the audio stream the program plays (the first, or the one the
    // container marks as default), -1 when there is none.
    int audioStreamIndex() const;

    // The container's name for sentences: "MP4", "Matroska", "Ogg", "WMA", "AAC".
    juce::String containerName() const;

    // Whether the stream ended on a read error rather than at its end.
    bool hitReadError() const noexcept { return readError; }

private:
    static int readPacket (void* self, uint8_t* buffer, int size);
    static int64_t seek (void* self, int64_t offset, int whence);

    juce::InputStream& input;
    const juce::int64 origin;
    AVIOContext* io = nullptr;
    std::unique_ptr<AVFormatContext, AVFormatContextCloser> format;
    bool readError = false;
};

} // namespace cvt::tunewright
