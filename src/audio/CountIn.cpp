#include "audio/CountIn.h"

#include <algorithm>
#include <cmath>

namespace cvt::tunewright
{
namespace
{
constexpr double clickSeconds = 0.03;
constexpr double decaySeconds = 0.006;
constexpr double twoPi = 6.283185307179586;
} // namespace

CountInSettings inRange (const CountInSettings& settings) noexcept
{
    CountInSettings held = settings;
    held.bpm = std::isfinite (settings.bpm) ? std::clamp (settings.bpm, CountInSettings::minBpm, CountInSettings::maxBpm)
                                            : CountInSettings {}.bpm;
    held.clicks = std::clamp (settings.clicks, 1, CountInSettings::maxClicks);
    return held;
}

double countInTempo (const CountInSettings& settings, double songTempoBpm, double speed) noexcept
{
    const double bpm = settings.atSongTempo && songTempoBpm > 0.0 && speed > 0.0 ? songTempoBpm * speed : settings.bpm;
    return inRange ({ settings.enabled, bpm, settings.clicks, settings.atSongTempo }).bpm;
}

int64_t countInBeatFrame (int beat, double bpm, double outputRate) noexcept
{
    return (int64_t) std::llround ((double) beat * 60.0 / bpm * outputRate);
}

float countInClickSample (int64_t frameInClick, double outputRate, bool accented) noexcept
{
    const double t = (double) frameInClick / outputRate;
    if (frameInClick < 0 || t >= clickSeconds)
        return 0.0f;
    // A tenth of a millisecond of attack keeps the onset from clicking on its own.
    const double attack = std::min (1.0, t / 0.0001);
    const double level = (accented ? 0.6 : 0.4) * attack * std::exp (-t / decaySeconds);
    return (float) (level * std::sin (twoPi * (accented ? 1600.0 : 1000.0) * t));
}

} // namespace cvt::tunewright
