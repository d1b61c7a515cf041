// The program's set of audio formats and its reader factory; see audio/AudioFormats.h.
#include "audio/AudioFormats.h"

#include "audio/FfmpegAudioFormat.h"
#include "audio/Float64PcmReader.h"
#include "audio/Mpg123AudioFormat.h"
#include "audio/RegularFileCheck.h"

namespace cvt::tunewright
{

// Registration order matters: JUCE's AudioFormatManager tries its formats in the order they were
// added when it opens a stream, so the FFmpeg reader comes last, after every dedicated reader. The
// true on WAV makes it the manager's default format.
void registerProgramFormats (juce::AudioFormatManager& formats)
{
    // As AudioFormatManager::registerBasicFormats, minus its MP3 format, which
    // JUCE_USE_MP3AUDIOFORMAT keeps compiled in.
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
   #if JUCE_USE_FLAC
    formats.registerFormat (new juce::FlacAudioFormat(), false);
   #endif
   #if JUCE_USE_OGGVORBIS
    formats.registerFormat (new juce::OggVorbisAudioFormat(), false);
   #endif
    // Stands in for the MP3 format that registerBasicFormats would add.
    formats.registerFormat (new Mpg123AudioFormat(), false);
    formats.registerFormat (new FfmpegAudioFormat(), false);
}

std::unique_ptr<juce::AudioFormatReader> createCheckedReader (std::unique_ptr<juce::InputStream> stream,
                                                              const AudioHeaderFacts& facts)
{
    if (stream == nullptr)
        return nullptr;
    // The decoder sees only bytes 0 to readableBytes, so damage in chunks after that limit cannot
    // reach it. The subregion takes ownership of the released stream, and JUCE's SubregionStream
    // seeks to its own start when constructed.
    auto* bounded = new juce::SubregionStream (stream.release(), 0, facts.readableBytes, true);
    // Tested before the container switch, so 64-bit float PCM goes to Float64PcmReader whatever
    // its container.
    if (facts.needsFloat64Reader())
        return createFloat64PcmReader (bounded, facts);

    std::unique_ptr<juce::AudioFormat> format;
    // The container comes from the header bytes. Unknown, and FLAC or Ogg when their JUCE support
    // is compiled out, fall to default and leave format null.
    switch (facts.container)
    {
        case AudioContainer::wav:
        case AudioContainer::rf64: format = std::make_unique<juce::WavAudioFormat>(); break;
        case AudioContainer::aiff:
        case AudioContainer::aifc: format = std::make_unique<juce::AiffAudioFormat>(); break;
       #if JUCE_USE_FLAC
        case AudioContainer::flac: format = std::make_unique<juce::FlacAudioFormat>(); break;
       #endif
       #if JUCE_USE_OGGVORBIS
        case AudioContainer::ogg: format = std::make_unique<juce::OggVorbisAudioFormat>(); break;
       #endif
        case AudioContainer::mp3: format = std::make_unique<Mpg123AudioFormat>(); break;
        case AudioContainer::ffmpeg: format = std::make_unique<FfmpegAudioFormat>(); break;
        default: break;
    }
    if (format == nullptr)
    {
        // No reader took the subregion, and deleting it also closes the original stream it owns.
        delete bounded;
        return nullptr;
    }
    // With true, JUCE deletes the stream itself when the reader refuses it, so a null result leaks
    // nothing.
    return std::unique_ptr<juce::AudioFormatReader> (format->createReaderFor (bounded, true));
}

std::unique_ptr<juce::AudioFormatReader> openCheckedReader (const juce::File& file)
{
    if (regularFileProblem (file).isNotEmpty())
        return nullptr;
    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (! stream->openedOk())
        return nullptr;
    const auto check = checkAudioHeader (*stream, file.getFileName());
    if (! check.ok())
        return nullptr;
    // checkAudioHeader leaves the stream at an unspecified position; the subregion in
    // createCheckedReader reads from offset 0 again.
    return createCheckedReader (std::move (stream), check.facts);
}

} // namespace cvt::tunewright
