// The time-stretcher's memory of its recent input: every input frame since the
// last reset, in a ring long enough to start a stretcher on the recent past and
// to play the direct path from its own delay. Written and read on the audio
// thread only; sized before.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace cvt::tunewright
{

struct HistoryRing
{
    static constexpr int capacity = 1 << 15; // a power of two
    static constexpr int maxChannels = 2;

    std::array<std::vector<float>, maxChannels> samples;
    int channels = 2;
    int64_t written = 0; // frames since reset: the index of the next one

    void prepare (int channelCount)
    {
        channels = channelCount;
        for (auto& ring : samples)
            ring.assign ((size_t) capacity, 0.0f);
        written = 0;
    }

    // Silence before the first frame since reset.
    float at (int channel, int64_t index) const noexcept
    {
        return index >= 0 ? samples[(size_t) channel][(size_t) (index & (capacity - 1))] : 0.0f;
    }

    const float* contiguous (int channel, int64_t index) const noexcept
    {
        return samples[(size_t) channel].data() + (index & (capacity - 1));
    }

    // Frames from `index` before the ring wraps.
    static int runLength (int64_t index) noexcept { return capacity - (int) (index & (capacity - 1)); }
};

} // namespace cvt::tunewright
