// The Rubber Band adapter against the time-stretch contract: every input frame
// consumed, exactly the requested output, pitch held at 0.25 ... 1.5 and moved
// by the pitch scale alone, latency reported as it really is, a clean start
// after reset, the input untouched at speed 1, and a process() and reset() that
// never allocate, free or lock.
#include "EngineTestSupport.h"
#include "HeapCallCounter.h"
#include "audio/RubberBandStretchEngine.h"
#include "support/AllocationCounter.h"

#include <rubberband/RubberBandStretcher.h>

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
using Window = RubberBandStretchEngine::Window;
constexpr double rate = 44100.0;
constexpr int blockSize = 512;

struct StretchRun
{
    std::vector<float> left;
    std::vector<double> blockSourceFrame;  // input frame of each block's first output frame
    int64_t underruns = 0;
};

// Drives the stretcher as the engine does: n output frames per call from
// n x speed input frames, the fraction carried to the next call.
StretchRun runStretcher (RubberBandStretchEngine& stretcher, const std::function<float (int64_t)>& source,
                         const std::function<double (int)>& speedOfCall, double seconds, int n = blockSize)
{
    StretchRun run;
    std::vector<float> inL (4096), inR (4096), outL ((size_t) n), outR ((size_t) n);
    const float* inputs[2] = { inL.data(), inR.data() };
    float* outputs[2] = { outL.data(), outR.data() };
    double carry = 0.0;
    int64_t fed = 0;
    const int calls = (int) (seconds * rate / n);
    for (int k = 0; k < calls; ++k)
    {
        const double speed = speedOfCall (k);
        const double wanted = n * speed + carry;
        const int m = (int) wanted;
        carry = wanted - m;
        for (int i = 0; i < m; ++i)
            inL[(size_t) i] = inR[(size_t) i] = source (fed + i);
        stretcher.process (inputs, m, outputs, n);
        fed += m;
        run.left.insert (run.left.end(), outL.begin(), outL.end());
        run.blockSourceFrame.push_back ((double) fed - stretcher.inputLatencySamples()
                                        - speed * stretcher.outputLatencySamples());
    }
    run.underruns = stretcher.underrunFrames();
    return run;
}

StretchRun runStretcher (RubberBandStretchEngine& stretcher, const std::function<float (int64_t)>& source, double speed,
                         double seconds, int n = blockSize)
{
    return runStretcher (stretcher, source, [speed] (int) { return speed; }, seconds, n);
}

struct WindowAndSpeed
{
    Window window;
    double speed;
};

const WindowAndSpeed stretchCases[] = {
    { Window::shortWindow, 0.25 }, { Window::shortWindow, 0.5 }, { Window::shortWindow, 0.75 },
    { Window::shortWindow, 1.0 },  { Window::shortWindow, 1.25 }, { Window::shortWindow, 1.5 },
    { Window::standard, 0.25 },    { Window::standard, 1.5 },
};

TEST (TimeStretchRubberBand, HoldsPitchAtEverySpeedWithoutRunningDry)
{
    for (const auto& c : stretchCases)
    {
        SCOPED_TRACE (juce::String ("speed ") + juce::String (c.speed) + (c.window == Window::standard ? " standard" : " short"));
        RubberBandStretchEngine stretcher (c.window);
        stretcher.prepare (2, rate);
        const auto tone = test::sine (440.0, rate);
        const auto run = runStretcher (stretcher, [&] (int64_t i) { return tone (0, i); }, c.speed, 3.0);

        EXPECT_EQ (run.underruns, 0);
        // One second from the middle of the output, long after the start.
        const double found = test::dominantFrequency (run.left.data() + (size_t) rate, (int) rate, rate);
        EXPECT_NEAR (found, 440.0, 440.0 * 0.002);
        // The sine keeps its level (no fading, no doubling).
        EXPECT_NEAR (test::toneLevel (run.left.data() + (size_t) rate, 16384, 440.0, rate), 0.5, 0.1);
    }
}

TEST (TimeStretchRubberBand, NeverRunsDryWhileTheSpeedGlidesBetweenTheExtremes)
{
    // The engine glides toward a new speed with a 50 ms time constant; here the
    // target jumps between 0.25 and 1.5 every half second, for every block size.
    for (const int n : { 32, 128, 480, 2048 })
    {
        SCOPED_TRACE (n);
        RubberBandStretchEngine stretcher;
        stretcher.prepare (2, rate);
        double speed = 1.5;
        const double k = 1.0 - std::exp (-n / (0.05 * rate));
        const auto glide = [&] (int call)
        {
            const double target = (call * n / (int) (rate / 2)) % 2 == 0 ? 0.25 : 1.5;
            speed += (target - speed) * k;
            return speed;
        };
        const auto tone = test::sine (440.0, rate);
        const auto run = runStretcher (stretcher, [&] (int64_t i) { return tone (0, i); }, glide, 8.0, n);
        EXPECT_EQ (run.underruns, 0);
    }
}

TEST (TimeStretchRubberBand, ReportedLatencyMatchesWhereTheMarksComeOut)
{
    // Marks are 200 ms bursts every second; their energy centroid survives
    // stretching, so it shows which input frame is coming out.
    const test::Marks marks;
    for (const auto& c : stretchCases)
    {
        SCOPED_TRACE (juce::String ("speed ") + juce::String (c.speed) + (c.window == Window::standard ? " standard" : " short"));
        RubberBandStretchEngine stretcher (c.window);
        stretcher.prepare (2, rate);
        const auto run = runStretcher (stretcher, [&] (int64_t i) { return marks.value (i); }, c.speed, 6.0 / c.speed + 1.0);

        const auto centres = test::burstCentroids (run.left);
        ASSERT_GE (centres.size(), 4u);
        double worst = 0.0;
        for (double centre : centres)
        {
            const auto block = (size_t) (centre / blockSize);
            const double source = run.blockSourceFrame[block] + (centre - (double) (block * blockSize)) * c.speed;
            worst = std::max (worst, std::abs (source - marks.nearestCentre (source)));
        }
        EXPECT_LT (worst / rate * 1000.0, 2.0) << "worst error in ms of input";
    }
}

TEST (TimeStretchRubberBand, StartsFromSilenceWithoutAStepAfterReset)
{
    RubberBandStretchEngine stretcher;
    stretcher.prepare (2, rate);
    juce::Random random (7);
    runStretcher (stretcher, [&] (int64_t) { return random.nextFloat() - 0.5f; }, 1.0, 0.5);  // noise, then a jump
    stretcher.reset();

    // The new run starts at the crest of a wave, as a seek into a song would.
    const auto tone = [] (int64_t i) { return 0.8f * (float) std::cos (2.0 * juce::MathConstants<double>::pi * 440.0 * (double) i / rate); };
    const auto run = runStretcher (stretcher, tone, 0.5, 1.0);

    // Nothing of the noise comes out, and the tone rises with no step larger than
    // the sine's own steepest one.
    for (int i = 0; i < blockSize; ++i)
        ASSERT_EQ (run.left[(size_t) i], 0.0f) << i;
    const float sineSlope = 0.8f * (float) (2.0 * juce::MathConstants<double>::pi * 440.0 / rate);
    EXPECT_LT (test::largestStep (run.left), sineSlope * 1.15f);
    EXPECT_EQ (run.underruns, 0);
}

TEST (TimeStretchRubberBand, ProcessAndResetNeitherAllocateFreeNorLock)
{
    for (const auto window : { Window::shortWindow, Window::standard })
    {
        RubberBandStretchEngine stretcher (window);
        stretcher.prepare (2, rate);
        std::vector<float> inL (2 * 2048 + 64, 0.1f), inR (2 * 2048 + 64, -0.1f), outL (2048), outR (2048);
        const float* inputs[2] = { inL.data(), inR.data() };
        float* outputs[2] = { outL.data(), outR.data() };

        test::resetThreadActivity();
        test::resetHeapCallsOnThisThread();
        juce::Random random (11);
        double speed = 1.0, pitch = 1.0;
        for (int k = 0; k < 1200; ++k)
        {
            // Speeds and pitches jump about (through 1 and 1, where the stretcher
            // rests and is started again on its history), device blocks change
            // size, formants are kept or not, and now and then a seek resets.
            if (k % 97 == 0)
                speed = k % 3 == 0 ? 1.0 : 0.25 + 1.25 * random.nextDouble();
            if (k % 23 == 0)
                pitch = k % 4 == 0 ? 1.0 : std::exp2 ((random.nextDouble() * 25.0 - 12.5) / 12.0);
            if (k % 300 == 299)
                stretcher.reset();
            const int n = k % 200 < 100 ? 512 : (k % 3 == 0 ? 64 : 2048);
            stretcher.setSpeedAndPitch (speed, pitch);
            stretcher.setFormantPreserved (k % 150 < 75);
            stretcher.process (inputs, (int) (n * speed), outputs, n);
        }
        const auto activity = test::threadActivity();
        const auto heap = test::heapCallsOnThisThread();
        EXPECT_EQ (activity.allocations, 0);
        EXPECT_EQ (activity.lockCalls, 0);
        EXPECT_EQ (heap.allocations, 0);
        EXPECT_EQ (heap.frees, 0);
    }
}

TEST (TimeStretchRubberBand, NamesRubberBandAndItsVersion)
{
    const juce::String name = RubberBandStretchEngine().backendName();
    EXPECT_TRUE (name.startsWith ("Rubber Band Library " RUBBERBAND_VERSION)) << name;
}

} // namespace
} // namespace cvt::tunewright
