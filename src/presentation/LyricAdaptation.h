// The lyric views' flat picture of the document's lines: every word in document
// order with its timing and how much it can be trusted, one phrase per sung line,
// and the stretches that instrumental lines mark as free of singing. Built by
// adaptLines from the document's LyricLine records whenever the lyric views
// rebuild (LyricRibbon); LyricTimeline answers position queries on the result.
#pragma once

#include "document/LyricLine.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace cvt::tunewright::lyrics
{

enum class TimingState : int32_t
{
    Confident = 0,
    Uncertain = 1,  // an automatic timing nobody has confirmed
    Untimed = 2
};

struct Word
{
    juce::String id;  // the LyricWord id, or "<line id>-w<k>" for a token of a line without words
    juce::String text;
    std::optional<int64_t> start;
    std::optional<int64_t> end;
    TimingState timingState = TimingState::Untimed;
    int32_t phraseIndex = 0;
};

// One sung (non-instrumental) line.
struct Phrase
{
    juce::String id;
    std::optional<int64_t> start;
    std::optional<int64_t> end;
};

// A time range known to hold no singing.
struct ValidatedGap
{
    int64_t start = 0;
    int64_t end = 0;
};

struct AdaptedLyrics
{
    std::vector<Word> words;
    std::vector<Phrase> phrases;
    std::vector<ValidatedGap> validatedGaps;
};

// A word can be placed on the time axis: both ends, a positive length, and a
// timing state other than untimed.
bool isTimed (const Word& word) noexcept;

// Lines in document order to words, phrases and validated gaps. Positions stay
// in document time (without the global lyric offset).
AdaptedLyrics adaptLines (const std::vector<LyricLine>& lines);

} // namespace cvt::tunewright::lyrics
