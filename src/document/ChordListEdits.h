// Algorithms on chord lists that SongDocument's chord edits use: sorting by
// start and merging automatic chords around the user's own.
#pragma once

#include "document/ChordSegment.h"

#include <functional>
#include <vector>

namespace cvt::tunewright
{

// By startSample ascending; chords with equal starts keep their order.
void sortChordsByStart (std::vector<ChordSegment>& chords);

// True when the two spans share time; touching chords do not overlap.
bool chordsOverlap (const ChordSegment& a, const ChordSegment& b) noexcept;

// The user's chords (manuallyEdited) in their order, then each automatic chord
// that overlaps none already taken; accepted chords without an id get one
// from makeId.
std::vector<ChordSegment> mergeAutomaticChords (const std::vector<ChordSegment>& current,
                                                const std::vector<ChordSegment>& automatic,
                                                const std::function<juce::String()>& makeId);

} // namespace cvt::tunewright
