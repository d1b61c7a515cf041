// Works out which song position the listener hears from the position the
// practice engine reads next and the time-stretcher's latency. Between a reset
// of the stretcher and the moment its first audio comes out, the heard position
// is where the run started; just after a loop wrap (or another jump while the
// stretcher keeps running) the audio still coming out is from before the jump.
// Audio-thread state of the PracticeEngine.
#pragma once

#include <cstdint>

namespace cvt::tunewright
{

class HeardPositionTracker
{
public:
    // The stretcher was reset with the play position at `position`.
    void restart (double position) noexcept
    {
        runStart = position;
        fed = 0;
        jumpAt = -1;
        jumpOffset = 0.0;
    }

    // The position jumped from `from` to `to` before the input frame `frameInBlock`
    // of the frames about to be fed.
    void noteJump (int frameInBlock, double from, double to) noexcept
    {
        jumpAt = fed + frameInBlock;
        jumpOffset = from - to;
        wraps += from > to ? 1 : 0;
    }

    // Backward jumps (loop wraps) noted since the tracker was made; restart()
    // keeps the count.
    uint64_t wrapCount() const noexcept { return wraps; }

    void advance (int inputFrames) noexcept { fed += inputFrames; }

    // `latency`: input frames between the frame being heard and the next input
    // frame; `step`: song samples per input frame.
    double heard (double position, double latency, double step) const noexcept
    {
        if (latency >= (double) fed)
            return runStart;
        double h = position - latency * step;
        if (jumpAt >= 0 && (double) fed - latency < (double) jumpAt)
            h += jumpOffset;
        return h;
    }

private:
    double runStart = 0.0;
    int64_t fed = 0;
    int64_t jumpAt = -1;
    double jumpOffset = 0.0;
    uint64_t wraps = 0;
};

} // namespace cvt::tunewright
