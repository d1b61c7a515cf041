// ChordSegment: one chord on the song's time axis, as the document, the chord
// recogniser, the session file, the analysis cache and the timeline use it.
#pragma once

#include "document/DocumentEnums.h"

#include <optional>

namespace cvt::tunewright
{

// Chord positions are sample frames at the document's sample rate; unlike
// lyrics they are not shifted by the global lyric offset.
struct ChordSegment
{
    juce::String id;
    juce::String label;
    int64_t startSample = 0;
    int64_t endSample = 0;
    Provenance provenance = Provenance::Manual;
    bool manuallyEdited = false;  // kept when automatic chords are merged in
    ReviewState reviewState = ReviewState::Unreviewed;
    juce::String root;
    juce::String quality;
    juce::String bass;
    std::optional<float> confidence;
};

} // namespace cvt::tunewright
