// Transpose through the practice engine with its real stretcher: the pitch
// moves by semitones and cents whatever the speed while the duration follows
// the speed alone, an octave up and back down lands where it started, changes
// while playing glide without a click, and the controls clamp, report and
// reach the stretcher.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
using test::renderBlocks;
constexpr double rate = 44100.0;
constexpr int blockSize = 512;
constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;

std::unique_ptr<PracticeEngine> engineWith (AudioFileDataPtr song)
{
    auto engine = std::make_unique<PracticeEngine>();
    engine->prepare (rate, blockSize, 2);
    engine->setSong (std::move (song), PracticeEngine::StemPolicy::clearStems);
    renderBlocks (*engine, 1);
    return engine;
}

test::Rendered playToTheEnd (PracticeEngine& engine, double maxSeconds)
{
    test::Rendered out;
    engine.play();
    for (int k = 0; k < (int) (maxSeconds * rate / blockSize); ++k)
    {
        renderBlocks (engine, 1, out);
        if (out.snapshots.back().atEnd)
            break;
    }
    return out;
}

// First and last frame louder than half the tone's amplitude.
std::pair<size_t, size_t> soundingRange (const std::vector<float>& signal, float amplitude)
{
    size_t first = 0, last = 0;
    for (size_t i = 0; i < signal.size(); ++i)
        if (std::abs (signal[i]) > 0.5f * amplitude)
            (first == 0 ? first : last) = i;
    return { first, last };
}

struct TransposeCase
{
    double speed;
    int semitones;
    double cents;
    bool formants;
};

TEST (PracticeEngineTranspose, ToneMovesByTheTransposeWhileTheSpeedAloneSetsTheDuration)
{
    const int64_t frames = (int64_t) (2.9 * rate);
    const TransposeCase cases[] = {
        { 0.5, 3, 0.0, false },
        { 1.0, 3, 0.0, false },
        { 1.5, 3, 0.0, false },
        { 1.0, 0, 50.0, false },
        { 0.75, -12, 0.0, false },
        { 1.25, 7, -30.0, false },
        { 1.0, 3, 0.0, true },
        { 0.5, -5, 0.0, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("speed ") + juce::String (c.speed) + ", " + juce::String (c.semitones) + " st "
                      + juce::String (c.cents) + " ct" + (c.formants ? ", formants kept" : ""));
        auto engine = engineWith (test::makeSong (frames, rate, test::sine (440.0, rate)));
        engine->setSpeed (c.speed);
        engine->setTranspose (c.semitones, c.cents);
        engine->setFormantPreserved (c.formants);
        const auto out = playToTheEnd (*engine, 20.0);
        ASSERT_TRUE (out.snapshots.back().atEnd);
        EXPECT_FALSE (out.snapshots.back().stretcherBypassed);
        EXPECT_DOUBLE_EQ (out.snapshots.back().transposeSemitones, c.semitones + c.cents / 100.0);

        const auto [first, last] = soundingRange (out.left, 0.5f);
        EXPECT_NEAR ((double) (last - first) / rate, 2.9 / c.speed, 2.9 / c.speed * 0.01);
        const double expected = 440.0 * std::exp2 ((c.semitones + c.cents / 100.0) / 12.0);
        const double found = test::dominantFrequency (out.left.data() + (first + last) / 2 - 8192, 16384, rate);
        EXPECT_NEAR (found, expected, expected * 0.002);
    }
}

TEST (PracticeEngineTranspose, AnOctaveUpThenAnOctaveDownGivesTheOriginalPitch)
{
    const int64_t frames = (int64_t) (3.0 * rate);
    std::vector<float> signal;
    {
        auto engine = engineWith (test::makeSong (frames, rate, test::sine (440.0, rate)));
        engine->setTranspose (12, 0.0);
        signal = playToTheEnd (*engine, 10.0).left;
    }
    const double up = test::dominantFrequency (signal.data() + signal.size() / 2 - 8192, 16384, rate);
    EXPECT_NEAR (up, 880.0, 880.0 * 0.002);

    // What came out, played again an octave down.
    const auto [first, last] = soundingRange (signal, 0.5f);
    std::vector<float> middle (signal.begin() + (std::ptrdiff_t) first, signal.begin() + (std::ptrdiff_t) last);
    auto engine = engineWith (AudioFileLoader::createFromMemory (middle.data(), middle.data(), (int64_t) middle.size(), rate, "up"));
    engine->setTranspose (-12, 0.0);
    const auto back = playToTheEnd (*engine, 10.0).left;
    const double found = test::dominantFrequency (back.data() + back.size() / 2 - 8192, 16384, rate);
    EXPECT_NEAR (found, 440.0, 440.0 * 0.002);
}

TEST (PracticeEngineTranspose, ChangesWhilePlayingGlideWithoutAClick)
{
    const auto material = test::twoTones (rate);
    const auto source = test::sampled (material, (int64_t) (12 * rate));
    const float ownStep = test::largestStep (source);

    // Up, down across zero, back to zero (where the stretcher rests at speed 1)
    // and a fifth up, half a second each.
    const double steps[] = { 0.0, 3.0, -2.3, 0.0, 7.0, 0.0 };
    constexpr int blocksPerStep = (int) (0.5 * rate / blockSize);
    for (const double speed : { 1.0, 0.8 })
    {
        SCOPED_TRACE (speed);
        auto engine = engineWith (test::makeSong ((int64_t) source.size(), rate, material));
        engine->setSpeed (speed);
        engine->play();
        test::Rendered out;
        for (const double semitones : steps)
        {
            const int whole = (int) std::trunc (semitones);
            engine->setTranspose (whole, (semitones - whole) * 100.0);
            renderBlocks (*engine, blocksPerStep, out);
        }

        // Moving between the direct path, the run for speed alone and the one for
        // pitch, the heard position moves on by the speed every block (once the
        // first sound is out): a path that took over elsewhere in time would
        // repeat or skip.
        double worstJump = 0.0;
        for (size_t k = 20; k < out.snapshots.size(); ++k)
        {
            const double expected = blockSize * 0.5 * (out.snapshots[k].speed + out.snapshots[k - 1].speed);
            const auto moved = (double) (out.snapshots[k].playheadSample - out.snapshots[k - 1].playheadSample);
            worstJump = std::max (worstJump, std::abs (moved - expected));
        }
        EXPECT_LT (worstJump / rate * 1000.0, 2.0) << "ms";

        // A transposed tone is steeper by the pitch ratio: each half second is held
        // to the material's own steepest step at the highest pitch near it.
        for (size_t k = 1; k < std::size (steps); ++k)
        {
            SCOPED_TRACE (k);
            const double highest = std::max ({ steps[k - 1], steps[k], k + 1 < std::size (steps) ? steps[k + 1] : steps[k] });
            const size_t from = k * blocksPerStep * blockSize;
            EXPECT_LT (test::largestStep (out.left, from, from + blocksPerStep * blockSize),
                       ownStep * (float) std::exp2 (std::max (highest, 0.0) / 12.0) * 1.25f);
        }
    }
}

TEST (PracticeEngineTranspose, ControlsClampReportAndReachTheStretcher)
{
    test::PassThroughEngine p (test::makeSong ((int64_t) rate, rate, test::sine (440.0, rate)));
    auto& engine = *p.engine;
    int changes = 0;
    engine.onMixChanged = [&] { ++changes; };

    struct Case
    {
        int semitones;
        double cents;
        int expectedSemitones;
        double expectedCents;
    };
    const Case cases[] = { { 3, 25.0, 3, 25.0 }, { 20, 80.0, 12, 50.0 }, { -20, -80.0, -12, -50.0 }, { -12, -50.0, -12, -50.0 } };
    for (const auto& c : cases)
    {
        engine.setTranspose (c.semitones, c.cents);
        EXPECT_EQ (engine.getTransposeSemitones(), c.expectedSemitones);
        EXPECT_EQ (engine.getTransposeCents(), c.expectedCents);
    }
    EXPECT_EQ (changes, 4);
    engine.setTranspose (5, std::numeric_limits<double>::quiet_NaN()); // ignored
    EXPECT_EQ (engine.getTransposeSemitones(), -12);
    EXPECT_EQ (changes, 4);

    engine.setTranspose (3, 25.0);
    engine.setFormantPreserved (true);
    EXPECT_TRUE (engine.isFormantPreserved());
    engine.play();
    const auto out = renderBlocks (engine, 60);

    // The glide has settled: the snapshot shows what is heard and the stretcher
    // got the ratio of it, with the speed.
    EXPECT_DOUBLE_EQ (out.snapshots.back().transposeSemitones, 3.25);
    EXPECT_TRUE (out.snapshots.back().formantPreserved);
    EXPECT_NEAR (p.stretcher->lastPitchScale, std::exp2 (3.25 / 12.0), 1.0e-12);
    EXPECT_EQ (p.stretcher->lastSpeed, 1.0);
    EXPECT_TRUE (p.stretcher->formantsPreserved);
    // Halfway through the glide the snapshot is between the two.
    engine.setTranspose (0, 0.0);
    const auto gliding = renderBlocks (engine, 1);
    EXPECT_GT (gliding.snapshots.back().transposeSemitones, 0.0);
    EXPECT_LT (gliding.snapshots.back().transposeSemitones, 3.25);
}

} // namespace
} // namespace cvt::tunewright
