// Sample-position arithmetic that cannot overflow: rounding a product to a
// sample index and adding offsets. Positions come from files and user input,
// so any value may be huge; the document's rescaling and the lyric file
// readers and writers use these instead of plain casts and additions.
#pragma once

#include <cstdint>

namespace cvt::tunewright
{

// Rounds halves away from zero; values beyond the int64 range become its
// largest or smallest value, and NaN becomes 0.
int64_t roundToSampleIndex (double value) noexcept;

// round (seconds × sampleRate), saturating.
int64_t secondsToSamples (double seconds, double sampleRate) noexcept;

int64_t saturatingAdd (int64_t a, int64_t b) noexcept;
int64_t saturatingSubtract (int64_t a, int64_t b) noexcept;

// A sample rate a caller passes: anything not finite and positive means 44100.
double usableSampleRate (double sampleRate) noexcept;

} // namespace cvt::tunewright
