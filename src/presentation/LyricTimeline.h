// Where in the lyrics a lyric-time position falls: inside a word (and how far
// into it), in a pause (short, between phrases, instrumental or of unknown
// length), before the first or after the last timed word. build() sorts the
// timed words and classifies the pauses once; regionAt() then answers with a
// binary search, several times per displayed frame (LyricRibbon, ScrollMap).
// Times are lyric time: the play position minus the global lyric offset.
#pragma once

#include "presentation/LyricAdaptation.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace cvt::tunewright::lyrics
{

struct Settings
{
    int64_t longGap = 0;  // a pause at least this long counts as instrumental
};

// longGap = four seconds at the given rate.
Settings defaultSettings (double sampleRate) noexcept;

enum class GapKind : int32_t
{
    ShortPause = 0,      // inside a phrase
    BetweenPhrases = 1,
    Long = 2,            // instrumental
    Unknown = 3          // untimed words lie in between
};

struct Gap
{
    int64_t start = 0;  // the earlier word's end
    int64_t end = 0;    // the later word's start
    GapKind kind = GapKind::Unknown;
    bool validated = false;  // an instrumental line covers the whole pause
    int32_t previousWord = -1;
    int32_t nextWord = -1;
};

enum class RegionKind : int32_t
{
    NoTimedWords = 0,
    BeforeFirst = 1,
    InWord = 2,
    InPause = 3,
    AfterEnd = 4
};

struct Region
{
    RegionKind kind = RegionKind::NoTimedWords;
    int32_t word = -1;          // the current word (InWord)
    int32_t previousWord = -1;  // the timed word before
    int32_t nextWord = -1;      // the first timed word starting after the query time
    double progress = 0.0;      // fraction of the current word elapsed
    GapKind gapKind = GapKind::Unknown;
    bool gapValidated = false;
    int64_t start = 0;
    int64_t end = 0;
};

class LyricTimeline
{
public:
    static constexpr int64_t minusInfinity = std::numeric_limits<int64_t>::min();
    static constexpr int64_t plusInfinity = std::numeric_limits<int64_t>::max();
    // How many earlier-starting words regionAt checks for one still sounding.
    static constexpr int lookBack = 9;

    // Replaces the content; the validated gaps are only consulted here.
    void build (std::vector<Word> words, std::vector<Phrase> phrases, Settings settings,
                const std::vector<ValidatedGap>& validatedGaps);

    Region regionAt (int64_t t) const noexcept;
    // Samples from t to the next word's start; empty when no word follows.
    std::optional<int64_t> ticksUntilNextWord (int64_t t) const noexcept;

    const std::vector<Word>& getWords() const noexcept { return words; }
    const std::vector<Phrase>& getPhrases() const noexcept { return phrases; }
    const std::vector<int32_t>& getOrder() const noexcept { return order; }
    const std::vector<Gap>& getGaps() const noexcept { return gaps; }
    const std::vector<juce::String>& getWarnings() const noexcept { return warnings; }
    const Settings& getSettings() const noexcept { return settings; }
    bool hasUntimedTail() const noexcept { return untimedTail; }

private:
    std::vector<Word> words;
    std::vector<Phrase> phrases;
    std::vector<int32_t> order;  // timed words by start (stable)
    std::vector<Gap> gaps;
    std::vector<juce::String> warnings;
    Settings settings;
    bool untimedTail = false;
};

} // namespace cvt::tunewright::lyrics
