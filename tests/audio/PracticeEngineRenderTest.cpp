// The practice engine's render path, sample by sample: with a pass-through
// stretcher the device output is exactly what the engine read, so reads, the
// device-rate step, the input-frame carry, the loop and its crossfade, the stem
// mix rules, gain ramps, clipping, meters and the end of the song can be
// checked against the source itself.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
using test::indexValue;
using test::PassThroughEngine;
using test::renderBlocks;
constexpr double rate = 44100.0;

TEST (PracticeEngineRender, ReadsTheSongFrameByFrameAtTheSameRate)
{
    PassThroughEngine fixture (test::makeSong (100000, rate, test::indexRamp()));
    auto& engine = *fixture.engine;
    engine.seekToSample (1234);
    engine.play();
    const auto out = renderBlocks (engine, 20);
    // The first block fades in; from the second on, every frame is the source's.
    for (size_t i = 512; i < out.left.size(); ++i)
    {
        ASSERT_EQ (out.left[i], indexValue (1234 + (int64_t) i)) << i;
        ASSERT_EQ (out.right[i], -indexValue (1234 + (int64_t) i)) << i;
    }
    EXPECT_EQ (out.snapshots.back().playheadSample, 1234 + 19 * 512);  // the last block's first frame

    // Frames rendered while playing count up by the block; the stamp moves on.
    for (size_t k = 1; k < out.snapshots.size(); ++k)
    {
        EXPECT_EQ (out.snapshots[k].renderedFrames, out.snapshots[k - 1].renderedFrames + 512);
        EXPECT_GE (out.snapshots[k].publishedAtMs, out.snapshots[k - 1].publishedAtMs);
    }
    EXPECT_GT (out.snapshots.back().publishedAtMs, 0.0);
    EXPECT_EQ (out.snapshots.back().numSamples, 100000);
    EXPECT_TRUE (out.snapshots.back().isPlaying);
    EXPECT_FALSE (out.snapshots.back().stemMixActive);
}

TEST (PracticeEngineRender, StepsThroughASongAtItsOwnRateOnAnotherDevice)
{
    // The ramp is linear, which cubic interpolation reproduces exactly.
    struct Case
    {
        double songRate, deviceRate;
    };
    for (const auto& c : { Case { 48000.0, 44100.0 }, Case { 22050.0, 48000.0 }, Case { 44100.0, 96000.0 } })
    {
        SCOPED_TRACE (juce::String (c.songRate) + " on " + juce::String (c.deviceRate));
        PassThroughEngine fixture (test::makeSong (200000, c.songRate, test::indexRamp()), c.deviceRate);
        auto& engine = *fixture.engine;
        engine.play();
        const auto out = renderBlocks (engine, 30);
        const double step = c.songRate / c.deviceRate;
        for (size_t i = 512; i < out.left.size(); i += 37)
            ASSERT_NEAR (out.left[i], (float) (step * (double) i) / 1048576.0f, 2.0e-6f) << i;
        EXPECT_EQ (out.snapshots.back().playheadSample, std::llround (step * 29 * 512));
    }
}

TEST (PracticeEngineRender, FeedsSpeedTimesTheBlockInInputFramesCarryingTheFraction)
{
    for (const double speed : { 0.25, 0.5, 0.7, 1.0, 1.37, 1.5 })
    {
        SCOPED_TRACE (speed);
        PassThroughEngine fixture (test::makeSong (500000, rate, test::constant (0.1f, 0.1f)));
        auto& engine = *fixture.engine;
        engine.setSpeed (speed);
        engine.play();
        fixture.stretcher->inputCounts.clear();
        renderBlocks (engine, 200);

        const auto& counts = fixture.stretcher->inputCounts;
        ASSERT_EQ (counts.size(), 200u);
        int64_t total = 0;
        for (const int m : counts)
        {
            EXPECT_GE (m, (int) std::floor (512 * speed));
            EXPECT_LE (m, (int) std::ceil (512 * speed));
            total += m;
        }
        EXPECT_NEAR ((double) total, 200 * 512 * speed, 1.0);
        EXPECT_DOUBLE_EQ (engine.getSnapshot().speed, speed);
    }
}

TEST (PracticeEngineRender, SpeedChangesGlideWithAFiftyMillisecondTimeConstant)
{
    PassThroughEngine fixture (test::makeSong (500000, rate, test::constant (0.1f, 0.1f)));
    auto& engine = *fixture.engine;
    engine.play();
    renderBlocks (engine, 2);
    engine.setSpeed (0.5);
    const auto out = renderBlocks (engine, 60);
    // After one block a fraction 1 - exp(-512 / 2205) of the way; after 60, there.
    const double k = 1.0 - std::exp (-512.0 / (0.05 * rate));
    EXPECT_NEAR (out.snapshots[0].speed, 1.0 - 0.5 * k, 1e-9);
    EXPECT_LT (out.snapshots[1].speed, out.snapshots[0].speed);
    EXPECT_DOUBLE_EQ (out.snapshots.back().speed, 0.5);
}

TEST (PracticeEngineRender, PlaysToTheEndOnceThenStopsThere)
{
    const int64_t length = 20000;
    PassThroughEngine fixture (test::makeSong (length, rate, test::indexRamp()));
    auto& engine = *fixture.engine;
    engine.seekToSample (length - 3000);
    engine.play();
    const auto out = renderBlocks (engine, 10);
    for (int64_t i = 512; i < 3000; ++i)
        ASSERT_EQ (out.left[(size_t) i], indexValue (length - 3000 + i)) << i;
    for (size_t i = 3000; i < out.left.size(); ++i)
        ASSERT_EQ (out.left[i], 0.0f) << i;

    const auto& last = out.snapshots.back();
    EXPECT_FALSE (last.isPlaying);
    EXPECT_TRUE (last.atEnd);
    EXPECT_EQ (last.playheadSample, length);
}

TEST (PracticeEngineRender, LoopCrossfadesTheTailIntoTheMaterialBeforeA)
{
    // A one-second loop: the last 441 samples before B blend into the 441 that
    // lead into A, so that after the wrap A continues the line without a jump.
    const int64_t a = 44100, b = 88200, fade = 441;
    PassThroughEngine fixture (test::makeSong (200000, rate, test::indexRamp()));
    auto& engine = *fixture.engine;
    ASSERT_TRUE (engine.setLoopA (a));
    ASSERT_TRUE (engine.setLoopB (b));
    ASSERT_TRUE (engine.setLoopEnabled (true));
    renderBlocks (engine, 1);
    engine.play();
    const auto out = renderBlocks (engine, 260);  // three times round

    const auto expected = [&] (int64_t i)
    {
        const int64_t p = a + i % (b - a);
        if (p < b - fade)
            return indexValue (p);
        const double t = (double) (p - (b - fade)) / (double) fade;
        return (float) ((1.0 - t) * indexValue (p) + t * indexValue (a - fade + (p - (b - fade))));
    };
    for (size_t i = 512; i < out.left.size(); ++i)
        ASSERT_NEAR (out.left[i], expected ((int64_t) i), 1.0e-6f) << i;

    // Across the seam the line moves on by one step plus the 1/441 of the old
    // material left in the crossfade's last frame (a jump of B - A without it).
    for (int64_t seam = b - a; seam < (int64_t) out.left.size(); seam += b - a)
        EXPECT_LT (std::abs (out.left[(size_t) seam] - out.left[(size_t) seam - 1]),
                   ((float) (b - a) / (float) fade + 1.5f) / 1048576.0f) << seam;

    // The playhead follows the loop round.
    int wraps = 0;
    for (size_t k = 1; k < out.snapshots.size(); ++k)
    {
        EXPECT_GE (out.snapshots[k].playheadSample, a);
        EXPECT_LT (out.snapshots[k].playheadSample, b);
        wraps += out.snapshots[k].playheadSample < out.snapshots[k - 1].playheadSample ? 1 : 0;
    }
    EXPECT_EQ (wraps, 3);
}

TEST (PracticeEngineRender, StemMixFollowsTheMuteAndSoloRules)
{
    // Stem k holds the constant 2^k / 2^16, so the mix spells which stems sound.
    PassThroughEngine fixture (test::makeSong (300000, rate, test::constant (0.9f, 0.9f)));
    auto& engine = *fixture.engine;
    for (int k = 0; k < 15; ++k)  // slot 15 stays empty
        engine.setStemAudio (k, test::makeSong (300000, rate, test::constant ((float) (1 << k) / 65536.0f, 0.0f)));
    engine.setSourceMode (AudioSourceMode::stems);
    engine.play();
    renderBlocks (engine, 2);

    struct Case
    {
        const char* name;
        std::vector<int> muted, soloed;
        int expectedMask;
    };
    const int all = (1 << 15) - 1;
    const Case cases[] = {
        { "everything", {}, {}, all },
        { "two muted", { 3, 9 }, {}, all & ~(1 << 3) & ~(1 << 9) },
        { "one soloed", {}, { 5 }, 1 << 5 },
        { "two soloed, one of them muted", { 5 }, { 5, 7 }, 1 << 7 },
        { "solo of the empty slot counts for nothing", {}, { 15 }, all },
        { "the only solo muted", { 4 }, { 4 }, 0 },
        { "all muted", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14 }, {}, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        engine.clearAllStemSoloAndMute();
        for (int k : c.muted)
            engine.setStemMuted (k, true);
        for (int k : c.soloed)
            engine.setStemSolo (k, true);
        const auto out = renderBlocks (engine, 2);
        EXPECT_EQ (out.left.back(), (float) c.expectedMask / 65536.0f);
        EXPECT_EQ (out.snapshots.back().noActiveStems, c.expectedMask == 0);
        EXPECT_TRUE (out.snapshots.back().stemMixActive);
    }

    engine.clearAllStemSoloAndMute();
    engine.setSourceMode (AudioSourceMode::original);
    const auto song = renderBlocks (engine, 2);
    EXPECT_EQ (song.left.back(), 0.9f);
    EXPECT_FALSE (song.snapshots.back().stemMixActive);
    EXPECT_FALSE (song.snapshots.back().noActiveStems);
}

TEST (PracticeEngineRender, StemsAreMappedByGainOffsetRateAndLength)
{
    const int64_t songLength = 200000;
    PassThroughEngine fixture (test::makeSong (songLength, rate, test::constant (0.9f, 0.9f)));
    auto& engine = *fixture.engine;
    // Slot 0: the index ramp starting 1,000 samples late, at gain 2.
    engine.setStemAudio (0, test::makeSong (songLength, rate, [] (int c, int64_t i) { return c == 0 ? indexValue (i) : 0.0f; }));
    engine.setStemOffsetSamples (0, 1000);
    engine.setStemGain (0, 2.0f);
    // Slot 1: a 48 kHz ramp on the right, 500 song samples early, only 60,000 samples long.
    engine.setStemAudio (1, test::makeSong (60000, 48000.0, [] (int c, int64_t i) { return c == 1 ? indexValue (i) : 0.0f; }));
    engine.setStemOffsetSamples (1, -500);
    engine.setSourceMode (AudioSourceMode::stems);
    engine.play();
    const auto out = renderBlocks (engine, 120);

    const double ratio = 48000.0 / rate;
    for (int64_t p = 512; p < (int64_t) out.left.size(); p += 61)
    {
        const float left = p < 1000 ? 0.0f : 2.0f * indexValue (p - 1000);
        const double stemAt = ratio * (double) (p + 500);
        const float right = stemAt >= 60000.0 ? 0.0f : (float) (stemAt / 1048576.0);
        ASSERT_NEAR (out.left[(size_t) p], left, 1e-6f) << p;
        ASSERT_NEAR (out.right[(size_t) p], right, 2e-6f) << p;
    }
}

TEST (PracticeEngineRender, MissingPagesHoldThePositionInsteadOfSkipping)
{
    // A record whose frames from 3,000 on are not there yet, as a streamed file
    // whose page is still being decoded: reads there fail.
    for (const bool asStem : { false, true })
    {
        SCOPED_TRACE (asStem ? "stem" : "song");
        auto partial = std::make_shared<AudioFileData>();
        partial->sampleRate = rate;
        partial->numSamples = 20000;
        for (int64_t i = 0; i < 3000; ++i)
        {
            partial->left.push_back (indexValue (i));
            partial->right.push_back (-indexValue (i));
        }

        PassThroughEngine fixture (asStem ? test::makeSong (20000, rate, test::constant (0.0f, 0.0f)) : partial);
        auto& engine = *fixture.engine;
        if (asStem)
        {
            engine.setStemAudio (0, partial);
            engine.setSourceMode (AudioSourceMode::stems);
        }
        engine.seekToSample (1000);
        engine.play();
        auto out = renderBlocks (engine, 8);
        const auto held = out.snapshots.back();
        EXPECT_TRUE (held.isPlaying);
        EXPECT_FALSE (held.atEnd);
        EXPECT_LE (held.playheadSample, 3000);
        for (size_t i = 2000; i < out.left.size(); ++i)
            ASSERT_EQ (out.left[i], 0.0f) << i;

        // The page arrives: playback goes on from exactly where it stopped.
        for (int64_t i = 3000; i < 20000; ++i)
        {
            partial->left.push_back (indexValue (i));
            partial->right.push_back (-indexValue (i));
        }
        out = renderBlocks (engine, 4);
        const auto resumeAt = std::find_if (out.left.begin(), out.left.end(), [] (float v) { return v != 0.0f; });
        ASSERT_NE (resumeAt, out.left.end());
        const auto first = (size_t) (resumeAt - out.left.begin());
        for (size_t i = first; i < out.left.size(); ++i)
            ASSERT_EQ (out.left[i], indexValue (3000 + (int64_t) (i - first))) << i;
    }
}

TEST (PracticeEngineRender, MonoDeviceGetsTheAverageOfLeftAndRight)
{
    PassThroughEngine fixture (test::makeSong (100000, rate, test::constant (0.5f, 0.1f)));
    auto& engine = *fixture.engine;
    engine.play();
    const auto out = renderBlocks (engine, 3, 512, 1);
    EXPECT_FLOAT_EQ (out.left.back(), 0.3f);
    // With more than two device channels, the others stay silent.
    float left[256], right[256], third[256];
    float* channels[3] = { left, right, third };
    std::fill (third, third + 256, 1.0f);
    engine.processBlock (channels, 3, 256, false);
    EXPECT_EQ (left[255], 0.5f);
    EXPECT_EQ (right[255], 0.1f);
    EXPECT_EQ (third[255], 0.0f);
}

TEST (PracticeEngineRender, OutputGainRampsWithoutSteps)
{
    PassThroughEngine fixture (test::makeSong (500000, rate, test::constant (0.5f, 0.5f)));
    auto& engine = *fixture.engine;
    engine.play();
    renderBlocks (engine, 2);
    engine.setOutputGainLinear (0.0f);
    auto out = renderBlocks (engine, 40);
    engine.setOutputGainLinear (2.0f);
    renderBlocks (engine, 60, out);

    // The steepest part of a glide is its first block: a fraction k of the way,
    // spread evenly over the block's 512 samples (here 0 to 2 on a 0.5 signal).
    const float k = 1.0f - std::exp (-512.0f / (0.05f * (float) rate));
    EXPECT_LT (test::largestStep (out.left), 0.5f * 2.0f * k / 512.0f * 1.01f);
    EXPECT_NEAR (out.left[40 * 512 - 1], 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ (out.left.back(), 1.0f);
    EXPECT_FLOAT_EQ (out.snapshots.back().peakLeft, 1.0f);
}

TEST (PracticeEngineRender, ClipIndicatorLatchesAboveTheThresholdUntilCleared)
{
    PassThroughEngine fixture (test::makeSong (500000, rate, test::constant (0.6f, -0.6f)));
    auto& engine = *fixture.engine;
    engine.play();
    EXPECT_FALSE (renderBlocks (engine, 3).snapshots.back().clipped);
    engine.setOutputGainLinear (1.7f);  // 1.02 after the glide
    EXPECT_TRUE (renderBlocks (engine, 30).snapshots.back().clipped);
    engine.setOutputGainLinear (1.0f);
    const auto stillLatched = renderBlocks (engine, 30);
    EXPECT_TRUE (stillLatched.snapshots.back().clipped);
    engine.clearClipIndicator();
    EXPECT_FALSE (renderBlocks (engine, 1).snapshots.back().clipped);
}

TEST (PracticeEngineRender, MetersShowTheToneAndFallBackWhenNothingPlays)
{
    PassThroughEngine fixture (test::makeSong (500000, rate, test::sine (1000.0, rate, 0.5f)));
    auto& engine = *fixture.engine;
    engine.play();
    const auto playing = renderBlocks (engine, 20).snapshots.back();

    const auto& bands = playing.spectrumBands;
    const auto loudest = std::distance (bands.begin(), std::max_element (bands.begin(), bands.end()));
    // The band holding 1 kHz on the 30 Hz ... 18 kHz log scale.
    const int expectedBand = (int) (64.0 * std::log (1000.0 / 30.0) / std::log (18000.0 / 30.0));
    EXPECT_NEAR ((double) loudest, (double) expectedBand, 1.0);
    EXPECT_GT (bands[(size_t) loudest], 0.8f);  // a half-scale sine is -6 dB of 60
    EXPECT_LT (bands[5], 0.3f);
    for (float w : playing.waveform)
        EXPECT_LE (w, 0.5f);
    EXPECT_GT (*std::max_element (playing.waveform.begin(), playing.waveform.end()), 0.3f);
    EXPECT_NEAR (playing.peakLeft, 0.5f, 0.01f);

    engine.pause();
    renderBlocks (engine, 2);
    const auto paused = renderBlocks (engine, 10).snapshots.back();
    EXPECT_LT (paused.spectrumBands[(size_t) loudest], bands[(size_t) loudest] * 0.3f);
    EXPECT_EQ (paused.peakLeft, 0.0f);
}

TEST (PracticeEngineRender, NonRealtimeBlocksAreSilentAndFlagged)
{
    PassThroughEngine fixture (test::makeSong (100000, rate, test::constant (0.5f, 0.5f)));
    auto& engine = *fixture.engine;
    engine.play();
    renderBlocks (engine, 2);
    float left[512], right[512];
    float* channels[2] = { left, right };
    std::fill (left, left + 512, 1.0f);
    const auto before = engine.getSnapshot();
    engine.processBlock (channels, 2, 512, true);
    const auto after = engine.getSnapshot();
    EXPECT_TRUE (after.offlineBypass);
    EXPECT_EQ (left[100], 0.0f);
    EXPECT_EQ (after.playheadSample, before.playheadSample);
    EXPECT_FALSE (renderBlocks (engine, 1).snapshots.back().offlineBypass);
}

TEST (PracticeEngineRender, PauseAndSeekFadeOutAndPlayFadesIn)
{
    PassThroughEngine fixture (test::makeSong (500000, rate, test::constant (0.5f, 0.5f)));
    auto& engine = *fixture.engine;
    engine.play();
    auto out = renderBlocks (engine, 3);
    EXPECT_NEAR (out.left[0], 0.5f / 512.0f, 1e-6f);  // fades in
    EXPECT_EQ (out.left[1023], 0.5f);

    engine.pause();
    out = renderBlocks (engine, 2);
    EXPECT_LT (out.left[511], 0.001f);  // faded out within the block
    EXPECT_GT (out.left[0], 0.49f);
    EXPECT_LT (test::largestStep (out.left), 0.5f / 500.0f);
    EXPECT_EQ (out.left[600], 0.0f);

    engine.play();
    renderBlocks (engine, 2);
    const auto generation = engine.getSnapshot().seekGeneration;
    engine.seekToSample (300000);
    out = renderBlocks (engine, 2);
    EXPECT_LT (test::largestStep (out.left), 0.5f / 500.0f);
    EXPECT_EQ (out.snapshots[1].seekGeneration, generation + 1);
    EXPECT_EQ (out.snapshots[1].playheadSample, 300000);
}

} // namespace
} // namespace cvt::tunewright
