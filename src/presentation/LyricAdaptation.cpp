// adaptLines; see LyricAdaptation.h.
#include "presentation/LyricAdaptation.h"

#include <cmath>

namespace cvt::tunewright::lyrics
{
namespace
{
bool isSpace (juce::juce_wchar c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

TimingState timingStateOf (const LyricLine& line, const LyricWord& word) noexcept
{
    if (line.provenance == Provenance::Auto && ! word.score.has_value() && ! word.timingEdited)
        return TimingState::Uncertain;
    if (line.reviewState == ReviewState::NeedsReview && ! word.timingEdited)
        return TimingState::Uncertain;
    return TimingState::Confident;
}

void addTimedWords (const LyricLine& line, int32_t phrase, std::vector<Word>& out)
{
    for (const auto& source : line.words)
    {
        Word word;
        word.id = source.id;
        word.text = source.text;
        word.phraseIndex = phrase;
        if (source.startSample && source.endSample && *source.startSample < *source.endSample)
        {
            word.start = source.startSample;
            word.end = source.endSample;
            word.timingState = timingStateOf (line, source);
        }
        out.push_back (std::move (word));
    }
}

// A line timed only as a whole (the common LRC file) has its words spread over
// the line by their length, marked uncertain: left untimed, the views would
// say the lyrics are not timed and light nothing, though the line's time is
// known.
void spreadOverTheLine (const LyricLine& line, std::vector<Word>& out, size_t first)
{
    if (! line.startSample || ! line.endSample || *line.startSample >= *line.endSample || first >= out.size())
        return;
    int64_t total = 0;
    for (size_t i = first; i < out.size(); ++i)
        total += out[i].text.length() + 1;
    const auto start = *line.startSample;
    const auto span = (double) (*line.endSample - start);
    int64_t before = 0;
    for (size_t i = first; i < out.size(); ++i)
    {
        const auto wordStart = start + (int64_t) std::llround (span * (double) before / (double) total);
        before += out[i].text.length() + 1;
        const auto wordEnd = i + 1 == out.size() ? *line.endSample
                                                 : start + (int64_t) std::llround (span * (double) before / (double) total);
        if (wordStart >= wordEnd)
            continue;   // a line too short for all its words leaves this one untimed
        out[i].start = wordStart;
        out[i].end = wordEnd;
        out[i].timingState = TimingState::Uncertain;
    }
}

// Lines without word records are shown word by word all the same.
void addTextTokens (const LyricLine& line, int32_t phrase, std::vector<Word>& out)
{
    const auto first = out.size();
    auto p = line.text.getCharPointer();
    int token = 0;
    while (! p.isEmpty())
    {
        while (! p.isEmpty() && isSpace (*p))
            ++p;
        if (p.isEmpty())
            break;
        const auto begin = p;
        while (! p.isEmpty() && ! isSpace (*p))
            ++p;
        Word word;
        word.id = line.id + "-w" + juce::String (token++);
        word.text = juce::String (begin, p);
        word.phraseIndex = phrase;
        out.push_back (std::move (word));
    }
    spreadOverTheLine (line, out, first);
}
} // namespace

bool isTimed (const Word& word) noexcept
{
    return word.start && word.end && *word.start < *word.end && word.timingState != TimingState::Untimed;
}

AdaptedLyrics adaptLines (const std::vector<LyricLine>& lines)
{
    AdaptedLyrics result;
    int32_t phrase = 0;
    for (const auto& line : lines)
    {
        if (line.isInstrumental)
        {
            if (line.startSample && line.endSample && *line.startSample < *line.endSample)
                result.validatedGaps.push_back ({ *line.startSample, *line.endSample });
            continue;
        }
        if (line.words.empty())
            addTextTokens (line, phrase, result.words);
        else
            addTimedWords (line, phrase, result.words);
        result.phrases.push_back ({ line.id, line.startSample, line.endSample });
        ++phrase;
    }
    return result;
}

} // namespace cvt::tunewright::lyrics
