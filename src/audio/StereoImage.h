// How the middle and the side of a stereo signal relate, measured over a
// sliding span: their energies and how they go together. The time-stretcher
// measures its input and its output, and remakes the output's side so that the
// output relates as the input did, keeping the width and the centre of the
// recorded image. Plain arithmetic, real-time safe.
#pragma once

#include <algorithm>
#include <cmath>

namespace cvt::tunewright
{

struct ImageStatistics
{
    double mid = 0.0;   // sum of mid squared
    double side = 0.0;  // sum of side squared
    double cross = 0.0; // sum of mid x side

    void add (float m, float s) noexcept
    {
        mid += (double) m * m;
        side += (double) s * s;
        cross += (double) m * s;
    }

    // Older sums fade by `decay` before the newer ones join.
    void fold (const ImageStatistics& newer, double decay) noexcept
    {
        mid = mid * decay + newer.mid;
        side = side * decay + newer.side;
        cross = cross * decay + newer.cross;
    }

    // The gain and the share of the middle that make side' = gain x side +
    // leak x mid relate to the middle as `wanted`'s side does to its middle:
    // the same energy ratio and the same correlation. Unity and none while
    // either is near silent or degenerate.
    void sideCorrection (const ImageStatistics& wanted, float& gain, float& leak) const noexcept
    {
        gain = 1.0f;
        leak = 0.0f;
        constexpr double quiet = 1.0e-9;
        if (mid < quiet || wanted.mid < quiet)
            return;
        const double sideRatio = wanted.side / wanted.mid;
        const double crossRatio = wanted.cross / wanted.mid;
        const double ownIndependent = side - cross * cross / mid;             // side energy not explained by the middle
        const double wantedIndependent = sideRatio - crossRatio * crossRatio; // the same, per unit of middle energy
        if (ownIndependent <= quiet * mid || wantedIndependent < 0.0)
            return;
        const double g = std::clamp (std::sqrt (wantedIndependent * mid / ownIndependent), 0.5, 2.0);
        gain = (float) g;
        leak = (float) std::clamp (crossRatio - g * cross / mid, -0.5, 0.5);
    }
};

} // namespace cvt::tunewright
