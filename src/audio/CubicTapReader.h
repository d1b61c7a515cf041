// Reads an audio record at a fractional frame position with Catmull-Rom cubic
// interpolation, keeping the four taps of the last read so that consecutive
// reads (the usual case: positions advance by about one frame) cost one new
// frame instead of four. Used by the practice engine's mix reader on the audio
// thread; allocation- and lock-free.
#pragma once

#include "audio/AudioFileData.h"

#include <cmath>
#include <limits>

namespace cvt::tunewright
{

// Where frames come from: a record in memory is read straight from its
// vectors (the hot path of a 16-stem mix), a streamed one through its page cache
// or from a window of it copied out beforehand (`window`).
struct FrameSource
{
    const AudioFileData* record = nullptr;
    const float* memoryLeft = nullptr;   // frame `base` of the record, or null
    const float* memoryRight = nullptr;
    int64_t base = 0;
    int64_t frames = 0;

    static FrameSource of (const AudioFileData& data) noexcept
    {
        FrameSource source;
        source.record = &data;
        source.frames = data.numSamples;
        if (! data.isFileRecord() && (int64_t) data.left.size() >= data.numSamples && (int64_t) data.right.size() >= data.numSamples)
        {
            source.memoryLeft = data.left.data();
            source.memoryRight = data.right.data();
        }
        return source;
    }

    // Frames [first, first + count) of `record`, already copied to left and right;
    // reads outside that run are the caller's mistake.
    static FrameSource window (const AudioFileData& data, int64_t first, const float* left, const float* right) noexcept
    {
        FrameSource source;
        source.record = &data;
        source.frames = data.numSamples;
        source.memoryLeft = left;
        source.memoryRight = right;
        source.base = first;
        return source;
    }

    // As AudioFileData::readSampleLockFree: silence outside the file, false for a
    // page not cached yet.
    bool read (int64_t frame, float& left, float& right) const noexcept
    {
        if (memoryLeft == nullptr)
            return record->readSampleLockFree (frame, left, right);
        if (frame < 0 || frame >= frames)
        {
            left = right = 0.0f;
            return true;
        }
        left = memoryLeft[frame - base];
        right = memoryRight[frame - base];
        return true;
    }
};

struct TapCache
{
    static constexpr int64_t none = std::numeric_limits<int64_t>::min();

    int64_t first = none;  // frame index of tap 0 (the frame before the read position)
    float left[4] {};
    float right[4] {};

    void invalidate() noexcept { first = none; }
};

// False, with 0, 0, when a frame the read needs is not cached yet (streamed
// records); frames outside the file read as silence and succeed.
inline bool readInterpolatedStereo (const FrameSource& record, double position, TapCache& cache, float& outLeft,
                                    float& outRight) noexcept
{
    const double floored = std::floor (position);
    const auto i = (int64_t) floored;
    const auto t = (float) (position - floored);

    if (t == 0.0f)
    {
        // On a frame the cubic is that frame; the neighbours are not needed.
        if (cache.first == i - 1)
        {
            outLeft = cache.left[1];
            outRight = cache.right[1];
            return true;
        }
        if (record.read (i, outLeft, outRight))
            return true;
        outLeft = outRight = 0.0f;
        return false;
    }

    const int64_t first = i - 1;
    if (cache.first != first)
    {
        const int64_t shift = cache.first == TapCache::none ? 4 : first - cache.first;
        int keep = 0;
        if (shift > 0 && shift < 4)
        {
            keep = 4 - (int) shift;
            for (int k = 0; k < keep; ++k)
            {
                cache.left[k] = cache.left[k + shift];
                cache.right[k] = cache.right[k + shift];
            }
        }
        for (int k = keep; k < 4; ++k)
        {
            if (! record.read (first + k, cache.left[k], cache.right[k]))
            {
                cache.invalidate();
                outLeft = outRight = 0.0f;
                return false;
            }
        }
        cache.first = first;
    }

    const auto cubic = [t] (const float* y)
    {
        const float c1 = 0.5f * (y[2] - y[0]);
        const float c2 = y[0] - 2.5f * y[1] + 2.0f * y[2] - 0.5f * y[3];
        const float c3 = 0.5f * (y[3] - y[0]) + 1.5f * (y[1] - y[2]);
        return y[1] + t * (c1 + t * (c2 + t * c3));
    };
    outLeft = cubic (cache.left);
    outRight = cubic (cache.right);
    return true;
}

} // namespace cvt::tunewright
