// LyricWord and LyricLine: the plain value records that carry lyrics through
// the document, the lyric file formats, the session file, the analysis cache,
// the aligner and every lyric view. They hold data only; the rules that keep
// them consistent live in SongDocument and WordCharRanges.
#pragma once

#include "document/DocumentEnums.h"

#include <optional>
#include <vector>

namespace cvt::tunewright
{

// Positions are sample frames at the document's sample rate, in document time
// (the global lyric offset is added when shown or exported).
struct LyricWord
{
    juce::String id;
    juce::String text;
    std::optional<int64_t> startSample;
    std::optional<int64_t> endSample;
    std::optional<float> score;  // confidence of an automatic timing, 0..1
    bool textEdited = false;
    bool timingEdited = false;
    // Code point range [charStart, charEnd) of the word inside its line's text;
    // both present or both absent.
    std::optional<uint64_t> charStart;
    std::optional<uint64_t> charEnd;
};

struct LyricLine
{
    juce::String id;
    juce::String text;
    juce::String language;
    juce::String sectionLabel;
    std::optional<int64_t> startSample;
    std::optional<int64_t> endSample;  // none: current until a later line starts
    TimingLevel timingLevel = TimingLevel::Untimed;
    Provenance provenance = Provenance::Manual;
    int64_t revision = 1;  // fresh lines start at 1, not 0
    ReviewState reviewState = ReviewState::Unreviewed;
    bool textEdited = false;
    bool timingEdited = false;
    bool isInstrumental = false;
    std::vector<LyricWord> words;
    juce::String originalText;  // the text before an alignment was first applied
};

} // namespace cvt::tunewright
