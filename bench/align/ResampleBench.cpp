// Bringing a song to 16 kHz for the aligner: resampleTo16k of 4 minutes of
// 44.1 kHz mono read through the same kind of range reader the aligner uses.
// Goal: at least 100 times real time; the "xRealTime" counter is how many
// seconds of song are converted per second.
#include "audio/Resample16k.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace cvt::tunewright
{
namespace
{
constexpr double sourceRate = 44100.0;
constexpr double songSeconds = 240.0;

void BM_ResampleTo16kFourMinutesAt44k (benchmark::State& state)
{
    const auto length = (int64_t) (songSeconds * sourceRate);
    std::vector<float> song ((size_t) length);
    for (int64_t i = 0; i < length; ++i)
        song[(size_t) i] = (float) (0.4 * std::sin (0.031 * (double) i) + 0.2 * std::sin (0.0007 * (double) i * (double) (i % 977)));

    const MonoRangeReader read = [&song, length] (int64_t start, int64_t count, std::vector<float>& out)
    {
        const auto end = std::min (length, start + count);
        if (start < 0 || start >= end)
            return false;
        out.assign (song.begin() + start, song.begin() + end);
        return true;
    };

    size_t produced = 0;
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        auto converted = resampleTo16k (read, length, sourceRate, {});
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        produced = converted.size();
        benchmark::DoNotOptimize (converted);
    }
    if (produced != (size_t) std::llround (songSeconds * 16000.0))
        state.SkipWithError ("wrong output length");
    state.counters["xRealTime"] = songSeconds * (double) state.iterations() / seconds;
}
BENCHMARK (BM_ResampleTo16kFourMinutesAt44k)->Unit (benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace cvt::tunewright
