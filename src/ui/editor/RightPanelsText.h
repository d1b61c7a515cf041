// The texts the side panels show, as free functions so that the rules (speed
// read-out, lyric offset, analysis status) can be checked without building the
// panels. Used by RightPanels only.
#pragma once

#include "document/AnalysisState.h"

#include <juce_core/juce_core.h>

namespace cvt::tunewright::RightPanelsText
{

// round(speed x 100) followed by "%": 1.0 -> "100%".
juce::String speedReadout (double speed);

// "Sync: +150ms", "Sync: -50ms", "Sync: 0ms".
juce::String lyricOffset (int offsetMs);

// The lyric analysis status line: the state's label, the percentage while
// processing, a hint to fetch the speech model when nothing is running, no
// model is there and automatic lyrics are on, and a pointer to where the
// failure reason is shown after a failure that carries one.
juce::String analysisStatus (const AnalysisProgress& progress, bool modelAvailable, bool autoLyricsOn);

} // namespace cvt::tunewright::RightPanelsText
