// The short status line under the lyric ribbon: what is happening while no word
// is being sung (a countdown to the first or next lyric, an instrumental notice,
// "End of lyrics", or how far lyric analysis has come when nothing is timed).
// Called by LyricRibbon::statusText for every paint.
#pragma once

#include "document/AnalysisState.h"
#include "presentation/LyricTimeline.h"

#include <juce_core/juce_core.h>

namespace cvt::tunewright
{

struct RibbonStatusContext
{
    double sampleRate = 44100.0;
    double speed = 1.0;
    AnalysisState analysisState = AnalysisState::Idle;
    float analysisProgress = -1.0f;
};

// Seconds of listening until the next word, rounded up, at least 1; empty text
// when there is no next word.
juce::String ribbonCountdown (const lyrics::LyricTimeline& timeline, const lyrics::Region& region, int64_t t,
                              const RibbonStatusContext& context);

// t is the lyric-time position the region was found for; empty when there is
// nothing to say (inside a word, in a short pause).
juce::String ribbonStatusText (const lyrics::LyricTimeline& timeline, const lyrics::Region& region, int64_t t,
                               const RibbonStatusContext& context);

} // namespace cvt::tunewright
