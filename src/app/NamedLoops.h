// The named loops of a song, as a list the processor keeps: the default name
// a new loop gets and the checks an edit must pass. Free functions on the
// session's plain records.
#pragma once

#include "persistence/PracticeAidsData.h"

#include <vector>

namespace cvt::tunewright
{

// "Loop 1", "Loop 2" ...: the first number above the count that no loop of the
// list is called.
juce::String nextLoopName (const std::vector<NamedLoop>& loops);

// A name as a loop keeps it: trimmed, on one line, at most 60 characters;
// empty when nothing is left.
juce::String cleanLoopName (const juce::String& name);

bool isValidLoopIndex (const std::vector<NamedLoop>& loops, int index) noexcept;

} // namespace cvt::tunewright
