#include "audio/ExportFormat.h"

#include <array>
#include <cmath>

namespace cvt::tunewright
{
namespace
{
struct FormatName
{
    ExportFormat format;
    const char* name;
    const char* extension;
};

constexpr std::array<FormatName, 6> formatNames { {
    { ExportFormat::wav16, "wav16", ".wav" },
    { ExportFormat::wav24, "wav24", ".wav" },
    { ExportFormat::wavFloat, "wavf", ".wav" },
    { ExportFormat::flac, "flac", ".flac" },
    { ExportFormat::mp3, "mp3", ".mp3" },
    { ExportFormat::opus, "opus", ".opus" },
} };
} // namespace

std::optional<ExportFormat> exportFormatNamed (const juce::String& name)
{
    for (const auto& entry : formatNames)
        if (name.trim().equalsIgnoreCase (entry.name))
            return entry.format;
    return std::nullopt;
}

juce::String exportFormatName (ExportFormat format)
{
    for (const auto& entry : formatNames)
        if (entry.format == format)
            return entry.name;
    return {};
}

std::optional<ExportFormat> exportFormatForFile (const juce::File& file)
{
    const auto extension = file.getFileExtension().toLowerCase();
    if (extension == ".wav")
        return ExportFormat::wavFloat;
    if (extension == ".ogg")
        return ExportFormat::opus;
    for (const auto& entry : formatNames)
        if (extension == entry.extension)
            return entry.format;
    return std::nullopt;
}

juce::String exportFileExtension (ExportFormat format)
{
    for (const auto& entry : formatNames)
        if (entry.format == format)
            return entry.extension;
    return {};
}

double exportSampleRate (ExportFormat format, double wantedRate)
{
    if (format == ExportFormat::opus)
        return 48000.0;
    if (format == ExportFormat::mp3)
    {
        if (wantedRate == 32000.0 || wantedRate == 44100.0 || wantedRate == 48000.0)
            return wantedRate;
        return std::fmod (wantedRate, 48000.0) == 0.0 ? 48000.0 : 44100.0;
    }
    return wantedRate;
}

} // namespace cvt::tunewright
