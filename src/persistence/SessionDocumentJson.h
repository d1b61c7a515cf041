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

// object must be a JSON object; the character ranges of the line are repaired
// or sanitised as part of reading.
LyricLine lineFromSessionJson (const juce::DynamicObject& object);
ChordSegment chordFromSessionJson (const juce::DynamicObject& object);

// Every object element of value, if it is an array, read as a line; other
// elements are skipped.
std::vector<LyricLine> linesFromSessionJson (const juce::var& value);

} // namespace cvt::tunewright::persistence
