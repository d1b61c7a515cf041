// The lyric format writers; see LyricWriters.h. The text is built as bytes and
// turned into a string once, so long files are written in linear time.
#include "lyricio/LyricWriters.h"

#include "document/SampleMath.h"
#include "document/Utf8CodePoints.h"
#include "lyricio/LyricTimestamps.h"
#include "lyricio/SubtitleMarkup.h"

#include <algorithm>

namespace cvt::tunewright
{

namespace
{
// A line break inside a line's text would end the line (or the cue) early in
// every format; it is written as a space.
void appendSingleLine (std::string& out, const juce::String& text)
{
    for (char c : utf8Bytes (text))
        out.push_back (c == '\r' || c == '\n' ? ' ' : c);
}

std::string singleLine (const juce::String& text)
{
    std::string out;
    appendSingleLine (out, text);
    return out;
}

double secondsAt (int64_t position, int64_t offsetSamples, double sampleRate)
{
    return std::max (0.0, static_cast<double> (saturatingAdd (position, offsetSamples)) / sampleRate);
}

struct CueTimes
{
    double start;
    double end;
};

CueTimes cueTimes (const LyricLine& line, double sampleRate, int64_t offsetSamples)
{
    const double start = secondsAt (*line.startSample, offsetSamples, sampleRate);
    const double end = line.endSample ? secondsAt (*line.endSample, offsetSamples, sampleRate) : start + 3.0;
    return { start, end };
}

// Appends "<stamp>" or "[stamp]"; built piece by piece, which also keeps
// GCC 12's overlap warning about string concatenation quiet.
void appendLrcTag (std::string& out, char open, double seconds, char close)
{
    out.push_back (open);
    out += formatLrcStamp (seconds);
    out.push_back (close);
}

// Each word gets its start tag; an end tag follows a word whose end is not
// the next word's start, so word ends survive a round trip.
void appendLrcWords (std::string& out, const std::vector<LyricWord>& words, double sampleRate, int64_t offsetSamples)
{
    for (size_t k = 0; k < words.size(); ++k)
    {
        const auto& word = words[k];
        if (word.startSample)
            appendLrcTag (out, '<', secondsAt (*word.startSample, offsetSamples, sampleRate), '>');
        appendSingleLine (out, word.text);
        out += " ";
        const bool nextStartsAtEnd = k + 1 < words.size() && words[k + 1].startSample && words[k + 1].startSample == word.endSample;
        if (word.endSample && ! nextStartsAtEnd)
            appendLrcTag (out, '<', secondsAt (*word.endSample, offsetSamples, sampleRate), '>');
    }
}
} // namespace

juce::String writePlainText (const std::vector<LyricLine>& lines)
{
    std::string out;
    for (const auto& line : lines)
    {
        appendSingleLine (out, line.text);
        out += "\n";
    }
    return stringFromValidUtf8 (out);
}

juce::String writeLrc (const std::vector<LyricLine>& lines, double sampleRate, int64_t offsetSamples)
{
    std::string out;
    for (const auto& line : lines)
    {
        if (! line.startSample)
            continue;
        appendLrcTag (out, '[', secondsAt (*line.startSample, offsetSamples, sampleRate), ']');
        if (line.timingLevel == TimingLevel::Word && ! line.words.empty())
        {
            appendLrcWords (out, line.words, sampleRate, offsetSamples);
        }
        else
        {
            // A text that begins with "[" would read as one more tag.
            if (line.text.startsWithChar ('['))
                out += " ";
            appendSingleLine (out, line.text);
        }
        out += "\n";
    }
    return stringFromValidUtf8 (out);
}

juce::String writeSrt (const std::vector<LyricLine>& lines, double sampleRate, int64_t offsetSamples)
{
    std::string out;
    int cue = 0;
    for (const auto& line : lines)
    {
        if (! line.startSample)
            continue;
        const auto times = cueTimes (line, sampleRate, offsetSamples);
        out += std::to_string (++cue);
        out += "\n";
        out += formatSubtitleStamp (times.start, ',');
        out += " --> ";
        out += formatSubtitleStamp (times.end, ',');
        out += "\n";
        appendSingleLine (out, line.text);
        out += "\n\n";
    }
    return stringFromValidUtf8 (out);
}

juce::String writeVtt (const std::vector<LyricLine>& lines, double sampleRate, int64_t offsetSamples)
{
    std::string out ("WEBVTT\n\n");
    for (const auto& line : lines)
    {
        if (! line.startSample)
            continue;
        const auto times = cueTimes (line, sampleRate, offsetSamples);
        out += formatSubtitleStamp (times.start, '.');
        out += " --> ";
        out += formatSubtitleStamp (times.end, '.');
        out += "\n";
        out += escapeWebVttText (singleLine (line.text));
        out += "\n\n";
    }
    return stringFromValidUtf8 (out);
}

} // namespace cvt::tunewright
