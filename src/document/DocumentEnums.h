// The enumerations carried by lyric and chord records, and their lower-case
// text forms. The records, the song document, the session file and the
// analysis cache use them; the texts are what the JSON files hold.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace cvt::tunewright
{

enum class TimingLevel : int32_t
{
    Untimed = 0,
    Line = 1,
    Word = 2
};

enum class Provenance : int32_t
{
    Manual = 0,
    Imported = 1,
    Auto = 2
};

enum class ReviewState : int32_t
{
    Unreviewed = 0,
    Confirmed = 1,
    NeedsReview = 2
};

// Whether a document change counts as the user's own edit; only user edits make
// the session hold unsaved work.
enum class DocumentChangeKind : int32_t
{
    UserEdit = 0,
    AnalysisResult = 1
};

juce::String toText (TimingLevel level);
juce::String toText (Provenance provenance);
juce::String toText (ReviewState state);

// Files may hold anything: only the exact lower-case spellings map to a
// non-default value; every other text gives value 0.
TimingLevel timingLevelFromText (const juce::String& text);
Provenance provenanceFromText (const juce::String& text);
ReviewState reviewStateFromText (const juce::String& text);

} // namespace cvt::tunewright
