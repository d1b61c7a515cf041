// Read-only lookups on a document state that the views run on every repaint:
// which line and word are sung at a playback position, and which chord plays
// now and next. Linear scans that allocate nothing but the two chord labels.
#pragma once

#include "document/SongDocumentState.h"

#include <utility>

namespace cvt::tunewright
{

// t is a playback position; lyric positions are compared after removing the
// global lyric offset. −1 when no line (word) is active.
int findActiveLineIndex (const SongDocumentState& state, int64_t t) noexcept;
int findActiveWordIndex (const SongDocumentState& state, size_t lineIndex, int64_t t) noexcept;

// (current label, next label): "N.C." before a chord, "--" where there is none.
// Chords are not shifted by the lyric offset.
std::pair<juce::String, juce::String> getCurrentAndNextChord (const SongDocumentState& state, int64_t t);

} // namespace cvt::tunewright
