// The practice engine with its real stretcher (Rubber Band R3), driven as an
// audio device drives it: pitch and duration at every speed, the published
// playhead against what comes out, a long loop without clicks, stems at other
// rates, lengths and offsets, the mix rules heard as tones, and an audio thread
// that never allocates, locks or frees media while the message thread changes
// everything under it.
#include "EngineTestSupport.h"
#include "HeapCallCounter.h"
#include "support/AllocationCounter.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace cvt::tunewright
{
namespace
{
using test::renderBlocks;
constexpr double rate = 44100.0;
constexpr int blockSize = 512;

std::unique_ptr<PracticeEngine> preparedEngine (double deviceRate = rate)
{
    auto engine = std::make_unique<PracticeEngine>();
    engine->prepare (deviceRate, blockSize, 2);
    return engine;
}

void loadSong (PracticeEngine& engine, AudioFileDataPtr song)
{
    engine.setSong (std::move (song), PracticeEngine::StemPolicy::clearStems);
    renderBlocks (engine, 1);
}

// Plays until the engine reports the end (or `maxSeconds` of output).
test::Rendered playToTheEnd (PracticeEngine& engine, double maxSeconds)
{
    test::Rendered out;
    engine.play();
    const int maxBlocks = (int) (maxSeconds * rate / blockSize);
    for (int k = 0; k < maxBlocks; ++k)
    {
        renderBlocks (engine, 1, out);
        if (out.snapshots.back().atEnd)
            break;
    }
    return out;
}

AudioFileDataPtr loadFile (const juce::File& file)
{
    auto loaded = AudioFileLoader::loadFromFile (file);
    EXPECT_TRUE (loaded.ok) << loaded.error;
    return loaded.data;
}

TEST (PracticeEngineRealtime, SineKeepsItsPitchAndLastsLengthOverSpeed)
{
    // 2.9 s: short enough that the loader decodes the whole file up front.
    const int64_t frames = (int64_t) (2.9 * rate);
    test::TempDir dir;
    const auto file = test::writeWav (dir.file ("a440.wav"), 2, rate, frames, 16,
                                      [] (int, int64_t i) { return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (double) i / rate); });

    for (const bool fromFile : { false, true })
    {
        for (const double speed : { 0.25, 0.5, 1.0, 1.5 })
        {
            SCOPED_TRACE (juce::String (fromFile ? "file, speed " : "memory, speed ") + juce::String (speed));
            auto engine = preparedEngine();
            loadSong (*engine, fromFile ? loadFile (file) : test::makeSong (frames, rate, test::sine (440.0, rate)));
            engine->setSpeed (speed);
            const auto out = playToTheEnd (*engine, 20.0);
            ASSERT_TRUE (out.snapshots.back().atEnd);
            EXPECT_EQ (out.snapshots.back().playheadSample, frames);

            size_t first = 0, last = 0;
            for (size_t i = 0; i < out.left.size(); ++i)
                if (std::abs (out.left[i]) > 0.25f)
                    (first == 0 ? first : last) = i;
            const double heardSeconds = (double) (last - first) / rate;
            EXPECT_NEAR (heardSeconds, 2.9 / speed, 2.9 / speed * 0.01);

            const size_t middle = (first + last) / 2;
            const double found = test::dominantFrequency (out.left.data() + middle - 8192, 16384, rate);
            EXPECT_NEAR (found, 440.0, 440.0 * 0.002);
        }
    }
}

struct HeardCase
{
    double speed;
    double songRate;
    double deviceRate;
};

// Largest distance (ms of song time) between where the marks come out and
// where the published playhead says the listener is.
double worstPlayheadError (const test::Rendered& out, const test::Marks& marks, double speed, double songRate,
                           double deviceRate, size_t fromFrame = 0, double untilSongSeconds = 1.0e9)
{
    double worst = 0.0;
    int counted = 0;
    for (double centre : test::burstCentroids (out.left))
    {
        if (centre < (double) fromFrame)
            continue;
        const auto block = (size_t) (centre / blockSize);
        const auto& snapshot = out.snapshots[block];
        const double heard = (double) snapshot.playheadSample + (centre - (double) (block * blockSize)) * speed * songRate / deviceRate;
        if (heard > untilSongSeconds * songRate)
            continue;
        worst = std::max (worst, std::abs (heard - marks.nearestCentre (heard)));
        ++counted;
    }
    EXPECT_GE (counted, 3);
    return worst / songRate * 1000.0;
}

TEST (PracticeEngineRealtime, PlayheadIsWhatIsHeardAtEverySpeedAndAfterASeek)
{
    const HeardCase cases[] = { { 0.25, 44100.0, 44100.0 }, { 0.5, 44100.0, 44100.0 }, { 1.0, 44100.0, 44100.0 },
                                { 1.5, 44100.0, 44100.0 }, { 1.0, 48000.0, 44100.0 }, { 0.5, 44100.0, 48000.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("speed ") + juce::String (c.speed) + ", song " + juce::String (c.songRate) + " Hz, device "
                      + juce::String (c.deviceRate) + " Hz");
        test::Marks marks;
        marks.first = (int64_t) (0.5 * c.songRate);
        marks.period = (int64_t) c.songRate;
        marks.length = (int64_t) (0.2 * c.songRate);
        marks.rate = c.songRate;
        auto engine = preparedEngine (c.deviceRate);
        loadSong (*engine, test::makeSong ((int64_t) (30 * c.songRate), c.songRate, [&] (int, int64_t i) { return marks.value (i); }));
        engine->setSpeed (c.speed);
        engine->play();

        const int blocksForSixMarks = (int) (6.0 / c.speed * c.deviceRate / blockSize);
        auto out = renderBlocks (*engine, blocksForSixMarks);
        const double beforeSeek = worstPlayheadError (out, marks, c.speed, c.songRate, c.deviceRate);
        EXPECT_LT (beforeSeek, 3.0);

        // Seek 14.3 s in while playing: the marks after the jump line up again.
        const size_t seekAt = out.left.size();
        engine->seekToSample ((int64_t) (14.3 * c.songRate));
        renderBlocks (*engine, blocksForSixMarks, out);
        const double afterSeek = worstPlayheadError (out, marks, c.speed, c.songRate, c.deviceRate, seekAt);
        EXPECT_LT (afterSeek, 3.0);
        RecordProperty (("worst playhead error ms at speed " + juce::String (c.speed) + ", " + juce::String (c.songRate / 1000.0, 1)
                         + " kHz song, " + juce::String (c.deviceRate / 1000.0, 1) + " kHz device").toStdString(),
                        juce::String (std::max (beforeSeek, afterSeek), 2).toStdString());
    }
}

TEST (PracticeEngineRealtime, PlayheadIsWhatIsHeardFromAStreamedFile)
{
    test::TempDir dir;
    const test::Marks marks;  // 200 ms marks each second from 0.5 s
    // 2.9 s are decoded at load; the rest streams while the test paces itself.
    const auto file = test::writeWav (dir.file ("marks.wav"), 2, rate, (int64_t) (12 * rate), 16,
                                      [&] (int, int64_t i) { return marks.value (i); });
    auto engine = preparedEngine();
    loadSong (*engine, loadFile (file));
    engine->play();
    test::Rendered out;
    for (int k = 0; k < (int) (10 * rate / blockSize); ++k)
    {
        renderBlocks (*engine, 1, out);
        if (k % 8 == 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (2));  // let the stream thread keep up
    }
    EXPECT_LT (worstPlayheadError (out, marks, 1.0, rate, rate), 3.0);
}

TEST (PracticeEngineRealtime, OneSecondLoopRepeatsForTwentySecondsWithoutAClick)
{
    for (const double speed : { 1.0, 0.5 })
    {
        SCOPED_TRACE (speed);
        // Two tones whose periods do not divide the loop: a seam without the
        // crossfade would jump.
        const auto material = [] (int, int64_t i)
        {
            const double t = (double) i / rate;
            return 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t)
                   + 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 330.7 * t);
        };
        std::vector<float> source ((size_t) (5 * rate));
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = material (0, (int64_t) i);

        auto engine = preparedEngine();
        loadSong (*engine, test::makeSong ((int64_t) source.size(), rate, material));
        ASSERT_TRUE (engine->setLoopA ((int64_t) rate));
        ASSERT_TRUE (engine->setLoopB ((int64_t) (2 * rate)));
        ASSERT_TRUE (engine->setLoopEnabled (true));
        engine->setSpeed (speed);
        renderBlocks (*engine, 1);
        engine->play();
        const auto out = renderBlocks (*engine, (int) (20 * rate / blockSize));

        EXPECT_LT (test::largestStep (out.left), test::largestStep (source) * 1.25f);
        int wraps = 0;
        for (size_t k = 1; k < out.snapshots.size(); ++k)
        {
            const auto playhead = out.snapshots[k].playheadSample;
            EXPECT_TRUE (playhead >= (int64_t) rate && playhead < (int64_t) (2 * rate)) << playhead;
            wraps += playhead < out.snapshots[k - 1].playheadSample ? 1 : 0;
        }
        EXPECT_NEAR (wraps, 20.0 * speed, 1.0);
    }
}

// Audio records that note the thread on which they die.
struct DeathWatch
{
    std::thread::id audioThread;
    std::atomic<int> diedOnAudioThread { 0 };
    std::atomic<int> died { 0 };

    AudioFileDataPtr watch (AudioFileDataPtr record)
    {
        struct Holder
        {
            AudioFileDataPtr record;
            DeathWatch* watch;
            ~Holder()
            {
                ++watch->died;
                if (std::this_thread::get_id() == watch->audioThread)
                    ++watch->diedOnAudioThread;
            }
        };
        std::shared_ptr<Holder> holder (new Holder { std::move (record), this });
        return AudioFileDataPtr (holder, holder->record.get());
    }
};

TEST (PracticeEngineRealtime, AudioThreadNeverAllocatesLocksOrFreesMediaWhileEverythingChanges)
{
    test::TempDir dir;
    const auto songFile = test::writeWav (dir.file ("song.wav"), 2, rate, (int64_t) (20 * rate), 16);
    const auto stemFile = test::writeWav (dir.file ("stem48.wav"), 2, 48000.0, (int64_t) (20 * 48000.0), 16);

    DeathWatch deaths;
    int created = 0;
    auto fileRecord = [&] (const juce::File& f) { ++created; return deaths.watch (loadFile (f)); };
    auto memoryRecord = [&] (double frequency)
    {
        ++created;
        return deaths.watch (test::makeSong ((int64_t) (10 * rate), rate, test::sine (frequency, rate, 0.05f)));
    };

    auto engine = std::make_unique<PracticeEngine>();
    std::atomic<bool> running { true };
    std::atomic<bool> ready { false };
    test::ThreadActivity activity;
    test::HeapCalls heap;
    int64_t blocks = 0;

    std::thread audio ([&]
    {
        engine->prepare (rate, blockSize, 2);
        std::vector<float> left (blockSize), right (blockSize);
        float* channels[2] = { left.data(), right.data() };
        test::resetThreadActivity();
        test::resetHeapCallsOnThisThread();
        ready = true;
        while (running.load())
        {
            engine->processBlock (channels, 2, blockSize, false);
            ++blocks;
            std::this_thread::yield();
        }
        activity = test::threadActivity();
        heap = test::heapCallsOnThisThread();
    });
    deaths.audioThread = audio.get_id();
    while (! ready.load())
        std::this_thread::yield();

    const auto pause = [] { std::this_thread::sleep_for (std::chrono::milliseconds (3)); };
    for (int round = 0; round < 3; ++round)
    {
        engine->setSong (round % 2 == 0 ? memoryRecord (220.0) : fileRecord (songFile), PracticeEngine::StemPolicy::clearStems);
        pause();
        engine->play();
        for (int k = 0; k < stemSlotCount; ++k)
        {
            engine->setStemAudio (k, k % 4 == 0 ? fileRecord (stemFile) : memoryRecord (300.0 + 100.0 * k));
            engine->setStemName (k, stemSlotDefaultName (k));
            if (k % 5 == 0)
                pause();
        }
        engine->setSourceMode (AudioSourceMode::stems);
        pause();
        for (int k = 0; k < 20; ++k)
        {
            engine->setSpeed (0.25 + 0.0625 * k); // 1.0 at k = 12: the stretcher rests and starts again
            engine->setTranspose (k % 5 == 0 ? 0 : k % 7 - 3, k % 3 == 0 ? 0.0 : 25.0);
            engine->setFormantPreserved (k % 2 == 0);
            engine->setStemMuted (k % 16, k % 3 == 0);
            engine->setStemSolo ((k * 7) % 16, k % 4 == 0);
            engine->setStemGain (k % 16, 0.2f * (float) (k % 6));
            engine->setStemOffsetSamples ((k * 5) % 16, (k - 10) * 2000);
            engine->setOutputGainLinear (0.5f + 0.1f * (float) (k % 10));
            if (k % 4 == 0)
                engine->seekToSample (k * 20000);
            if (k % 5 == 1)
                engine->skipSeconds (-3.0);
            if (k == 7)
            {
                engine->setLoopA (50000);
                engine->setLoopB (80000);
                engine->setLoopEnabled (true);
            }
            if (k == 12)
                engine->setStemAudio (3, nullptr);
            if (k == 15)
                engine->setSong (fileRecord (songFile), PracticeEngine::StemPolicy::keepStems);
            if (k % 6 == 0)
                engine->togglePlayPause();
            engine->clearClipIndicator();
            (void) engine->getSnapshot();
            (void) engine->getStemSet();
            pause();
        }
        engine->setSourceMode (AudioSourceMode::original);
        engine->clearLoop();
        engine->stop();
        pause();
    }
    engine->setSong (nullptr, PracticeEngine::StemPolicy::clearStems);
    pause();
    running = false;
    audio.join();

    EXPECT_GT (blocks, 100);
    EXPECT_EQ (activity.allocations, 0);
    EXPECT_EQ (activity.lockCalls, 0);
    EXPECT_EQ (heap.allocations, 0);
    EXPECT_EQ (heap.frees, 0);
    engine.reset();
    EXPECT_EQ (deaths.died.load(), created);
    EXPECT_EQ (deaths.diedOnAudioThread.load(), 0);
}

TEST (PracticeEngineRealtime, StemsAtOtherRatesLengthsAndOffsetsPlayInTime)
{
    test::TempDir dir;
    test::Marks songMarks;  // the song's time axis: 44.1 kHz
    test::Marks stemMarks = songMarks;
    stemMarks.first = 24000;  // the same instants at 48 kHz
    stemMarks.period = 48000;
    stemMarks.length = 9600;
    stemMarks.rate = 48000.0;
    const auto stemFile = test::writeWav (dir.file ("marks48.wav"), 2, 48000.0, (int64_t) (2.7 * 48000), 16,
                                          [&] (int, int64_t i) { return stemMarks.value (i); });

    auto engine = preparedEngine();
    loadSong (*engine, test::makeSong ((int64_t) (12 * rate), rate, test::constant (0.0f, 0.0f)));
    engine->setStemAudio (0, loadFile (stemFile));
    // A 2-second 700 Hz stem that starts 4 s into the song.
    engine->setStemAudio (1, test::makeSong ((int64_t) (2 * 22050), 22050.0, test::sine (700.0, 22050.0, 0.1f)));
    engine->setStemOffsetSamples (1, (int64_t) (4 * rate));
    engine->setSourceMode (AudioSourceMode::stems);

    for (const double speed : { 1.0, 0.5 })
    {
        SCOPED_TRACE (speed);
        engine->stop();
        engine->setSpeed (speed);
        renderBlocks (*engine, 2);
        engine->play();
        const auto out = renderBlocks (*engine, (int) (7.0 / speed * rate / blockSize));
        EXPECT_LT (worstPlayheadError (out, songMarks, speed, rate, rate, 0, 3.0), 3.0);  // the marks stem lasts 2.7 s

        // The 700 Hz stem sounds between 4 and 6 s of song time only.
        const auto levelAt = [&] (double songSeconds)
        {
            for (size_t b = 0; b < out.snapshots.size(); ++b)
                if (out.snapshots[b].playheadSample >= (int64_t) (songSeconds * rate))
                    return test::toneLevel (out.left.data() + b * blockSize, 8192, 700.0, rate);
            return -1.0;
        };
        EXPECT_LT (levelAt (3.5), 0.01);
        EXPECT_NEAR (levelAt (4.8), 0.1, 0.03);
        EXPECT_LT (levelAt (6.3), 0.01);
    }
}

TEST (PracticeEngineRealtime, SixteenStemTonesFollowTheMixRules)
{
    const auto frequency = [] (int k) { return 300.0 + 170.0 * k; };
    auto engine = preparedEngine();
    loadSong (*engine, test::makeSong ((int64_t) (8 * rate), rate, test::constant (0.0f, 0.0f)));
    for (int k = 0; k < stemSlotCount; ++k)
        engine->setStemAudio (k, test::makeSong ((int64_t) (8 * rate), rate, test::sine (frequency (k), rate, 0.04f)));
    engine->setSourceMode (AudioSourceMode::stems);

    struct Case
    {
        const char* name;
        std::function<void (PracticeEngine&)> set;
        std::function<double (int)> expectedLevel;  // per stem, at song time 2.5 s
    };
    const Case cases[] = {
        { "all", [] (PracticeEngine&) {}, [] (int) { return 0.04; } },
        { "mutes", [] (PracticeEngine& e) { e.setStemMuted (2, true); e.setStemMuted (11, true); },
          [] (int k) { return k == 2 || k == 11 ? 0.0 : 0.04; } },
        { "solos, one muted", [] (PracticeEngine& e) { e.setStemSolo (4, true); e.setStemSolo (9, true); e.setStemMuted (9, true); },
          [] (int k) { return k == 4 ? 0.04 : 0.0; } },
        { "gains", [] (PracticeEngine& e) { e.setStemGain (6, 3.0f); e.setStemGain (7, 0.0f); },
          [] (int k) { return k == 6 ? 0.12 : (k == 7 ? 0.0 : 0.04); } },
        { "stem 13 starts 3 s late", [] (PracticeEngine& e) { e.setStemOffsetSamples (13, (int64_t) (3 * rate)); },
          [] (int k) { return k == 13 ? 0.0 : 0.04; } },
        { "stem 14 6 s early, past its end", [] (PracticeEngine& e) { e.setStemOffsetSamples (14, (int64_t) (-6 * rate)); },
          [] (int k) { return k == 14 ? 0.0 : 0.04; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        engine->clearAllStemSoloAndMute();
        for (int k = 0; k < stemSlotCount; ++k)
        {
            engine->setStemGain (k, 1.0f);
            engine->setStemOffsetSamples (k, 0);
        }
        c.set (*engine);
        engine->seekToSample ((int64_t) (1.8 * rate));
        engine->play();
        const auto out = renderBlocks (*engine, (int) (0.9 * rate / blockSize));
        engine->pause();
        renderBlocks (*engine, 2);

        const float* window = out.left.data() + out.left.size() - 16384;
        for (int k = 0; k < stemSlotCount; ++k)
        {
            const double level = test::toneLevel (window, 16384, frequency (k), rate);
            const double expected = c.expectedLevel (k);
            if (expected == 0.0)
                EXPECT_LT (level, 0.004) << "stem " << k;
            else
                EXPECT_NEAR (level, expected, expected * 0.2) << "stem " << k;
        }
    }
}

} // namespace
} // namespace cvt::tunewright
