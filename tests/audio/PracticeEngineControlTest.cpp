// The practice engine's control operations: clamping, the loop rules, seeks,
// the transport commands as the audio thread takes them, song and stem swaps,
// the stem set and the published snapshot. A pass-through stretcher keeps the
// heard position equal to the read position.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
using test::PassThroughEngine;
using test::renderBlocks;
constexpr double rate = 44100.0;

AudioFileDataPtr tenSecondSong()
{
    return test::makeSong ((int64_t) (10 * rate), rate, test::sine (220.0, rate));
}

TEST (PracticeEngineControl, ClampsSpeedAndGainsAndReportsEveryMixChange)
{
    PracticeEngine engine (std::make_unique<test::PassThroughStretcher>());
    int changes = 0;
    engine.onMixChanged = [&] { ++changes; };

    struct Case
    {
        double speed;
        double expectedSpeed;
    };
    for (const auto& c : { Case { 2.0, 1.5 }, Case { 0.1, 0.25 }, Case { 0.8, 0.8 }, Case { 1.5, 1.5 } })
    {
        engine.setSpeed (c.speed);
        EXPECT_DOUBLE_EQ (engine.getSpeed(), c.expectedSpeed);
    }
    engine.setSpeed (std::nan (""));
    EXPECT_DOUBLE_EQ (engine.getSpeed(), 1.5);

    engine.setOutputGainLinear (-1.0f);
    EXPECT_EQ (engine.getOutputGainLinear(), 0.0f);
    engine.setOutputGainLinear (3.0f);
    EXPECT_EQ (engine.getOutputGainLinear(), 2.0f);

    engine.setStemGain (4, 10.0f);
    engine.setStemGain (5, -1.0f);
    engine.setStemGain (16, 0.5f);  // no such slot
    const auto stems = engine.getStemSet();
    EXPECT_EQ (stems.stems[4].gain, 4.0f);
    EXPECT_EQ (stems.stems[5].gain, 0.0f);
    EXPECT_EQ (stems.stems[6].gain, 1.0f);

    engine.setStemMuted (2, true);
    engine.setStemSolo (3, true);
    engine.setStemOffsetSamples (7, -300);
    engine.setSourceMode (AudioSourceMode::stems);
    engine.clearAllStemSoloAndMute();
    engine.setStemName (1, "Lead vocal");  // a name is not part of the mix
    // 4 speeds + 2 output gains + 2 valid stem gains + mute, solo, offset, mode, clear.
    EXPECT_EQ (changes, 4 + 2 + 2 + 5);

    const auto after = engine.getStemSet();
    EXPECT_FALSE (after.stems[2].muted);
    EXPECT_FALSE (after.stems[3].solo);
    EXPECT_EQ (after.stems[7].offsetSamples, -300);
    EXPECT_EQ (after.stems[1].name, "Lead vocal");
    EXPECT_EQ (after.mode, AudioSourceMode::stems);
}

TEST (PracticeEngineControl, LoopNeedsAQuarterSecondAndASong)
{
    PracticeEngine songless (std::make_unique<test::PassThroughStretcher>());
    EXPECT_FALSE (songless.setLoopA (0));
    EXPECT_FALSE (songless.setLoopB (rate));
    EXPECT_FALSE (songless.setLoopEnabled (true));

    PassThroughEngine fixture (tenSecondSong());
    auto& engine = *fixture.engine;
    ASSERT_TRUE (engine.setLoopA (44100));
    EXPECT_FALSE (engine.setLoopB (44100 + 11024));  // one sample short of 0.25 s
    ASSERT_TRUE (engine.setLoopB (44100 + 11025));
    ASSERT_TRUE (engine.setLoopEnabled (true));
    EXPECT_TRUE (engine.getSnapshot().loopEnabled);

    // Moving A so that less than a quarter second remains switches the loop off.
    ASSERT_TRUE (engine.setLoopA (44101));
    auto snapshot = engine.getSnapshot();
    EXPECT_FALSE (snapshot.loopEnabled);
    EXPECT_EQ (snapshot.loopStartSample, 44101);
    EXPECT_EQ (snapshot.loopEndSample, 44100 + 11025);

    // Enabling refuses a loop that is too short, and stays off.
    EXPECT_FALSE (engine.setLoopEnabled (true));
    EXPECT_FALSE (engine.getSnapshot().loopEnabled);

    // Points are clamped into the song.
    ASSERT_TRUE (engine.setLoopA (-5));
    ASSERT_TRUE (engine.setLoopB (1'000'000'000));
    snapshot = engine.getSnapshot();
    EXPECT_EQ (snapshot.loopStartSample, 0);
    EXPECT_EQ (snapshot.loopEndSample, (int64_t) (10 * rate));
    EXPECT_TRUE (engine.toggleLoop());
    EXPECT_TRUE (engine.getSnapshot().loopEnabled);

    engine.clearLoop();
    snapshot = engine.getSnapshot();
    EXPECT_FALSE (snapshot.loopEnabled);
    EXPECT_EQ (snapshot.loopStartSample, 0);
    EXPECT_EQ (snapshot.loopEndSample, 0);
}

TEST (PracticeEngineControl, SeekOutsideAnEnabledLoopSwitchesItOffInsideKeepsIt)
{
    struct Case
    {
        int64_t target;
        bool loopStaysOn;
    };
    for (const auto& c : { Case { 60000, true }, Case { 44100, true }, Case { 88200, false }, Case { 1000, false },
                           Case { 400000, false } })
    {
        SCOPED_TRACE (c.target);
        PassThroughEngine fixture (tenSecondSong());
        auto& engine = *fixture.engine;
        engine.setLoopA (44100);
        engine.setLoopB (88200);
        ASSERT_TRUE (engine.setLoopEnabled (true));
        engine.seekToSample (c.target);
        EXPECT_EQ (engine.getSnapshot().loopEnabled, c.loopStaysOn);
        EXPECT_EQ (engine.getSnapshot().playheadSample, c.target);
    }
}

TEST (PracticeEngineControl, EnablingALoopBehindThePlayheadJumpsToItsStart)
{
    PassThroughEngine fixture (tenSecondSong());
    auto& engine = *fixture.engine;
    engine.seekToSample (200000);
    engine.play();
    renderBlocks (engine, 4);
    engine.setLoopA (44100);
    engine.setLoopB (88200);
    ASSERT_TRUE (engine.setLoopEnabled (true));
    renderBlocks (engine, 2);  // a fade-out block, then the seek
    const auto snapshot = engine.getSnapshot();
    EXPECT_EQ (snapshot.playheadSample, 44100);
    EXPECT_TRUE (snapshot.isPlaying);
}

TEST (PracticeEngineControl, SeekPastTheEndThenPlayRestartsAtTheStartOrTheLoopStart)
{
    for (const bool withLoop : { false, true })
    {
        SCOPED_TRACE (withLoop ? "loop" : "no loop");
        PassThroughEngine fixture (tenSecondSong());
        auto& engine = *fixture.engine;
        const int64_t length = (int64_t) (10 * rate);
        if (withLoop)
        {
            engine.setLoopA (100000);
            engine.setLoopB (200000);
        }

        engine.seekToSample (length + 5000);  // switches an enabled loop off, so enable it after
        auto snapshot = engine.getSnapshot();
        EXPECT_TRUE (snapshot.atEnd);
        EXPECT_EQ (snapshot.playheadSample, length);
        renderBlocks (engine, 1);
        snapshot = engine.getSnapshot();
        EXPECT_TRUE (snapshot.atEnd);
        EXPECT_EQ (snapshot.playheadSample, length);

        if (withLoop)
            engine.setLoopEnabled (true);  // the playhead is outside: a seek to A is posted
        engine.play();
        renderBlocks (engine, 1);
        snapshot = engine.getSnapshot();
        EXPECT_FALSE (snapshot.atEnd);
        EXPECT_TRUE (snapshot.isPlaying);
        EXPECT_EQ (snapshot.playheadSample, withLoop ? 100000 : 0);
    }
}

TEST (PracticeEngineControl, StopReturnsToTheLoopStartOrZeroAndPauseKeepsThePosition)
{
    PassThroughEngine fixture (tenSecondSong());
    auto& engine = *fixture.engine;
    engine.seekToSample (50000);
    engine.play();
    renderBlocks (engine, 10);
    engine.pause();
    renderBlocks (engine, 2);
    const auto paused = engine.getSnapshot();
    EXPECT_FALSE (paused.isPlaying);
    EXPECT_EQ (paused.playheadSample, 50000 + 10 * 512);  // the fade-out block, heard last
    renderBlocks (engine, 5);
    EXPECT_EQ (engine.getSnapshot().playheadSample, paused.playheadSample);

    const auto generation = engine.getSnapshot().seekGeneration;
    engine.stop();
    renderBlocks (engine, 1);
    EXPECT_EQ (engine.getSnapshot().playheadSample, 0);
    EXPECT_EQ (engine.getSnapshot().seekGeneration, generation + 1);

    engine.setLoopA (30000);
    engine.setLoopB (90000);
    engine.setLoopEnabled (true);
    renderBlocks (engine, 1);
    engine.play();
    renderBlocks (engine, 3);
    engine.stop();
    renderBlocks (engine, 2);
    EXPECT_EQ (engine.getSnapshot().playheadSample, 30000);
    EXPECT_FALSE (engine.getSnapshot().isPlaying);
}

TEST (PracticeEngineControl, TogglePlayPauseTwiceBeforeTheAudioThreadRunsPlaysOnce)
{
    PassThroughEngine fixture (tenSecondSong());
    auto& engine = *fixture.engine;
    engine.togglePlayPause();
    engine.togglePlayPause();  // the snapshot still says paused: play again
    renderBlocks (engine, 1);
    EXPECT_TRUE (engine.getSnapshot().isPlaying);
    engine.togglePlayPause();
    renderBlocks (engine, 2);
    EXPECT_FALSE (engine.getSnapshot().isPlaying);
}

TEST (PracticeEngineControl, CommandsWithoutASongDoNothing)
{
    PassThroughEngine fixture;
    auto& engine = *fixture.engine;
    engine.play();
    engine.seekToFraction (0.5);
    engine.skipSeconds (5.0);
    renderBlocks (engine, 2);
    const auto snapshot = engine.getSnapshot();
    EXPECT_FALSE (snapshot.isPlaying);
    EXPECT_EQ (snapshot.playheadSample, 0);
    EXPECT_EQ (snapshot.numSamples, 0);
    EXPECT_EQ (snapshot.sampleRate, 44100.0);
    EXPECT_EQ (engine.getSong(), nullptr);
}

TEST (PracticeEngineControl, SkipAndFractionSeeksLandWhereAsked)
{
    PassThroughEngine fixture (tenSecondSong());
    auto& engine = *fixture.engine;
    engine.seekToFraction (0.5);
    EXPECT_EQ (engine.getSnapshot().playheadSample, 220500);
    engine.skipSeconds (5.0);
    EXPECT_EQ (engine.getSnapshot().playheadSample, 441000);
    EXPECT_TRUE (engine.getSnapshot().atEnd);
    engine.skipSeconds (-20.0);
    EXPECT_EQ (engine.getSnapshot().playheadSample, 0);
    engine.seekToFraction (2.0);
    EXPECT_EQ (engine.getSnapshot().playheadSample, 441000);

    renderBlocks (engine, 1);
    engine.skipSeconds (-2.5);
    renderBlocks (engine, 1);
    EXPECT_EQ (engine.getSnapshot().playheadSample, 441000 - 110250);
    EXPECT_FALSE (engine.getSnapshot().atEnd);
}

TEST (PracticeEngineControl, SetSongKeepsOrClearsTheStems)
{
    for (const auto policy : { PracticeEngine::StemPolicy::keepStems, PracticeEngine::StemPolicy::clearStems })
    {
        const bool keep = policy == PracticeEngine::StemPolicy::keepStems;
        SCOPED_TRACE (keep ? "keep" : "clear");
        PassThroughEngine fixture (tenSecondSong());
        auto& engine = *fixture.engine;
        const auto stem = test::makeSong (1000, rate, test::constant (0.1f, 0.1f), "bass");
        engine.setStemAudio (2, stem);
        engine.setStemName (2, "BASS");
        engine.setStemMuted (2, true);
        engine.setStemGain (2, 0.5f);
        engine.setStemOffsetSamples (2, 77);
        engine.setSourceMode (AudioSourceMode::stems);
        engine.setLoopA (0);
        engine.setLoopB (50000);
        engine.setLoopEnabled (true);
        engine.play();
        renderBlocks (engine, 3);

        const auto generationBefore = engine.getSnapshot().seekGeneration;
        const auto newSong = test::makeSong ((int64_t) (3 * rate), 48000.0, test::sine (100.0, 48000.0));
        engine.setSong (newSong, policy);

        // Published at once, before the audio thread takes the song.
        auto snapshot = engine.getSnapshot();
        EXPECT_EQ (snapshot.numSamples, newSong->numSamples);
        EXPECT_EQ (snapshot.sampleRate, 48000.0);
        EXPECT_EQ (snapshot.playheadSample, 0);
        EXPECT_FALSE (snapshot.isPlaying);
        EXPECT_FALSE (snapshot.loopEnabled);
        EXPECT_GT (snapshot.seekGeneration, generationBefore);
        EXPECT_EQ (engine.getSong(), newSong);

        renderBlocks (engine, 2);
        snapshot = engine.getSnapshot();
        EXPECT_FALSE (snapshot.isPlaying);  // a new song waits, paused at 0
        EXPECT_EQ (snapshot.playheadSample, 0);
        EXPECT_EQ (snapshot.numSamples, newSong->numSamples);
        EXPECT_EQ (snapshot.loopEndSample, 0);

        const auto stems = engine.getStemSet();
        EXPECT_EQ (stems.hasAnyStem(), keep);
        EXPECT_EQ (stems.stems[2].audio, keep ? stem : nullptr);
        EXPECT_EQ (stems.stems[2].name, keep ? "BASS" : "");
        EXPECT_EQ (stems.stems[2].muted, keep);
        EXPECT_EQ (stems.stems[2].gain, keep ? 0.5f : 1.0f);
        EXPECT_EQ (stems.stems[2].offsetSamples, keep ? 77 : 0);
        EXPECT_EQ (stems.mode, keep ? AudioSourceMode::stems : AudioSourceMode::original);
    }
}

TEST (StemSet, DefaultNamesAndPresence)
{
    EXPECT_EQ (stemSlotDefaultName (0), "VOCALS");
    EXPECT_EQ (stemSlotDefaultName (5), "OTHER");
    EXPECT_EQ (stemSlotDefaultName (6), "STEM 7");
    EXPECT_EQ (stemSlotDefaultName (15), "STEM 16");
    EXPECT_EQ (stemSlotDefaultName (16), "STEM");
    EXPECT_EQ (stemSlotDefaultName (-1), "STEM");

    StemSet set;
    EXPECT_FALSE (set.hasAnyStem());
    set.stems[9].audio = AudioFileLoader::createFromMemory (nullptr, nullptr, 0, rate, "empty");
    EXPECT_FALSE (set.hasAnyStem());
    set.stems[9].audio = test::makeSong (10, rate, test::constant (0.0f, 0.0f));
    EXPECT_TRUE (set.hasAnyStem());
}

} // namespace
} // namespace cvt::tunewright
