#include "audio/SourceRenderer.h"

#include <algorithm>
#include <cmath>

namespace cvt::tunewright
{

int64_t SourceRenderer::crossfadeLength (const LoopBounds& loop, double songRate) noexcept
{
    return std::min ((loop.end - loop.start) / 4, (int64_t) std::floor (songRate * 0.01));
}

void SourceRenderer::render (const MixSources& sources, const LoopBounds& loop, int64_t songLength, double songRate,
                             double step, double& position, float* left, float* right, int frames,
                             HeardPositionTracker& tracker) noexcept
{
    if (sources.song.record == nullptr || frames <= 0 || songLength <= 0)
    {
        std::fill (left, left + std::max (frames, 0), 0.0f);
        std::fill (right, right + std::max (frames, 0), 0.0f);
        return;
    }

    reader.invalidate();

    if (! loop.valid)
    {
        for (int i = 0; i < frames; ++i)
        {
            left[i] = right[i] = 0.0f;
            // Past the end the position keeps moving through silence, so that what
            // is still inside the stretcher plays out before the transport stops.
            if (position < (double) songLength && ! reader.read (sources, position, 0, left[i], right[i]))
                continue;
            position += step;
        }
        return;
    }

    const int64_t loopLength = loop.end - loop.start;
    const int64_t fade = crossfadeLength (loop, songRate);
    const double fadeStart = (double) (loop.end - fade);
    for (int i = 0; i < frames; ++i)
    {
        if (position >= (double) loop.end)
        {
            const double from = position;
            while (position >= (double) loop.end)
                position -= (double) loopLength;
            tracker.noteJump (i, from, position);
        }
        if (position < (double) loop.start)
        {
            tracker.noteJump (i, position, (double) loop.start);
            position = (double) loop.start;
        }

        float l = 0.0f, r = 0.0f;
        if (! reader.read (sources, position, 0, l, r))
        {
            left[i] = right[i] = 0.0f;
            continue;
        }

        if (fade > 0 && position >= fadeStart)
        {
            // The loop's tail fades into the material that leads into A, so that
            // after the wrap A follows as it does in the song: no jump at the seam.
            const double into = position - fadeStart;
            const auto t = (float) std::clamp (into / (double) fade, 0.0, 1.0);
            float pl = 0.0f, pr = 0.0f;
            if (! reader.read (sources, (double) (loop.start - fade) + into, 1, pl, pr))
            {
                left[i] = right[i] = 0.0f;
                continue;
            }
            l += (pl - l) * t;
            r += (pr - r) * t;
        }

        left[i] = l;
        right[i] = r;
        position += step;
    }
}

} // namespace cvt::tunewright
