// Where an imported stem file goes among the 16 slots, judged by its name
// (vocals, drums, bass, guitar, keys, other).
// Used by the processor's stem import.
#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace cvt::tunewright
{

// `name`: the file name without extension. Returns a slot 0 ... 15, or -1 when
// every slot is taken.
int suggestStemSlotForFileName (const juce::String& name, const std::array<bool, 16>& taken);

} // namespace cvt::tunewright
