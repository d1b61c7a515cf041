#include "audio/StemSet.h"

namespace cvt::tunewright
{

bool StemSet::hasAnyStem() const noexcept
{
    for (const auto& stem : stems)
        if (stem.audio != nullptr && stem.audio->numSamples > 0)
            return true;
    return false;
}

juce::String stemSlotDefaultName (int slot)
{
    static const char* const names[stemSlotCount] = { "VOCALS",  "DRUMS",   "BASS",    "GUITAR",  "KEYS",    "OTHER",
                                                      "STEM 7",  "STEM 8",  "STEM 9",  "STEM 10", "STEM 11", "STEM 12",
                                                      "STEM 13", "STEM 14", "STEM 15", "STEM 16" };
    if (slot < 0 || slot >= stemSlotCount)
        return "STEM";
    return names[slot];
}

} // namespace cvt::tunewright
