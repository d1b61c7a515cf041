// Format choice and dispatch to the readers and writers; see LyricFormats.h.
#include "lyricio/LyricFormats.h"

#include "document/SampleMath.h"
#include "lyricio/LrcReader.h"
#include "lyricio/LyricTextLines.h"
#include "lyricio/LyricWriters.h"
#include "lyricio/PlainTextReader.h"
#include "lyricio/SubtitleReader.h"

namespace cvt::tunewright::LyricFormats
{

namespace
{
std::optional<LyricFileFormat> formatOfExtension (const juce::String& extension)
{
    const auto lower = extension.toLowerCase();
    if (lower == ".lrc") return LyricFileFormat::Lrc;
    if (lower == ".srt") return LyricFileFormat::Srt;
    if (lower == ".vtt") return LyricFileFormat::Vtt;
    if (lower == ".txt") return LyricFileFormat::PlainText;
    return std::nullopt;
}

LyricFileFormat formatOfContent (std::string_view text)
{
    if (text.substr (0, 6) == "WEBVTT")
        return LyricFileFormat::Vtt;
    if (text.find ("-->") != std::string_view::npos)
        return LyricFileFormat::Srt;
    if (text.find ('[') != std::string_view::npos && text.find (']') != std::string_view::npos
        && text.find (':') != std::string_view::npos)
        return LyricFileFormat::Lrc;
    return LyricFileFormat::PlainText;
}

void readAs (LyricImportResult& result, std::string_view prepared, double sampleRate, LyricFileFormat format)
{
    result.format = format;
    result.offsetSamples = 0;
    switch (format)
    {
        case LyricFileFormat::Lrc:
        {
            auto lrc = readLrc (prepared, sampleRate);
            result.lines = std::move (lrc.lines);
            result.offsetSamples = lrc.offsetSamples;
            return;
        }
        case LyricFileFormat::Srt:
        case LyricFileFormat::Vtt:
            result.lines = readSubtitleCues (prepared, sampleRate, format == LyricFileFormat::Vtt);
            return;
        case LyricFileFormat::PlainText:
        case LyricFileFormat::Detect:
            result.format = LyricFileFormat::PlainText;
            result.lines = readPlainTextLines (prepared);
            return;
    }
}
} // namespace

LyricFileFormat detectFormat (std::string_view preparedText, const juce::String& extension)
{
    if (const auto byExtension = formatOfExtension (extension))
        return *byExtension;
    return formatOfContent (preparedText);
}

LyricImportResult importFromText (const juce::String& text, double sampleRate, LyricFileFormat format,
                                  const juce::String& extension)
{
    const double rate = usableSampleRate (sampleRate);
    const auto prepared = prepareLyricText (text);

    LyricImportResult result;
    result.success = true;
    const bool guessedFromContent = format == LyricFileFormat::Detect && ! formatOfExtension (extension);
    readAs (result, prepared, rate, format == LyricFileFormat::Detect ? detectFormat (prepared, extension) : format);

    // Content detection only guesses: lyrics with a section label and a colon
    // look like LRC, and then hold no timed line. Such text is read as the
    // plain lyrics it is.
    if (guessedFromContent && result.lines.empty() && result.format != LyricFileFormat::PlainText)
        readAs (result, prepared, rate, LyricFileFormat::PlainText);
    return result;
}

juce::String exportToText (const std::vector<LyricLine>& lines, double sampleRate, LyricFileFormat format,
                           int64_t offsetSamples)
{
    const double rate = usableSampleRate (sampleRate);
    switch (format)
    {
        case LyricFileFormat::PlainText: return writePlainText (lines);
        case LyricFileFormat::Lrc: return writeLrc (lines, rate, offsetSamples);
        case LyricFileFormat::Srt: return writeSrt (lines, rate, offsetSamples);
        case LyricFileFormat::Vtt: return writeVtt (lines, rate, offsetSamples);
        case LyricFileFormat::Detect: break;
    }
    return {};
}

} // namespace cvt::tunewright::LyricFormats
