// Seconds to 10 ms activity frames, shared by the vocal activity measure and
// the checks built on it so that both cut time the same way.
#pragma once

#include "align/VocalActivity.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace cvt::tunewright::align
{

// The frame holding this time. Times are whole multiples of 10 ms more often
// than not (20 ms emission frames, 0.1 s paddings), and 0.3 / 0.01 comes out
// as 29.999...; the small allowance keeps such a time in its own frame.
inline int activityFrameAt (double seconds) noexcept
{
    const double frame = std::floor (seconds / kActivityFrameSec + 1.0e-6);
    return frame < -1.0e9 ? -1000000000 : (frame > 1.0e9 ? 1000000000 : static_cast<int> (frame));
}

// Frames [first, end) of the range [startSec, endSec), clipped to [0, numFrames).
inline std::pair<int, int> activityFrameRange (double startSec, double endSec, int numFrames) noexcept
{
    const int first = std::max (0, activityFrameAt (startSec));
    const int end = std::min (numFrames, activityFrameAt (endSec));
    return { first, end };
}

} // namespace cvt::tunewright::align
