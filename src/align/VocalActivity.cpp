/*
 * Measures the RMS level of each 10 ms frame of 16 kHz audio in dB, then marks a frame voiced when
 * its level is above a reference minus rangeDb. The reference is either given or taken as the
 * interpolated 90th percentile of the levels above -80 dB. silentFraction then reports how much of
 * a time range is unvoiced.
 */
#include "align/VocalActivity.h"

#include "align/ActivityFrames.h"

#include <algorithm>
#include <cmath>

namespace cvt::tunewright::align
{
namespace
{
    constexpr size_t kSamplesPerFrame = 160;  // 10 ms at 16 kHz
    constexpr float kQuietestCountedDb = -80.0f;

    // The level of the loud parts of the vocal: the 90th percentile of the
    // levels above -80 dB (0 dB when there are none, so digital silence is
    // never voiced).
    double automaticReference (const std::vector<float>& levelsDb)
    {
        std::vector<float> counted;
        counted.reserve (levelsDb.size());
        for (const float level : levelsDb)
            if (level > kQuietestCountedDb)
                counted.push_back (level);

        if (counted.empty())
            return 0.0;

        std::sort (counted.begin(), counted.end());
        // Linear interpolation between ranks: 5 counted levels give position 3.6, i.e. 0.4 ×
        // counted[3] + 0.6 × counted[4]; a single level is its own reference.
        const double position = 0.9 * static_cast<double> (counted.size() - 1);
        const auto below = static_cast<size_t> (std::floor (position));
        const auto above = std::min (below + 1, counted.size() - 1);
        const double fraction = position - static_cast<double> (below);
        return static_cast<double> (counted[below]) * (1.0 - fraction) + static_cast<double> (counted[above]) * fraction;
    }
} // namespace

VocalActivity VocalActivity::fromSamples16k (const float* samples, size_t numSamples, double rangeDb)
{
    std::vector<float> levels;
    if (samples != nullptr)
    {
        // A trailing partial frame is dropped; null samples give no frames and an empty activity.
        const size_t frames = numSamples / kSamplesPerFrame;
        levels.reserve (frames);
        for (size_t f = 0; f < frames; ++f)
        {
            const float* frame = samples + f * kSamplesPerFrame;
            double sumOfSquares = 0.0;
            for (size_t i = 0; i < kSamplesPerFrame; ++i)
                sumOfSquares += static_cast<double> (frame[i]) * static_cast<double> (frame[i]);
            const double meanSquare = sumOfSquares / static_cast<double> (kSamplesPerFrame);
            // The two small offsets keep log10 finite: an all-zero frame comes out near -120 dB,
            // below the -80 dB counting floor.
            levels.push_back (static_cast<float> (20.0 * std::log10 (std::sqrt (meanSquare + 1.0e-12) + 1.0e-9)));
        }
    }
    // -1000 is below -900, so the reference is derived from these levels.
    return fromDb (std::move (levels), -1000.0, rangeDb);
}

VocalActivity VocalActivity::fromDb (std::vector<float> levelsDb, double referenceDb, double rangeDb)
{
    VocalActivity activity;
    activity.referenceDb = referenceDb < -900.0 ? automaticReference (levelsDb) : referenceDb;
    activity.levelsDb = std::move (levelsDb);

    const double threshold = activity.referenceDb - rangeDb;
    activity.voiced.reserve (activity.levelsDb.size());
    for (const float level : activity.levelsDb)
        activity.voiced.push_back (static_cast<double> (level) > threshold ? 1 : 0);
    return activity;
}

double VocalActivity::silentFraction (double startSec, double endSec) const
{
    const auto range = activityFrameRange (startSec, endSec, numFrames());
    // An empty or inverted range counts as fully silent.
    if (range.second <= range.first)
        return 1.0;

    int voicedFrames = 0;
    for (int f = range.first; f < range.second; ++f)
        voicedFrames += voiced[static_cast<size_t> (f)] != 0 ? 1 : 0;
    return 1.0 - static_cast<double> (voicedFrames) / static_cast<double> (range.second - range.first);
}

} // namespace cvt::tunewright::align
