#include "app/StemSlotSuggestion.h"

namespace cvt::tunewright
{
namespace
{
struct SlotWords
{
    int slot;
    std::initializer_list<const char*> words;
};

// Tested in this order; the first group with a hit decides ("bass_guitar" is bass).
const SlotWords slotWordTable[] = {
    { 0, { "vocal", "vox", "voice", "lead_v", "sing", "choir" } },
    { 1, { "drum", "perc", "kick", "snare", "cymbal", "beat" } },
    { 2, { "bass" } },
    { 3, { "guitar", "gtr", "acoust", "electr" } },
    { 4, { "key", "piano", "synth", "organ", "rhodes", "clav", "epiano", "pad" } },
    { 5, { "other", "backing", "inst", "string", "horn", "brass", "fx" } },
};
} // namespace

int suggestStemSlotForFileName (const juce::String& name, const std::array<bool, 16>& taken)
{
    std::string lowered = name.toStdString();
    for (auto& c : lowered)
        if (c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');

    for (const auto& group : slotWordTable)
    {
        bool hit = false;
        for (const char* word : group.words)
            hit = hit || lowered.find (word) != std::string::npos;
        if (hit)
        {
            if (! taken[(size_t) group.slot])
                return group.slot;
            break;
        }
    }

    for (int slot = 0; slot < 16; ++slot)
        if (! taken[(size_t) slot])
            return slot;
    return -1;
}

} // namespace cvt::tunewright
