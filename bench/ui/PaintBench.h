// Shared pieces of the paint benchmarks: a five-minute song whose overview
// varies along its length, timing one full paint of a component into an image,
// and the median / worst counters every paint benchmark reports.
#pragma once

#include "audio/AudioFileLoader.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace cvt::tunewright::bench
{

// A chord-like tone under a slow swell, stereo, at `rate`.
inline AudioFileDataPtr makeFiveMinuteSong (double rate, const juce::String& name)
{
    const auto length = (int64_t) (300.0 * rate);
    std::vector<float> left ((size_t) length), right ((size_t) length);
    for (int64_t i = 0; i < length; ++i)
    {
        const double t = (double) i / rate;
        const double swell = 0.3 + 0.25 * std::sin (t * 0.21);
        const double v = swell * (std::sin (t * 2.0 * 3.14159265 * 220.0) + 0.5 * std::sin (t * 2.0 * 3.14159265 * 330.0));
        left[(size_t) i] = (float) (0.6 * v);
        right[(size_t) i] = (float) (0.55 * v);
    }
    return AudioFileLoader::createFromMemory (left.data(), right.data(), length, rate, name);
}

// Milliseconds one full paint of `component` into `image` takes.
inline double timeOnePaint (juce::Component& component, juce::Image& image)
{
    const auto start = std::chrono::steady_clock::now();
    {
        juce::Graphics g (image);
        component.paintEntireComponent (g, false);
    }
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}

inline void reportPaintTimes (benchmark::State& state, std::vector<double> millis)
{
    std::sort (millis.begin(), millis.end());
    if (millis.empty())
        return;
    state.counters["median_ms"] = millis[millis.size() / 2];
    state.counters["worst_ms"] = millis.back();
}

} // namespace cvt::tunewright::bench
