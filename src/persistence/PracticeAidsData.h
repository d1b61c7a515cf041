// What a session keeps of the practice aids: the named loops of the song, the
// loop trainer's plan and whether it is on, and the count-in. Optional in the
// session file; older sessions have none of them and load with these defaults.
#pragma once

#include "audio/CountIn.h"
#include "audio/LoopTrainer.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace cvt::tunewright
{

struct NamedLoop
{
    juce::String name;
    int64_t startSample = 0; // song samples, start < end
    int64_t endSample = 0;
};

struct PracticeAidsData
{
    static constexpr size_t maxNamedLoops = 256;

    std::vector<NamedLoop> namedLoops;
    LoopTrainerPlan trainerPlan;
    bool trainerEnabled = false;
    CountInSettings countIn;
};

} // namespace cvt::tunewright
