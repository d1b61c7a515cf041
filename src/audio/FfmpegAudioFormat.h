// The program's decoder for what its native readers do not read: AAC (MP4/M4A
// and ADTS), ALAC, Opus (Ogg and WebM), WMA, and the first audio stream of a
// video (MP4, MOV, MKV, WebM), through Debian's libavformat, libavcodec and
// libswresample. Its readers give float samples at the stream's own rate, mono
// or stereo (more channels are mixed down to stereo), without the encoder's
// delay and, where the container says how long the song is, without its
// padding; a read at any position gives the samples a read from the start would
// (to the decoder's rounding after a seek). Registered by registerProgramFormats
// (audio/AudioFormats.h) after the native readers, which stay exact for WAV,
// AIFF, FLAC, Ogg Vorbis and MP3.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace cvt::tunewright
{

class FfmpegAudioFormat final : public juce::AudioFormat
{
public:
    FfmpegAudioFormat();
    ~FfmpegAudioFormat() override;

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }

    // Null when the stream is none of the containers above, holds no audio stream
    // or its audio cannot be decoded. The stream is deleted by the reader, or here
    // on failure when deleteStreamIfOpeningFails says so.
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;

    // Decoding only.
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override { return nullptr; }
    using juce::AudioFormat::createWriterFor;
};

} // namespace cvt::tunewright
