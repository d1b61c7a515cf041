// The program's MP3 decoder: a JUCE AudioFormat over Debian's libmpg123, used in
// place of JUCE's own MP3 reader, which counts 1,152 samples in every frame
// (MPEG-2/2.5 files report twice their length and seek wrongly) and keeps the
// encoder delay and padding (sung words land late against lyrics timed in other
// players). Its readers are gapless, scan the file at open so that length and
// seeking are exact, and give float samples at the file's own rate and channel
// count. Registered by registerProgramFormats (audio/AudioFormats.h).
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace cvt::tunewright
{

class Mpg123AudioFormat final : public juce::AudioFormat
{
public:
    Mpg123AudioFormat();
    ~Mpg123AudioFormat() override;

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }

    // Null when the stream holds no MPEG audio libmpg123 can decode, or when it has
    // no samples at all. The stream is deleted by the reader, or here on failure
    // when deleteStreamIfOpeningFails says so.
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;

    // Decoding only.
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override { return nullptr; }
    using juce::AudioFormat::createWriterFor;
};

} // namespace cvt::tunewright
