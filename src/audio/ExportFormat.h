// The file formats the practised audio exports to: WAV (16-bit, 24-bit or
// 32-bit float), FLAC, MP3 and Opus, with their names on the command line,
// their file extensions and the sample rates each can hold.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace cvt::tunewright
{

enum class ExportFormat
{
    wav16,
    wav24,
    wavFloat,
    flac,
    mp3,
    opus
};

// "wav16", "wav24", "wavf", "flac", "mp3", "opus" (any case).
std::optional<ExportFormat> exportFormatNamed (const juce::String& name);
juce::String exportFormatName (ExportFormat format);

// From a file name's extension: .wav is 32-bit float (what a render always
// wrote), .flac, .mp3, .opus and .ogg as their names say.
std::optional<ExportFormat> exportFormatForFile (const juce::File& file);

// ".wav", ".flac", ".mp3", ".opus".
juce::String exportFileExtension (ExportFormat format);

// The rate a file of `format` is written at for audio at `wantedRate`: Opus is
// always 48 kHz; MP3 keeps 32, 44.1 and 48 kHz and takes 48 or 44.1 kHz for
// the others (whichever divides the wanted rate, else 44.1); WAV and FLAC keep
// the wanted rate.
double exportSampleRate (ExportFormat format, double wantedRate);

} // namespace cvt::tunewright
