// The LRC reader; see LrcReader.h.
//
// The "[offset:" tag follows the LRC convention that players and editors use:
// a positive value makes the lyrics appear sooner, so it is subtracted from
// every time tag.
#include "lyricio/LrcReader.h"

#include "document/SampleMath.h"
#include "document/Utf8CodePoints.h"
#include "document/WordCharRanges.h"
#include "lyricio/LyricTextLines.h"
#include "lyricio/LyricTimestamps.h"

#include <algorithm>
#include <cmath>

namespace cvt::tunewright
{

namespace
{
struct RawLrcEntry
{
    int64_t position = 0;
    std::string_view text;
    int64_t wordShift = 0;  // added to the line's word tags (the offset, and the repeat distance)
};

// The times of the tags that open a line, and where its text begins. Any tag
// that is not a time (an artist tag, a broken stamp) voids the whole line.
struct LineTags
{
    std::vector<double> seconds;
    size_t textStart = 0;
};

LineTags readLineTags (std::string_view line)
{
    LineTags tags;
    size_t pos = 0;
    while (pos < line.size() && line[pos] == '[')
    {
        const auto close = line.find (']', pos + 1);
        if (close == std::string_view::npos)
            break;
        const auto time = parseLrcTime (line.substr (pos + 1, close - pos - 1));
        if (! time)
            return {};
        tags.seconds.push_back (*time);
        pos = close + 1;
    }
    tags.textStart = pos;
    return tags;
}

// The first word tag's time, used to tell which line tag the word tags of a
// repeated line were written for.
std::optional<double> firstWordTagTime (std::string_view text)
{
    const auto open = text.find ('<');
    if (open == std::string_view::npos)
        return std::nullopt;
    const auto close = text.find ('>', open + 1);
    if (close == std::string_view::npos)
        return std::nullopt;
    return parseLrcTime (text.substr (open + 1, close - open - 1));
}

size_t referenceTagIndex (const std::vector<double>& seconds, std::string_view text)
{
    const auto wordTime = seconds.size() > 1 ? firstWordTagTime (text) : std::nullopt;
    if (! wordTime)
        return 0;
    size_t best = 0;
    for (size_t k = 1; k < seconds.size(); ++k)
        if (std::abs (seconds[k] - *wordTime) < std::abs (seconds[best] - *wordTime))
            best = k;
    return best;
}

// Word tags: "<mm:ss.xx>word <mm:ss.xx>word <mm:ss.xx>". Returns false when the
// text holds no timed word; otherwise the line becomes word-timed with the
// words' texts joined by single spaces.
bool readWordTags (LyricLine& line, std::string_view text, int64_t wordShift, double sampleRate)
{
    std::vector<LyricWord> words;
    std::string rebuilt;

    size_t open = text.find ('<');
    while (open != std::string_view::npos)
    {
        const auto close = text.find ('>', open + 1);
        if (close == std::string_view::npos)
            break;
        const auto time = parseLrcTime (text.substr (open + 1, close - open - 1));
        if (! time)
            break;
        const int64_t at = saturatingAdd (wordShift, secondsToSamples (*time, sampleRate));
        if (! words.empty() && ! words.back().endSample)
            words.back().endSample = at;

        const auto next = text.find ('<', close + 1);
        const auto wordText = trimAscii (text.substr (close + 1, next == std::string_view::npos ? std::string_view::npos : next - close - 1));
        if (! wordText.empty())
        {
            LyricWord word;
            word.text = stringFromValidUtf8 (wordText);
            word.startSample = at;
            words.push_back (std::move (word));
            if (! rebuilt.empty())
                rebuilt.push_back (' ');
            rebuilt.append (wordText);
        }
        open = next;
    }

    if (words.empty())
        return false;
    line.text = stringFromValidUtf8 (rebuilt);
    line.words = std::move (words);
    line.timingLevel = TimingLevel::Word;
    populateAndValidateWordCharRanges (line);
    return true;
}
// Most word-timed files leave the last word of a line open ("<00:09.00>oh"
// with no tag behind it). Open, it would count as untimed: never lit, and the
// pause after it read as one of unknown timing. It ends with its line instead,
// but after at most 4 seconds, so that a long break before the next line still
// shows as one. A line without an end (the last) keeps its last word open.
void closeLastWordWithTheLine (LyricLine& line, double sampleRate)
{
    auto& last = line.words.back();
    if (last.endSample || ! last.startSample || ! line.endSample || *line.endSample <= *last.startSample)
        return;
    const int64_t longest = secondsToSamples (4.0, sampleRate);
    last.endSample = std::min (*line.endSample, saturatingAdd (*last.startSample, longest));
}

} // namespace

LrcReadResult readLrc (std::string_view prepared, double sampleRate)
{
    LrcReadResult result;
    std::vector<RawLrcEntry> entries;
    int64_t offsetMs = 0;
    constexpr int64_t maxOffsetMs = static_cast<int64_t> (maxLyricSeconds * 1000.0);

    for (auto rawLine : splitLyricLines (prepared))
    {
        const auto line = trimAscii (rawLine);
        if (line.empty())
            continue;

        if (startsWithIgnoringCase (line, "[offset:") && line.back() == ']')
        {
            offsetMs = std::clamp (parseLeadingInteger (line.substr (8, line.size() - 9)), -maxOffsetMs, maxOffsetMs);
            continue;
        }

        const auto tags = readLineTags (line);
        if (tags.seconds.empty())
            continue;

        const auto text = trimAscii (line.substr (tags.textStart));
        const int64_t shift = saturatingSubtract (0, secondsToSamples (static_cast<double> (offsetMs) / 1000.0, sampleRate));
        result.offsetSamples = shift;

        // Word tags of a line sung several times are written for one of its
        // line tags; the other repeats move them by their distance from it.
        const auto reference = secondsToSamples (tags.seconds[referenceTagIndex (tags.seconds, text)], sampleRate);
        for (double seconds : tags.seconds)
        {
            const int64_t tagSamples = secondsToSamples (seconds, sampleRate);
            entries.push_back ({ std::max<int64_t> (0, saturatingAdd (shift, tagSamples)), text,
                                 saturatingAdd (shift, saturatingSubtract (tagSamples, reference)) });
        }
    }

    std::stable_sort (entries.begin(), entries.end(),
                      [] (const RawLrcEntry& a, const RawLrcEntry& b) { return a.position < b.position; });

    result.lines.reserve (entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& entry = entries[i];
        LyricLine line;
        line.startSample = entry.position;
        if (i + 1 < entries.size())
            line.endSample = entries[i + 1].position;
        line.text = stringFromValidUtf8 (entry.text);
        line.timingLevel = TimingLevel::Line;
        line.provenance = Provenance::Imported;
        line.isInstrumental = entry.text.empty();
        if (entry.text.find ('<') != std::string_view::npos && readWordTags (line, entry.text, entry.wordShift, sampleRate))
            closeLastWordWithTheLine (line, sampleRate);
        result.lines.push_back (std::move (line));
    }
    return result;
}

} // namespace cvt::tunewright
