#include "audio/AudioEncoder.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace cvt::tunewright
{
namespace
{
class JuceAudioEncoder final : public AudioEncoder
{
public:
    explicit JuceAudioEncoder (std::unique_ptr<juce::AudioFormatWriter> w) : writer (std::move (w)) {}

    bool write (const float* left, const float* right, int frames) override
    {
        const float* channels[2] = { left, right };
        return writer != nullptr && writer->writeFromFloatArrays (channels, 2, frames);
    }

    bool finish() override
    {
        if (writer == nullptr)
            return false;
        // The writer completes the header and closes the stream when deleted
        // (JUCE's FLAC writer has no flush of its own).
        writer.reset();
        return true;
    }

private:
    std::unique_ptr<juce::AudioFormatWriter> writer;
};

int bitsOf (ExportFormat format)
{
    switch (format)
    {
        case ExportFormat::wav16:
            return 16;
        case ExportFormat::wavFloat:
            return 32;
        default:
            return 24;
    }
}
} // namespace

std::unique_ptr<AudioEncoder> createAudioEncoder (ExportFormat format, const juce::File& file, double sampleRate,
                                                  juce::String& error)
{
    if (format == ExportFormat::mp3 || format == ExportFormat::opus)
        return createFfmpegAudioEncoder (format, file, sampleRate, error);

    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
    {
        error = "Cannot write " + file.getFullPathName() + ".";
        return nullptr;
    }
    std::unique_ptr<juce::AudioFormat> audioFormat;
    if (format == ExportFormat::flac)
        audioFormat = std::make_unique<juce::FlacAudioFormat>();
    else
        audioFormat = std::make_unique<juce::WavAudioFormat>();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        audioFormat->createWriterFor (stream.get(), sampleRate, 2, bitsOf (format), {}, 0));
    if (writer == nullptr)
    {
        error = exportFormatName (format).toUpperCase() + " cannot hold audio at "
                + juce::String (sampleRate, 0) + " Hz.";
        return nullptr;
    }
    stream.release();
    return std::make_unique<JuceAudioEncoder> (std::move (writer));
}

} // namespace cvt::tunewright
