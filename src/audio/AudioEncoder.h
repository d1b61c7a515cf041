// Writes stereo float blocks to an audio file as they come, so an export of
// any length needs the same memory: WAV and FLAC through JUCE's writers, MP3
// (libmp3lame) and Opus in Ogg (libopus) through libavcodec and libavformat.
// Used by the export job on its own thread.
#pragma once

#include "audio/ExportFormat.h"

#include <memory>

namespace cvt::tunewright
{

class AudioEncoder
{
public:
    virtual ~AudioEncoder() = default;
    // False when the file could not take the block (a full disk, for one).
    virtual bool write (const float* left, const float* right, int frames) = 0;
    // Flushes what the encoder holds and closes the file; false on failure.
    virtual bool finish() = 0;
};

// Null with a sentence in `error` when the file cannot be created or the
// encoder refuses the rate. `sampleRate` must come from exportSampleRate.
std::unique_ptr<AudioEncoder> createAudioEncoder (ExportFormat format, const juce::File& file, double sampleRate,
                                                  juce::String& error);

// The libavcodec encoders behind MP3 and Opus (audio/FfmpegAudioEncoder.cpp).
std::unique_ptr<AudioEncoder> createFfmpegAudioEncoder (ExportFormat format, const juce::File& file,
                                                        double sampleRate, juce::String& error);

} // namespace cvt::tunewright
