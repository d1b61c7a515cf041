// Reads one stereo frame of what plays at a song position: the song itself, or
// the sum of the audible stems, each mapped onto the song's time axis (own rate,
// own offset) and scaled by its gain. Two read lanes keep separate tap caches so
// that the loop crossfade can read two places at once. Audio thread: the
// SourceRenderer's frame-by-frame path; allocation- and lock-free.
#pragma once

#include "audio/CubicTapReader.h"
#include "audio/StemSet.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace cvt::tunewright
{

// The sources of one block, gathered by the engine from its audio-side state.
struct MixSources
{
    struct Stem
    {
        FrameSource audio;
        float gain = 1.0f;
        double ratio = 1.0;       // stem samples per song sample
        double offset = 0.0;      // song samples
        int64_t length = 0;       // stem samples
        int slot = 0;             // where it sits in the engine's mix
    };

    FrameSource song;
    bool stemsMode = false;
    int stemCount = 0;                        // audible stems, in stems mode
    std::array<Stem, stemSlotCount> stems {};
};

class MixReader
{
public:
    static constexpr int laneCount = 2;

    void invalidate() noexcept
    {
        for (auto& lane : caches)
            for (auto& cache : lane)
                cache.invalidate();
    }

    // False (with silence) when any frame needed is not cached yet. With
    // `stemPeaks` (indexed by slot), each stem's largest magnitude is kept there.
    bool read (const MixSources& sources, double songPosition, int lane, float& left, float& right,
               float* stemPeaks = nullptr) noexcept
    {
        auto& cache = caches[(size_t) lane];
        if (! sources.stemsMode)
            return readInterpolatedStereo (sources.song, songPosition, cache[0], left, right);

        float sumLeft = 0.0f, sumRight = 0.0f;
        for (int k = 0; k < sources.stemCount; ++k)
        {
            const auto& stem = sources.stems[(size_t) k];
            const double at = stem.ratio * (songPosition - stem.offset);
            if (at < 0.0 || at >= (double) stem.length)
                continue;
            float l = 0.0f, r = 0.0f;
            if (! readInterpolatedStereo (stem.audio, at, cache[(size_t) k], l, r))
            {
                left = right = 0.0f;
                return false;
            }
            sumLeft += stem.gain * l;
            sumRight += stem.gain * r;
            if (stemPeaks != nullptr)
            {
                float& peak = stemPeaks[stem.slot];
                peak = std::max ({ peak, std::abs (stem.gain * l), std::abs (stem.gain * r) });
            }
        }
        left = sumLeft;
        right = sumRight;
        return true;
    }

private:
    std::array<std::array<TapCache, stemSlotCount>, laneCount> caches {};
};

} // namespace cvt::tunewright
