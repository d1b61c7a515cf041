// The changes that SongDocument's lyric edits make to single lines: new text,
// new timing, splitting, merging and taking over an aligned line. Each keeps
// the line's flags, level, review state and revision consistent; recording
// history and assigning ids stay with SongDocument.
#pragma once

#include "document/LyricLine.h"

namespace cvt::tunewright
{

// Sets the text as the user typed it; word timing no longer fits the text,
// so words go and the line asks for review.
void changeLineText (LyricLine& line, const juce::String& text);

// Sets or clears the span; a line without a start is untimed, a newly timed
// line is line-timed, a word-timed line keeps its words.
void changeLineTiming (LyricLine& line, std::optional<int64_t> start, std::optional<int64_t> end);

// Cuts the line at byte offset splitByte (a character boundary strictly inside
// the text). The line keeps the head; the returned untimed line holds the tail
// unchanged and carries newId.
LyricLine splitLineAtByte (LyricLine& line, size_t splitByte, const juce::String& newId);

// Appends the second line's text (with one space between non-empty texts) and
// its end to the first.
void mergeLineInto (LyricLine& first, const LyricLine& second);

// Takes the proposed line's timing and words while keeping the line's own
// text; remembers the text as it stood before the first alignment.
void applyAlignedTiming (LyricLine& line, const LyricLine& proposed);

} // namespace cvt::tunewright
