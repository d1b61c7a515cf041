// Renders the source frames that feed the time-stretcher: reads the song or the
// stem mix at the song's rate, steps through it at the device rate, wraps the
// A-B loop with a crossfade into the material just before A, and plays silence
// past the end. Audio thread of the PracticeEngine.
#pragma once

#include "audio/HeardPositionTracker.h"
#include "audio/MixReader.h"

namespace cvt::tunewright
{

struct LoopBounds
{
    bool valid = false;
    int64_t start = 0;
    int64_t end = 0;
};

class SourceRenderer
{
public:
    // The crossfade lasts a quarter of the loop, at most 10 ms of song samples.
    static int64_t crossfadeLength (const LoopBounds& loop, double songRate) noexcept;

    // Writes `frames` frames starting at `position` (song samples), advancing it by
    // `step` per frame. A frame whose pages are not cached yet is silent and does
    // not advance the position, so nothing is skipped. Jumps go to `tracker`.
    void render (const MixSources& sources, const LoopBounds& loop, int64_t songLength, double songRate, double step,
                 double& position, float* left, float* right, int frames, HeardPositionTracker& tracker) noexcept;

private:
    MixReader reader;
};

} // namespace cvt::tunewright
