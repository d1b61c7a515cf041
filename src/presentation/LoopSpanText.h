// Where a saved loop lies, as its row in the loops card shows it:
// "0:12.3 – 0:25.0" (minutes, seconds and tenths, rounded down so that a
// loop's start never reads later than where it begins).
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace cvt::tunewright
{

juce::String loopTimeText (int64_t sample, double sampleRate);
juce::String loopSpanText (int64_t startSample, int64_t endSample, double sampleRate);

} // namespace cvt::tunewright
