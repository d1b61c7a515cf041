// The header check of the containers FFmpeg reads: libavformat opens the file
// (only the containers FfmpegDemuxer allows) and says what its audio stream
// is. Its demuxers bound their own reads; this turns what they find into facts
// and sentences.
#include "audio/AudioHeaderWalk.h"
#include "audio/AudioLoadMessages.h"
#include "audio/FfmpegDemuxer.h"

namespace cvt::tunewright::headerwalk
{
namespace
{
// The most samples one byte of a compressed stream can stand for: an Opus packet
// of 120 ms at 48 kHz costs at least two bytes with its framing.
constexpr int64_t mostFramesPerByte = 2880;
} // namespace

juce::String checkFfmpeg (Walk& walk, AudioHeaderFacts& facts, const juce::String& format)
{
    facts.container = AudioContainer::ffmpeg;
    facts.formatName = format;
    const auto& name = walk.name;
    if (! walk.stream.setPosition (0))
        return loadMessages::unreadableToTheEnd (name);

    FfmpegDemuxer demuxer (walk.stream);
    if (! demuxer.open())
        return demuxer.hitReadError() ? loadMessages::unreadableToTheEnd (name)
                                      : loadMessages::undecodable (name, format);
    const int index = demuxer.audioStreamIndex();
    if (index < 0)
        return loadMessages::noAudioStream (name, format);

    const auto* parameters = demuxer.context()->streams[index]->codecpar;
    if (avcodec_find_decoder (parameters->codec_id) == nullptr)
        return loadMessages::undecodable (name, format + " (" + avcodec_get_name (parameters->codec_id) + ")");
    facts.sampleRate = (double) parameters->sample_rate;
    // The reader mixes more channels down to stereo.
    facts.numChannels = std::min (parameters->ch_layout.nb_channels, 2);
    facts.maxFrames = walk.size * mostFramesPerByte;
    return {};
}

} // namespace cvt::tunewright::headerwalk
