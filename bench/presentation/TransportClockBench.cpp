// The lyric ribbon's per-refresh work outside painting: one clock update (a
// report fed and the display position read, goal 5 microseconds), and the
// timeline and camera look-ups of a paint on a song of 200 lines of 8 words.
#include "presentation/ScrollMap.h"
#include "presentation/TransportClock.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace cvt::tunewright::lyrics
{
namespace
{
constexpr double rate = 44100.0;

void BM_ClockUpdate (benchmark::State& state)
{
    TransportClock clock;
    ClockSample sample;
    sample.length = (int64_t) (600.0 * rate);
    sample.sampleRate = rate;
    sample.playing = true;
    sample.identity = 1;
    sample.loopEnabled = true;
    sample.loopStart = (int64_t) (100.0 * rate);
    sample.loopEnd = (int64_t) (160.0 * rate);
    double nowMs = 0.0;
    int64_t shown = 0;
    for (auto _ : state)
    {
        // One report per 10.7 ms audio block and a display frame in between.
        nowMs += 512.0 / 48.0;
        sample.position = (int64_t) std::llround (nowMs * rate / 1000.0) % sample.length;
        sample.timeMs = nowMs + 0.7;
        clock.onSample (sample);
        shown = clock.positionAt (nowMs + 5.0);
        benchmark::DoNotOptimize (shown);
    }
}
BENCHMARK (BM_ClockUpdate);

void BM_RegionAndCamera (benchmark::State& state)
{
    std::vector<Word> words;
    std::vector<float> left, right;
    double t = 2.0;
    for (int line = 0; line < 200; ++line)
    {
        for (int k = 0; k < 8; ++k)
        {
            Word w;
            w.id = "word_" + juce::String (line * 8 + k);
            w.text = "word";
            w.start = (int64_t) (t * rate);
            w.end = (int64_t) ((t + 0.3) * rate);
            w.timingState = TimingState::Confident;
            w.phraseIndex = line;
            left.push_back ((float) words.size() * 70.0f);
            right.push_back ((float) words.size() * 70.0f + 60.0f);
            words.push_back (w);
            t += 0.35;
        }
        t += line % 10 == 9 ? 8.0 : 0.8;
    }
    LyricTimeline timeline;
    timeline.build (words, {}, defaultSettings (rate), {});
    ScrollMap map;
    map.build (timeline, left, right, defaultScrollParams (rate));
    const auto end = (int64_t) (t * rate);
    int64_t position = 0;
    for (auto _ : state)
    {
        position = (position + 735) % end;
        const auto region = timeline.regionAt (position);
        benchmark::DoNotOptimize (region);
        benchmark::DoNotOptimize (map.cameraXAt (position));
    }
}
BENCHMARK (BM_RegionAndCamera);

} // namespace
} // namespace cvt::tunewright::lyrics
