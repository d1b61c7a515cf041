// The song's tempo, so that a count-in can click at the speed the band plays.
// aubio's beat tracker follows the mono mix; the tempo is read from the
// intervals between the beats it finds that agree with their median, which
// stays put through an intro, a break or a ritardando where aubio's running
// estimate would wander. Like any beat tracker it may hear a fast song in half
// time; a count-in at half the tempo still falls on the beats.
#pragma once

#include "audio/AudioFileData.h"

#include <atomic>
#include <optional>

namespace cvt::tunewright
{

struct TempoEstimate
{
    static constexpr double minBpm = 40.0;
    static constexpr double maxBpm = 250.0;
    static constexpr int minimumBeats = 8;

    double bpm = 0.0;
    int beats = 0; // beats the tracker found
};

// Blocking, for a worker thread; the cancel flag is read between chunks. No
// value for silence, a cancelled run, audio too short to hold minimumBeats, or
// audio without a steady pulse (a drone, free time).
std::optional<TempoEstimate> estimateTempo (const AudioFileData& audio, const std::atomic<bool>& cancel);

} // namespace cvt::tunewright
