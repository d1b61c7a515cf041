// Playing a song handed over in the same audio block as the play command: the
// song swap and the command are taken together, and the engine must then sound
// the song and move its playhead, for records streamed from a file and records
// held in memory, through the pass-through and the real stretcher.
#include "EngineTestSupport.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
constexpr double rate = 44100.0;
constexpr double tone = 440.0;
constexpr int blocks = 180;  // about 2 s of 512-frame blocks

AudioFileDataPtr fileRecord (const test::TempDir& dir)
{
    const auto file = test::writeWav (dir.file ("tone.wav"), 2, rate, (int64_t) (10 * rate), 32,
                                      [] (int, int64_t i) { return test::sine (tone, rate) (0, i); });
    auto loaded = AudioFileLoader::loadFromFile (file);
    EXPECT_TRUE (loaded.ok) << loaded.error;
    return loaded.data;
}

AudioFileDataPtr memoryRecord (const test::TempDir&)
{
    return test::makeSong ((int64_t) (10 * rate), rate, test::sine (tone, rate));
}

struct Case
{
    const char* name;
    AudioFileDataPtr (*record) (const test::TempDir&);
    bool realStretcher;
    double deviceRate;
};

TEST (PracticeEngineSongSwap, PlayBeforeTheFirstBlockSoundsTheSongAndMovesThePlayhead)
{
    for (const auto& c : { Case { "file, pass-through, 44.1 kHz", fileRecord, false, 44100.0 },
                           Case { "memory, pass-through, 44.1 kHz", memoryRecord, false, 44100.0 },
                           Case { "file, pass-through, 48 kHz", fileRecord, false, 48000.0 },
                           Case { "memory, pass-through, 48 kHz", memoryRecord, false, 48000.0 },
                           Case { "file, Rubber Band, 44.1 kHz", fileRecord, true, 44100.0 },
                           Case { "memory, Rubber Band, 44.1 kHz", memoryRecord, true, 44100.0 },
                           Case { "file, Rubber Band, 48 kHz", fileRecord, true, 48000.0 },
                           Case { "memory, Rubber Band, 48 kHz", memoryRecord, true, 48000.0 } })
    {
        SCOPED_TRACE (c.name);
        test::TempDir dir;
        auto record = c.record (dir);
        ASSERT_NE (record, nullptr);

        auto engine = c.realStretcher ? std::make_unique<PracticeEngine>()
                                      : std::make_unique<PracticeEngine> (std::make_unique<test::PassThroughStretcher>());
        engine->prepare (c.deviceRate, 512, 2);
        engine->setSong (record, PracticeEngine::StemPolicy::clearStems);
        engine->play();
        const auto out = test::renderBlocks (*engine, blocks);

        const auto& last = out.snapshots.back();
        EXPECT_TRUE (last.isPlaying);
        // The playhead has moved by what was heard: about the 2 s rendered, less
        // the stretcher's latency.
        const double renderedSongSamples = blocks * 512 * rate / c.deviceRate;
        EXPECT_GT ((double) last.playheadSample, 0.75 * renderedSongSamples);
        EXPECT_LE ((double) last.playheadSample, renderedSongSamples + 1.0);

        // The last second is the tone at its level and pitch.
        const int tail = 32768;
        const float* end = out.left.data() + out.left.size() - tail;
        EXPECT_NEAR (test::toneLevel (end, tail, tone, c.deviceRate), 0.5, 0.05);
        EXPECT_NEAR (test::dominantFrequency (end, tail, c.deviceRate), tone, tone * 0.005);
    }
}

} // namespace
} // namespace cvt::tunewright
