// Chord list sorting and merging; see ChordListEdits.h.
#include "document/ChordListEdits.h"

#include <algorithm>

namespace cvt::tunewright
{

void sortChordsByStart (std::vector<ChordSegment>& chords)
{
    std::stable_sort (chords.begin(), chords.end(),
                      [] (const ChordSegment& a, const ChordSegment& b) { return a.startSample < b.startSample; });
}

bool chordsOverlap (const ChordSegment& a, const ChordSegment& b) noexcept
{
    return a.startSample < b.endSample && b.startSample < a.endSample;
}

std::vector<ChordSegment> mergeAutomaticChords (const std::vector<ChordSegment>& current,
                                                const std::vector<ChordSegment>& automatic,
                                                const std::function<juce::String()>& makeId)
{
    std::vector<ChordSegment> merged;
    for (const auto& chord : current)
        if (chord.manuallyEdited)
            merged.push_back (chord);

    for (const auto& incoming : automatic)
    {
        const bool overlaps = std::any_of (merged.begin(), merged.end(),
                                           [&] (const ChordSegment& taken) { return chordsOverlap (taken, incoming); });
        if (overlaps)
            continue;
        merged.push_back (incoming);
        if (merged.back().id.isEmpty())
            merged.back().id = makeId();
    }
    return merged;
}

} // namespace cvt::tunewright
