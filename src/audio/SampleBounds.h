// The one rule for how loud a sample may be once decoded, and for what reaches
// the device: damaged files decode to huge finite values (a float WAV full of
// 1e38, MP3 frames at 5e8) that would otherwise pass through the stretcher and
// the gain to the speakers. Used where pages are filled (AudioStreamState),
// where records are made from memory (AudioFileLoader) and at the engine's
// last stage (PracticeEngineAudio).
#pragma once

#include <algorithm>
#include <cmath>

namespace cvt::tunewright
{

// +12 dBFS: float masters may go past full scale, but nothing real goes this far.
inline constexpr float maxSampleMagnitude = 4.0f;

// Non-finite values become silence, finite ones are held to +-maxSampleMagnitude.
// Real-time safe.
inline float boundedSample (float value) noexcept
{
    return std::isfinite (value) ? std::clamp (value, -maxSampleMagnitude, maxSampleMagnitude) : 0.0f;
}

} // namespace cvt::tunewright
