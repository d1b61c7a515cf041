// adaptLines; see LyricAdaptation.h.
#include "presentation/LyricAdaptation.h"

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

// Lines without word records are shown word by word all the same, untimed.
void addTextTokens (const LyricLine& line, int32_t phrase, std::vector<Word>& out)
{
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
