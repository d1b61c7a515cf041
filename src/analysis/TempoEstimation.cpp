#include "analysis/TempoEstimation.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace cvt::tunewright
{
namespace
{
constexpr uint_t windowSize = 1024;
constexpr uint_t hopSize = 512;
constexpr int64_t chunkSamples = hopSize * 256;

struct TempoDeleter
{
    void operator() (aubio_tempo_t* t) const noexcept { del_aubio_tempo (t); }
};
struct VectorDeleter
{
    void operator() (fvec_t* v) const noexcept { del_fvec (v); }
};

double median (std::vector<double> values)
{
    const auto middle = values.begin() + (std::ptrdiff_t) (values.size() / 2);
    std::nth_element (values.begin(), middle, values.end());
    return *middle;
}
} // namespace

std::optional<TempoEstimate> estimateTempo (const AudioFileData& audio, const std::atomic<bool>& cancel)
{
    if (audio.numSamples < (int64_t) windowSize || audio.sampleRate <= 0.0)
        return std::nullopt;

    const auto rate = (uint_t) std::lround (audio.sampleRate);
    std::unique_ptr<aubio_tempo_t, TempoDeleter> tracker { new_aubio_tempo ("default", windowSize, hopSize, rate) };
    std::unique_ptr<fvec_t, VectorDeleter> in { new_fvec (hopSize) };
    std::unique_ptr<fvec_t, VectorDeleter> out { new_fvec (1) };
    if (tracker == nullptr || in == nullptr || out == nullptr)
        return std::nullopt;

    std::vector<double> beatTimes;
    std::vector<float> chunk;
    for (int64_t start = 0; start < audio.numSamples; start += chunkSamples)
    {
        if (cancel.load (std::memory_order_relaxed))
            return std::nullopt;
        if (! audio.readMonoRange (start, std::min (chunkSamples, audio.numSamples - start), chunk))
            return std::nullopt;

        for (size_t offset = 0; offset < chunk.size(); offset += hopSize)
        {
            const size_t count = std::min<size_t> (hopSize, chunk.size() - offset);
            std::copy_n (chunk.begin() + (std::ptrdiff_t) offset, count, in->data);
            std::fill (in->data + count, in->data + hopSize, 0.0f);
            aubio_tempo_do (tracker.get(), in.get(), out.get());
            if (out->data[0] != 0.0f)
                beatTimes.push_back ((double) aubio_tempo_get_last_s (tracker.get()));
        }
    }

    std::vector<double> intervals;
    for (size_t i = 1; i < beatTimes.size(); ++i)
        if (beatTimes[i] > beatTimes[i - 1])
            intervals.push_back (beatTimes[i] - beatTimes[i - 1]);
    if ((int) beatTimes.size() < TempoEstimate::minimumBeats || intervals.empty())
        return std::nullopt;

    // Beats fall on the tracker's hops, so single intervals are off by up to a
    // hop either way; the mean of the intervals near the median evens that out.
    const double typical = median (intervals);
    double sum = 0.0;
    int count = 0;
    for (const double interval : intervals)
        if (std::abs (interval - typical) <= typical * 0.15)
        {
            sum += interval;
            ++count;
        }
    // Without a pulse the tracker still guesses beats, but they wander: most
    // intervals of a song with a beat agree with each other.
    if (count < (int) intervals.size() * 3 / 4)
        return std::nullopt;
    const double bpm = 60.0 * count / sum;
    if (bpm < TempoEstimate::minBpm || bpm > TempoEstimate::maxBpm)
        return std::nullopt;
    return TempoEstimate { std::round (bpm * 10.0) / 10.0, (int) beatTimes.size() };
}

} // namespace cvt::tunewright
