// Helpers for the practice-engine and time-stretch tests: songs made from
// functions, a pass-through stretcher that makes the engine's own output exact,
// a driver that calls processBlock as an audio device would, and measurements
// (dominant frequency, time marks, the largest step between samples).
#pragma once

#include "audio/AudioFileLoader.h"
#include "audio/PracticeEngine.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace cvt::tunewright::test
{

using StereoFunction = std::function<float (int channel, int64_t frame)>;

inline AudioFileDataPtr makeSong (int64_t frames, double rate, const StereoFunction& f, const juce::String& name = "song")
{
    std::vector<float> left ((size_t) frames), right ((size_t) frames);
    for (int64_t i = 0; i < frames; ++i)
    {
        left[(size_t) i] = f (0, i);
        right[(size_t) i] = f (1, i);
    }
    return AudioFileLoader::createFromMemory (left.data(), right.data(), frames, rate, name);
}

inline StereoFunction sine (double frequency, double rate, float amplitude = 0.5f)
{
    return [=] (int, int64_t i) { return amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (double) i / rate); };
}

// Two tones whose periods share nothing with the block: a hand-over or a
// change at the wrong moment shows as a step larger than the material's own.
inline StereoFunction twoTones (double rate)
{
    return [rate] (int, int64_t i) {
        const double t = (double) i / rate;
        const double twoPi = 2.0 * juce::MathConstants<double>::pi;
        return 0.3f * (float) std::sin (twoPi * 220.0 * t) + 0.3f * (float) std::sin (twoPi * 330.7 * t);
    };
}

// The first channel of f, frames long.
inline std::vector<float> sampled (const StereoFunction& f, int64_t frames)
{
    std::vector<float> samples ((size_t) frames);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = f (0, (int64_t) i);
    return samples;
}

inline StereoFunction constant (float left, float right)
{
    return [=] (int channel, int64_t) { return channel == 0 ? left : right; };
}

// Every frame tells its own index: i / 2^20 on the left, its negative on the right.
inline float indexValue (int64_t frame)
{
    return (float) frame / 1048576.0f;
}

inline StereoFunction indexRamp()
{
    return [] (int channel, int64_t i) { return channel == 0 ? indexValue (i) : -indexValue (i); };
}

// Time marks: a 1 kHz tone under a Hann envelope of `markFrames`, centred on
// markFirst + k x markPeriod.
struct Marks
{
    int64_t first = 22050;
    int64_t period = 44100;
    int64_t length = 8820;
    double rate = 44100.0;

    float value (int64_t frame) const
    {
        const int64_t k = (frame - first + period / 2) / period;
        const int64_t d = frame - (first + k * period);
        if (frame < first - period / 2 || std::abs (d) >= length / 2)
            return 0.0f;
        const double envelope = 0.5 * (1.0 + std::cos (juce::MathConstants<double>::pi * (double) d / (length / 2.0)));
        return (float) (0.5 * envelope * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * (double) frame / rate));
    }

    double nearestCentre (double frame) const
    {
        return (double) first + std::round ((frame - (double) first) / (double) period) * (double) period;
    }
};

// Energy centroids (in output frames) of the separate bursts in `signal`.
inline std::vector<double> burstCentroids (const std::vector<float>& signal, double minimumEnergy = 1.0)
{
    std::vector<double> centres;
    size_t i = 0;
    while (i < signal.size())
    {
        if (signal[i] * signal[i] < 1.0e-4f)
        {
            ++i;
            continue;
        }
        double weight = 0.0, moment = 0.0;
        size_t quiet = 0, j = i;
        for (; j < signal.size() && quiet < 2000; ++j)
        {
            const double e = (double) signal[j] * signal[j];
            quiet = e < 1.0e-4 ? quiet + 1 : 0;
            weight += e;
            moment += e * (double) j;
        }
        if (weight >= minimumEnergy && j < signal.size())
            centres.push_back (moment / weight);
        i = j;
    }
    return centres;
}

// The strongest frequency of `count` samples, to a fraction of a bin (Hann
// window, parabolic interpolation of log magnitudes).
inline double dominantFrequency (const float* samples, int count, double rate)
{
    int order = 1;
    while ((1 << (order + 1)) <= count)
        ++order;
    const int size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> data ((size_t) (2 * size), 0.0f);
    for (int i = 0; i < size; ++i)
        data[(size_t) i] = samples[i] * 0.5f * (1.0f - std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / (float) (size - 1)));
    fft.performFrequencyOnlyForwardTransform (data.data(), true);
    int best = 1;
    for (int b = 1; b < size / 2 - 1; ++b)
        if (data[(size_t) b] > data[(size_t) best])
            best = b;
    const double a = std::log (data[(size_t) best - 1] + 1e-12), b0 = std::log (data[(size_t) best] + 1e-12),
                 c = std::log (data[(size_t) best + 1] + 1e-12);
    const double shift = 0.5 * (a - c) / (a - 2.0 * b0 + c);
    return ((double) best + shift) * rate / (double) size;
}

// Magnitude of one frequency in a block (Goertzel), scaled so a sine of
// amplitude A reads about A.
inline double toneLevel (const float* samples, int count, double frequency, double rate)
{
    const double w = 2.0 * juce::MathConstants<double>::pi * frequency / rate;
    double re = 0.0, im = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const double window = 0.5 * (1.0 - std::cos (2.0 * juce::MathConstants<double>::pi * i / (count - 1)));
        re += samples[i] * window * std::cos (w * i);
        im -= samples[i] * window * std::sin (w * i);
    }
    return 4.0 * std::sqrt (re * re + im * im) / count;
}

inline float largestStep (const std::vector<float>& signal, size_t from = 0, size_t to = SIZE_MAX)
{
    float largest = 0.0f;
    for (size_t i = std::max<size_t> (from, 1); i < std::min (to, signal.size()); ++i)
        largest = std::max (largest, std::abs (signal[i] - signal[i - 1]));
    return largest;
}

// Passes the input through unchanged (at speed 1), and records
// how many input frames each call brought, so that the engine's own output can
// be checked sample by sample.
class PassThroughStretcher final : public ITimeStretchEngine
{
public:
    std::vector<int> inputCounts;

    void prepare (int32_t, double) override { inputCounts.reserve (1 << 16); }
    void reset() override { ++resets; }
    void setSpeedAndPitch (double speed, double pitchScale) override
    {
        lastSpeed = speed;
        lastPitchScale = pitchScale;
    }
    void setFormantPreserved (bool preserved) override { formantsPreserved = preserved; }
    void process (const float* const* inputs, int32_t inputFrames, float* const* outputs, int32_t outputFrames) override
    {
        lastInputFrames = inputFrames;
        if (inputCounts.size() < inputCounts.capacity())
            inputCounts.push_back (inputFrames);
        for (int c = 0; c < 2; ++c)
        {
            const int copied = std::min (inputFrames, outputFrames);
            std::copy (inputs[c], inputs[c] + copied, outputs[c]);
            std::fill (outputs[c] + copied, outputs[c] + outputFrames, 0.0f);
        }
    }
    // The block's first output frame is the call's first input frame.
    int32_t inputLatencySamples() const override { return lastInputFrames; }
    int32_t outputLatencySamples() const override { return 0; }
    bool playedDirectly() const override { return false; }
    const char* backendName() const override { return "pass-through"; }

    int resets = 0;
    int lastInputFrames = 0;
    double lastSpeed = 1.0;
    double lastPitchScale = 1.0;
    bool formantsPreserved = false;
};

// What a device received over a run of blocks, and the snapshot after each.
struct Rendered
{
    std::vector<float> left, right;
    std::vector<TransportSnapshot> snapshots;
};

// Calls processBlock `blocks` times with `blockSize` frames into stereo (or
// `channels`) buffers, appending channel 0 and 1 (or 0 twice) to `into`.
inline void renderBlocks (PracticeEngine& engine, int blocks, Rendered& into, int blockSize = 512, int channels = 2,
                          bool keepSnapshots = true)
{
    std::vector<std::vector<float>> buffers ((size_t) channels, std::vector<float> ((size_t) blockSize));
    std::vector<float*> pointers;
    for (auto& b : buffers)
        pointers.push_back (b.data());
    for (int k = 0; k < blocks; ++k)
    {
        engine.processBlock (pointers.data(), channels, blockSize, false);
        into.left.insert (into.left.end(), buffers[0].begin(), buffers[0].end());
        const auto& second = buffers[channels > 1 ? 1 : 0];
        into.right.insert (into.right.end(), second.begin(), second.end());
        if (keepSnapshots)
            into.snapshots.push_back (engine.getSnapshot());
    }
}

inline Rendered renderBlocks (PracticeEngine& engine, int blocks, int blockSize = 512, int channels = 2)
{
    Rendered r;
    renderBlocks (engine, blocks, r, blockSize, channels);
    return r;
}

// A pass-through engine at 44.1 kHz with `song` loaded (and its stretcher).
struct PassThroughEngine
{
    explicit PassThroughEngine (AudioFileDataPtr song = nullptr, double deviceRate = 44100.0, int blockSize = 512)
    {
        auto owned = std::make_unique<PassThroughStretcher>();
        stretcher = owned.get();
        engine = std::make_unique<PracticeEngine> (std::move (owned));
        engine->prepare (deviceRate, blockSize, 2);
        if (song != nullptr)
        {
            engine->setSong (std::move (song), PracticeEngine::StemPolicy::clearStems);
            renderBlocks (*engine, 1);  // the audio thread takes the song
        }
    }

    std::unique_ptr<PracticeEngine> engine;
    PassThroughStretcher* stretcher = nullptr;
};

} // namespace cvt::tunewright::test
