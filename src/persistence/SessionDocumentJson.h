// The song document's records in the session file: line, word and chord
// objects, written with their enumerations as text and read back tolerantly,
// with the rules for word character ranges (code points, or byte offsets in
// files without a range unit). Used by the session writer and reader.
#pragma once

#include "document/SongDocumentState.h"

#include <juce_core/juce_core.h>

namespace cvt::tunewright::persistence
{

juce::var lineToSessionJson (const LyricLine& line);
juce::var chordToSessionJson (const ChordSegment& chord);

// Finding words in their line's text costs up to the line's length times the
// words' lengths; a damaged file could ask for hours of it. One session's
// reading spends at most this much (a hundred thousand realistic lines fit).
inline constexpr int64_t wordRangeRepairBudget = 200'000'000;

// object must be a JSON object; the character ranges of the line are repaired
// (while repairBudget lasts; it is reduced by what the repair may cost) or
// sanitised as part of reading.
LyricLine lineFromSessionJson (const juce::DynamicObject& object, int64_t& repairBudget);
ChordSegment chordFromSessionJson (const juce::DynamicObject& object);

// Every object element of value, if it is an array, read as a line; other
// elements are skipped.
std::vector<LyricLine> linesFromSessionJson (const juce::var& value, int64_t& repairBudget);

} // namespace cvt::tunewright::persistence
