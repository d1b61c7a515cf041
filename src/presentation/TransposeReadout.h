// How a transpose reads in the window: "Transpose +3 semitones",
// "Transpose -25 cents", "Transpose -12 st +50 ct"; empty when nothing is
// transposed (each view then says so in its own words).
#pragma once

#include <juce_core/juce_core.h>

namespace cvt::tunewright
{

juce::String transposeReadout (int semitones, double cents);

// The same for the engine's heard transpose (semitones with cents as the
// fraction, as it glides): the nearest semitone and the cents left over.
juce::String transposeReadout (double totalSemitones);

} // namespace cvt::tunewright
