// The count-in before a loop: clicks at a tempo, played at the output rate
// before playback starts from A, the first one accented. The settings are a
// plain record (sessions keep it); the clicks are free functions the engine's
// audio thread calls per sample, so nothing is prepared or allocated.
#pragma once

#include <cstdint>

namespace cvt::tunewright
{

struct CountInSettings
{
    static constexpr double minBpm = 30.0;
    static constexpr double maxBpm = 300.0;
    static constexpr int maxClicks = 16;

    bool enabled = false;
    double bpm = 120.0; // the chosen tempo
    int clicks = 4;     // one bar of 4/4
    // Click at the song's tempo as it plays (scaled by the speed) when the
    // song's tempo is known; at the chosen tempo otherwise.
    bool atSongTempo = true;

    bool operator== (const CountInSettings&) const = default;
};

// Tempo and number of clicks held to what the count-in plays; a tempo that is
// not a number is the default.
CountInSettings inRange (const CountInSettings& settings) noexcept;

// The tempo the count-in clicks at: the song's tempo (0 when unknown) at the
// playing speed when the settings ask for it and it is known, else the chosen
// one; held to the count-in's range.
double countInTempo (const CountInSettings& settings, double songTempoBpm, double speed) noexcept;

// The output frame, from the start of the count-in, at which beat `beat`
// falls (beat `clicks` is where the song starts).
int64_t countInBeatFrame (int beat, double bpm, double outputRate) noexcept;

// One sample of a click `frameInClick` frames after its start: a short sine
// burst with a fast decay, higher and louder when accented; 0 once it is over.
float countInClickSample (int64_t frameInClick, double outputRate, bool accented) noexcept;

} // namespace cvt::tunewright
