// The small rules of the lyrics view, as free functions so that they can be
// checked without building components: the start-time column, font size and
// row height, the lyric offset read-out and nudge step, which lines a loop
// range covers (for re-aligning A-B), the file chooser settings, and keeping a
// restored lyric window on its display. Used by LyricWindowContent and
// LyricWindow.
#pragma once

#include "document/SongDocumentState.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace cvt::tunewright::LyricWindowRules
{

constexpr float minimumFontSize = 12.0f;
constexpr float maximumFontSize = 36.0f;
constexpr float defaultFontSize = 18.0f;
constexpr float fontSizeStep = 2.0f;

// "--:--" for a line without a start; otherwise the minutes and seconds at
// which the line is due (start + offset), never negative, with a 0.1 ms bias so
// that a start a hair before a full second reads as that second.
juce::String lineStartText (const LyricLine& line, int64_t offsetSamples, double sampleRate);

float clampFontSize (float size) noexcept;
// max(30, round(size x 2.1)) for the clamped size: 38 at 18, 30 at 12.
int rowHeightForFontSize (float size) noexcept;

// "Offset: 150 ms": the state's global lyric offset in whole milliseconds.
juce::String offsetLabelText (const SongDocumentState& state);

// round(rate x 0.05): one nudge of the "-50ms" / "+50ms" buttons, in samples.
int64_t fiftyMillisecondsInSamples (double sampleRate) noexcept;

// Ids of the timed lines whose span [offset + start, offset + (end or start)]
// overlaps the playback range [rangeStart, rangeEnd] (touching counts), in
// document order. Untimed lines are never included.
juce::StringArray lineIdsOverlapping (const SongDocumentState& state, int64_t rangeStart, int64_t rangeEnd);

// How the import and export choosers are opened.
struct ChooserSettings
{
    juce::String title;
    juce::File initialLocation;
    juce::String patterns;
    int flags = 0;
};
ChooserSettings importChooserSettings();
ChooserSettings exportChooserSettings();

// A restored window shrunk to fit the display's user area and moved inside it.
// An empty display area leaves the window as it is.
juce::Rectangle<int> keepOnDisplay (juce::Rectangle<int> window, juce::Rectangle<int> displayArea) noexcept;

} // namespace cvt::tunewright::LyricWindowRules
