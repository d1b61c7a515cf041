// What the processor remembers about a song that a loaded session names but
// that could not be opened, so that the user can point at it again and the
// session's transport comes back. Set when a session is applied, checked by relinking.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace cvt::tunewright
{

struct PendingRelinkState
{
    bool active = false;
    int64_t playheadSample = 0;
    int64_t loopStartSample = 0;
    int64_t loopEndSample = 0;
    bool loopEnabled = false;
    juce::String contentHash;
    int64_t numSamples = 0;      // 0 = unknown
    double sampleRate = 0.0;     // 0 = unknown
    int numChannels = 0;         // 0 = unknown
    juce::String originalFileName;
};

} // namespace cvt::tunewright
