// The SRT and WebVTT reader; see SubtitleReader.h.
#include "lyricio/SubtitleReader.h"

#include "document/SampleMath.h"
#include "document/Utf8CodePoints.h"
#include "lyricio/LyricTextLines.h"
#include "lyricio/LyricTimestamps.h"
#include "lyricio/SubtitleMarkup.h"

namespace cvt::tunewright
{

namespace
{
constexpr std::string_view arrow = "-->";

bool hasArrow (std::string_view line)
{
    return line.find (arrow) != std::string_view::npos;
}

std::string_view cutAtWhiteSpace (std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == ' ' || text[i] == '\t')
            return text.substr (0, i);
    return text;
}
} // namespace

std::vector<LyricLine> readSubtitleCues (std::string_view prepared, double sampleRate, bool webVtt)
{
    const auto lines = splitLyricLines (prepared);
    std::vector<LyricLine> result;

    size_t i = 0;
    if (webVtt && ! lines.empty() && trimAscii (lines[0]).substr (0, 6) == "WEBVTT")
        i = 1;

    while (i < lines.size())
    {
        auto current = trimAscii (lines[i]);
        if (current.empty())
        {
            ++i;
            continue;
        }
        if (! hasArrow (current))
        {
            // A cue number or identifier stands right above its timing line.
            if (i + 1 < lines.size() && hasArrow (lines[i + 1]))
                current = trimAscii (lines[++i]);
            else
            {
                ++i;
                continue;
            }
        }

        const auto split = current.find (arrow);
        const auto start = parseSrtOrVttTimestamp (trimAscii (current.substr (0, split)));
        const auto end = parseSrtOrVttTimestamp (cutAtWhiteSpace (trimAscii (current.substr (split + arrow.size()))));
        if (! start || ! end)
        {
            ++i;
            continue;
        }

        std::string joined;
        ++i;
        for (; i < lines.size(); ++i)
        {
            const auto textLine = trimAscii (lines[i]);
            if (textLine.empty())
                break;
            if (! joined.empty())
                joined.push_back (' ');
            joined.append (textLine);
        }

        const auto text = cleanSubtitleText (joined, webVtt);
        if (text.empty())
            continue;

        LyricLine line;
        line.text = stringFromValidUtf8 (text);
        line.startSample = secondsToSamples (*start, sampleRate);
        // A cue that ends before it starts keeps its start and text; without
        // an end it stays current until the next line.
        if (*end >= *start)
            line.endSample = secondsToSamples (*end, sampleRate);
        line.timingLevel = TimingLevel::Line;
        line.provenance = Provenance::Imported;
        result.push_back (std::move (line));
    }
    return result;
}

} // namespace cvt::tunewright
