// The sequence half of chord recognition: the Viterbi smoother that picks one
// state per frame from the score rows, and the cutting of that state sequence
// into chord segments on the song's time axis. ChromaChordRecogniser runs it
// after the chroma pass; its tests call it with hand-made rows.
#pragma once

#include "analysis/ChromaChordScoring.h"
#include "document/ChordSegment.h"

#include <cstdint>
#include <vector>

namespace cvt::tunewright::chords
{

// Charged once for every change of state between neighbouring frames. Leaving
// a chord for one frame and coming back costs twice this, more than any two
// cosine scores differ, so single odd frames never break a run.
inline constexpr double switchPenalty = 0.85;

// One state per row: the path with the largest sum of row scores minus the
// switching penalties. Ties go to the lower state index, both when choosing a
// predecessor and when choosing the final state. Empty rows give no states.
std::vector<int> decodeChordStates (const std::vector<ChordScoreRow>& rows);

// Runs of equal states as segments: frame t stands for [t x hop, (t+1) x hop),
// cut at `length`. Ids "auto_chord_1", "auto_chord_2", ... count the segments
// emitted; "Unknown" segments need review.
std::vector<ChordSegment> buildChordSegments (const std::vector<int>& frameStates, int64_t hop, int64_t length);

} // namespace cvt::tunewright::chords
