// Stitching the acoustic model's windows into one emissions matrix: frame
// counts, which window each frame comes from (trims at inner borders, the
// earlier window wins in overlaps), normalisation of what the model sees,
// log-softmax rows, frames no window covered, progress and cancellation, and
// runners that fail or answer with the wrong shape.
#include "align/EmissionStitching.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace cvt::tunewright::align
{
namespace
{
constexpr float neverHeard = -18.420681f;

// A runner whose logits say which call (window) and which local frame made
// them: symbol `window` scores 10, symbol 31 scores local frame / 1000.
struct TaggingRunner
{
    std::vector<size_t> windowLengths;
    std::vector<double> means;
    std::vector<double> variances;

    EmissionRunner runner()
    {
        return [this] (const float* samples, size_t count, std::vector<float>& logits, int& frames)
        {
            const int window = (int) windowLengths.size();
            windowLengths.push_back (count);
            const double mean = std::accumulate (samples, samples + count, 0.0) / (double) count;
            double squares = 0.0;
            for (size_t i = 0; i < count; ++i)
                squares += (samples[i] - mean) * (samples[i] - mean);
            means.push_back (mean);
            variances.push_back (squares / (double) count);

            frames = (int) ((count - 400) / 320 + 1);
            logits.assign ((size_t) frames * kVocabSize, 0.0f);
            for (int j = 0; j < frames; ++j)
            {
                logits[(size_t) j * kVocabSize + (size_t) window] = 10.0f;
                logits[(size_t) j * kVocabSize + 31] = (float) j / 1000.0f;
            }
            return true;
        };
    }
};

const float* row (const Emissions& e, int frame)
{
    return e.logProbs.data() + (size_t) frame * kVocabSize;
}

int windowOf (const Emissions& e, int frame)
{
    const float* r = row (e, frame);
    return (int) (std::max_element (r, r + 30) - r);
}

int localFrameOf (const Emissions& e, int frame)
{
    return (int) std::lround ((row (e, frame)[31] - row (e, frame)[29]) * 1000.0);
}

std::vector<float> ramp (size_t n)
{
    std::vector<float> samples (n);
    for (size_t i = 0; i < n; ++i)
        samples[i] = 0.25f + 0.5f * (float) std::sin (0.01 * (double) i);
    return samples;
}

TEST (EmissionStitching, FrameCountsAndTheShortestUsableInput)
{
    struct Case { size_t samples; int32_t status; int32_t frames; };
    for (const auto& c : { Case { 0, emissionsFailed, 0 }, Case { 719, emissionsFailed, 0 }, Case { 720, emissionsOk, 2 },
                           Case { 16000, emissionsOk, 49 }, Case { 480000, emissionsOk, 1499 } })
    {
        const auto samples = ramp (std::max<size_t> (c.samples, 1));
        TaggingRunner tagging;
        Emissions out;
        EXPECT_EQ (computeEmissions (samples.data(), c.samples, tagging.runner(), out, {}), c.status) << c.samples;
        EXPECT_EQ (out.numFrames, c.frames) << c.samples;
        EXPECT_EQ (out.logProbs.size(), (size_t) c.frames * kVocabSize) << c.samples;
        EXPECT_EQ (emissionFrameCount (c.samples), c.frames);
    }

    const auto samples = ramp (16000);
    Emissions out;
    EXPECT_EQ (computeEmissions (samples.data(), samples.size(), {}, out, {}), emissionsFailed) << "no runner";
}

TEST (EmissionStitching, ThirtySecondsTakeTwoWindowsAndTheEarlierOneWinsTheOverlap)
{
    const auto samples = ramp (30 * 16000);
    TaggingRunner tagging;
    Emissions out;
    ASSERT_EQ (computeEmissions (samples.data(), samples.size(), tagging.runner(), out, {}), emissionsOk);

    ASSERT_EQ (tagging.windowLengths, (std::vector<size_t> { 20 * 16000, 14 * 16000 }));
    ASSERT_EQ (out.numFrames, 1499);
    // Window 0 covers 0-20 s; its last second is trimmed: frames 0..948 (up to 19 s).
    for (int f : { 0, 1, 500, 850, 900, 948 })
    {
        EXPECT_EQ (windowOf (out, f), 0) << f;
        EXPECT_EQ (localFrameOf (out, f), f) << f;
    }
    // Window 1 starts at 16 s (frame 800); its first second is trimmed, and
    // frames 850..948 already came from window 0, so it gives 949 to the end.
    for (int f : { 949, 1000, 1498 })
    {
        EXPECT_EQ (windowOf (out, f), 1) << f;
        EXPECT_EQ (localFrameOf (out, f), f - 800) << f;
    }
}

TEST (EmissionStitching, RowsAreLogSoftmaxOfTheLogitsAndTheModelSeesANormalisedWindow)
{
    auto samples = ramp (3 * 16000);
    for (auto& s : samples)
        s = 3.0f * s + 7.0f;  // far from zero mean and unit variance
    TaggingRunner tagging;
    Emissions out;
    ASSERT_EQ (computeEmissions (samples.data(), samples.size(), tagging.runner(), out, {}), emissionsOk);

    ASSERT_EQ (tagging.means.size(), 1u);
    EXPECT_NEAR (tagging.means[0], 0.0, 1.0e-4);
    EXPECT_NEAR (tagging.variances[0], 1.0, 1.0e-3);

    for (int f = 0; f < out.numFrames; ++f)
    {
        double sum = 0.0;
        for (int k = 0; k < kVocabSize; ++k)
            sum += std::exp ((double) row (out, f)[k]);
        ASSERT_NEAR (sum, 1.0, 1.0e-5) << f;
    }
    // logits 10 (symbol 0), j/1000 (symbol 31), 0 elsewhere.
    const double norm = std::log (std::exp (10.0) + 30.0 + std::exp (0.005));
    EXPECT_NEAR (row (out, 5)[0], 10.0 - norm, 1.0e-5);
    EXPECT_NEAR (row (out, 5)[31], 0.005 - norm, 1.0e-5);
    EXPECT_NEAR (row (out, 5)[7], -norm, 1.0e-5);
}

TEST (EmissionStitching, ShortLastWindowsAreSkippedAndUnheardFramesGetAFloor)
{
    // One-second windows without overlap: the third window would hold 3000
    // samples, too few to hear anything, so its frames stay at the floor.
    StitchOptions options;
    options.windowSeconds = 1;
    options.hopSeconds = 1;
    options.marginSeconds = 0;
    const auto samples = ramp (2 * 16000 + 3000);
    TaggingRunner tagging;
    Emissions out;
    ASSERT_EQ (computeEmissions (samples.data(), samples.size(), tagging.runner(), out, {}, options), emissionsOk);
    EXPECT_EQ (tagging.windowLengths, (std::vector<size_t> { 16000, 16000 }));
    EXPECT_EQ (out.numFrames, (35000 - 400) / 320 + 1);

    // Window 0 gives frames 0..48, window 1 (from 16000 / 320 = frame 50)
    // frames 50..98; frame 49 straddles the border and no window heard it.
    EXPECT_EQ (windowOf (out, 48), 0);
    EXPECT_EQ (localFrameOf (out, 48), 48);
    EXPECT_EQ (windowOf (out, 50), 1);
    EXPECT_EQ (localFrameOf (out, 98), 48);
    for (int f = 0; f < out.numFrames; ++f)
    {
        const bool heard = f <= 48 || (f >= 50 && f <= 98);
        for (int k = 0; k < kVocabSize; ++k)
            ASSERT_EQ (row (out, f)[k] == neverHeard, ! heard) << f;
    }
}

TEST (EmissionStitching, ProgressRunsFromZeroToOneAndFalseCancels)
{
    const auto samples = ramp (40 * 16000);
    TaggingRunner tagging;
    Emissions out;
    std::vector<double> seen;
    ASSERT_EQ (computeEmissions (samples.data(), samples.size(), tagging.runner(), out,
                                 [&] (double f) { seen.push_back (f); return true; }),
               emissionsOk);
    EXPECT_EQ (seen, (std::vector<double> { 0.0, 0.4, 0.8, 1.0 }));

    for (const int stopAt : { 0, 1 })
    {
        TaggingRunner stopped;
        int calls = 0;
        EXPECT_EQ (computeEmissions (samples.data(), samples.size(), stopped.runner(), out,
                                     [&] (double) { return calls++ < stopAt; }),
                   emissionsCancelled);
        EXPECT_EQ (stopped.windowLengths.size(), (size_t) stopAt) << "no window runs after the answer to stop";
    }
}

TEST (EmissionStitching, ARunnerThatFailsOrAnswersWithTheWrongShapeFailsTheWholeComputation)
{
    struct Case { const char* what; bool ok; int frames; int symbols; };
    const Case cases[] = {
        { "runner reports failure", false, 49, 32 },
        { "no frames", true, 0, 32 },
        { "negative frames", true, -1, 32 },
        { "31 symbols per frame", true, 49, 31 },
        { "33 symbols per frame", true, 49, 33 },
    };
    const auto samples = ramp (30 * 16000);
    for (const auto& c : cases)
    {
        int calls = 0;
        EmissionRunner runner = [&] (const float*, size_t, std::vector<float>& logits, int& frames)
        {
            ++calls;
            frames = c.frames;
            logits.assign ((size_t) std::max (c.frames, 0) * (size_t) c.symbols, 0.0f);
            return c.ok;
        };
        Emissions out;
        EXPECT_EQ (computeEmissions (samples.data(), samples.size(), runner, out, {}), emissionsFailed) << c.what;
        EXPECT_EQ (calls, 1) << c.what << ": the first bad window stops the computation";
    }
}

} // namespace
} // namespace cvt::tunewright::align
