// The count-in: clicks at the chosen tempo, at the output rate whatever the
// speed, the first accented, then the loop from A on the beat after the last
// click; only with the loop on, again at every start from A, and without a
// heap call on the audio thread.
#include "EngineTestSupport.h"
#include "HeapCallCounter.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
constexpr double songRate = 44100.0;
constexpr int64_t loopA = (int64_t) songRate;
constexpr int64_t loopB = (int64_t) (2 * songRate);

// Renders straight into preallocated buffers, so that the only heap calls on
// this thread are the engine's.
struct Device
{
    Device (PracticeEngine& e, int64_t frames, int block) : engine (e), left ((size_t) frames), right ((size_t) frames), blockSize (block) {}

    void render (int64_t frames)
    {
        for (int64_t end = std::min (done + frames, (int64_t) left.size()); done + blockSize <= end; done += blockSize)
        {
            float* channels[2] = { left.data() + done, right.data() + done };
            engine.processBlock (channels, 2, blockSize, false);
        }
    }

    PracticeEngine& engine;
    std::vector<float> left, right;
    int blockSize;
    int64_t done = 0;
};

// Starts of the bursts: the first sample above a threshold after at least
// 5 ms of quiet.
std::vector<int64_t> onsets (const std::vector<float>& signal, int64_t from, int64_t to, double rate)
{
    std::vector<int64_t> found;
    int64_t quiet = (int64_t) rate;
    for (int64_t i = from; i < to; ++i)
    {
        if (std::abs (signal[(size_t) i]) > 1.0e-3f)
        {
            if (quiet >= (int64_t) (0.005 * rate))
                found.push_back (i);
            quiet = 0;
        }
        else
        {
            ++quiet;
        }
    }
    return found;
}

float peakBetween (const std::vector<float>& signal, int64_t from, int64_t to)
{
    float peak = 0.0f;
    for (int64_t i = from; i < to; ++i)
        peak = std::max (peak, std::abs (signal[(size_t) i]));
    return peak;
}

TEST (CountIn, ClicksFallOnTheBeatAndTheLoopStartsFromAOnTheNextOne)
{
    struct Case
    {
        double chosenBpm;
        int clicks;
        double deviceRate;
        int blockSize;
        double speed;
        double songTempo = 0.0; // 0: not known
        bool atSongTempo = true;
        double bpm = chosenBpm; // what clicks
    };
    const Case cases[] = {
        { 120.0, 4, 44100.0, 512, 1.0 },
        { 97.0, 3, 44100.0, 441, 1.0 },
        { 60.0, 1, 48000.0, 256, 1.0 },
        { 200.0, 7, 48000.0, 480, 0.5 }, // clicks at the output rate, not stretched
        // The song's own tempo, as it plays: slowed to 75 % a 128 BPM song counts in at 96.
        { 120.0, 4, 44100.0, 512, 0.75, 128.0, true, 96.0 },
        { 120.0, 2, 48000.0, 480, 1.5, 100.0, true, 150.0 },
        { 80.0, 3, 44100.0, 512, 0.75, 128.0, false, 80.0 }, // the chosen tempo asked for
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bpm) + " bpm, " + juce::String (c.clicks) + " clicks at " + juce::String (c.deviceRate) + " Hz, speed " + juce::String (c.speed) + ", song tempo " + juce::String (c.songTempo));
        test::PassThroughEngine fixture (test::makeSong (4 * loopA, songRate, test::indexRamp()), c.deviceRate, c.blockSize);
        auto& engine = *fixture.engine;
        ASSERT_TRUE (engine.setLoopA (loopA));
        ASSERT_TRUE (engine.setLoopB (loopB));
        ASSERT_TRUE (engine.setLoopEnabled (true));
        engine.setSpeed (c.speed);
        engine.setCountIn ({ true, c.chosenBpm, c.clicks, c.atSongTempo });
        engine.setSongTempo (c.songTempo);

        const auto beat = [&] (int k) { return countInBeatFrame (k, c.bpm, c.deviceRate); };
        Device device (engine, beat (c.clicks) + (int64_t) c.deviceRate, c.blockSize);
        device.render (3 * c.blockSize); // stopped: silence
        const int64_t start = device.done;
        test::resetHeapCallsOnThisThread();
        engine.play();
        device.render (c.blockSize);
        EXPECT_TRUE (engine.getSnapshot().countingIn);
        device.render ((int64_t) device.left.size());
        const auto heap = test::heapCallsOnThisThread();
        EXPECT_EQ (heap.allocations, 0);
        EXPECT_EQ (heap.frees, 0);

        // Every click within a millisecond of its beat, the song on the beat after the last.
        // (At half speed the pass-through stretcher leaves gaps in the song: the
        // search stops just after it starts.)
        const auto found = onsets (device.left, start, start + beat (c.clicks) + (int64_t) (0.004 * c.deviceRate), c.deviceRate);
        ASSERT_EQ (found.size(), (size_t) c.clicks + 1);
        const double millisecond = c.deviceRate / 1000.0;
        for (int k = 0; k <= c.clicks; ++k)
            EXPECT_NEAR ((double) found[(size_t) k], (double) (start + beat (k)), millisecond) << (k < c.clicks ? "click " : "song at ") << k;
        EXPECT_FALSE (engine.getSnapshot().countingIn);

        // The song is the loop from A: past the fade-in, each frame holds its index.
        if (c.speed == 1.0 && c.deviceRate == songRate)
        {
            const int64_t songStart = start + beat (c.clicks);
            for (int64_t j = c.blockSize; j < c.blockSize + 64; ++j)
                ASSERT_FLOAT_EQ (device.left[(size_t) (songStart + j)], test::indexValue (loopA + j)) << j;
        }
        // The first click is the accented one.
        if (c.clicks > 1)
        {
            EXPECT_GT (peakBetween (device.left, found[0], found[1]), 1.3f * peakBetween (device.left, found[1], found[1] + beat (1)));
        }
    }
}

TEST (CountIn, OnlyWithTheLoopOnAndAgainAtEveryStartFromA)
{
    test::PassThroughEngine fixture (test::makeSong (4 * loopA, songRate, test::constant (0.25f, 0.25f)));
    auto& engine = *fixture.engine;
    engine.setCountIn ({ true, 120.0, 2 });
    const int64_t countIn = countInBeatFrame (2, 120.0, songRate);
    Device device (engine, 8 * loopA, 512);

    // Without a loop the song plays at once.
    engine.play();
    device.render (512);
    EXPECT_FALSE (engine.getSnapshot().countingIn);
    EXPECT_NEAR (device.left[511], 0.25f, 1.0e-6f);

    // With the loop on, play counts in first and the loop starts from A, after
    // a stop as after a pause in the middle of the loop. A stop during the
    // count-in ends it (a block later: the engine fades out before a stop).
    ASSERT_TRUE (engine.setLoopA (loopA));
    ASSERT_TRUE (engine.setLoopB (loopB));
    ASSERT_TRUE (engine.setLoopEnabled (true));
    for (const bool cutShort : { true, false })
    {
        SCOPED_TRACE (cutShort ? "stopped during the count-in" : "played through");
        engine.stop();
        device.render (2 * 512);
        engine.play();
        device.render (512);
        EXPECT_TRUE (engine.getSnapshot().countingIn);
        EXPECT_EQ (engine.getSnapshot().playheadSample, loopA);
        if (cutShort)
        {
            engine.stop();
            device.render (2 * 512);
            EXPECT_FALSE (engine.getSnapshot().countingIn);
            EXPECT_FALSE (engine.getSnapshot().isPlaying);
            continue;
        }
        device.render (countIn + 2 * 512);
        EXPECT_FALSE (engine.getSnapshot().countingIn);
        EXPECT_GT (engine.getSnapshot().playheadSample, loopA);
    }
    engine.pause();
    device.render (2 * 512);
    engine.play();
    device.render (512);
    EXPECT_TRUE (engine.getSnapshot().countingIn);
    EXPECT_EQ (engine.getSnapshot().playheadSample, loopA);
    device.render (countIn);

    // Switched off, play from A starts the song at once.
    engine.setCountIn ({ false, 120.0, 2 });
    engine.stop();
    device.render (2 * 512);
    engine.play();
    device.render (512);
    EXPECT_FALSE (engine.getSnapshot().countingIn);
    EXPECT_NEAR (device.left[(size_t) device.done - 1], 0.25f, 1.0e-6f);
}

TEST (CountIn, SettingsAreHeldToWhatCanPlay)
{
    struct Case
    {
        CountInSettings asked, held;
    };
    const Case cases[] = {
        { { true, 10.0, 0 }, { true, 30.0, 1 } },
        { { true, 1000.0, 99 }, { true, 300.0, 16 } },
        { { false, std::nan (""), 4 }, { false, 120.0, 4 } },
    };
    PracticeEngine engine (std::make_unique<test::PassThroughStretcher>());
    for (const auto& c : cases)
    {
        engine.setCountIn (c.asked);
        const auto held = engine.getCountIn();
        EXPECT_EQ (held.enabled, c.held.enabled);
        EXPECT_EQ (held.bpm, c.held.bpm);
        EXPECT_EQ (held.clicks, c.held.clicks);
        EXPECT_EQ (held.atSongTempo, c.asked.atSongTempo);
    }
}

} // namespace
} // namespace cvt::tunewright
