// The offline render as exports and tunewright-cli use it: a mark in the song
// lands at its time / speed in the output, and a streamed four-stem song,
// rendered far faster than a device would play it while other threads load
// the machine, has no silence the song does not have and ends with the song.
#include "audio/OfflineRender.h"
#include "EngineTestSupport.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace cvt::tunewright
{
namespace
{
constexpr double rate = 44100.0;
// The stretcher reports where its output came from to within 2 ms of input
// (TimeStretchRubberBand.ReportedLatencyMatchesWhereTheMarksComeOut); below
// normal speed that is more than 2 ms of output.
double tolerance (double speed)
{
    return 0.002 * rate * std::max (1.0, 1.0 / speed);
}

std::vector<float> renderLeft (const RenderSettings& settings)
{
    std::vector<float> left;
    const auto outcome = renderOffline (settings, [&] (const float* l, const float*, int n) {
        left.insert (left.end(), l, l + n);
        return true;
    });
    EXPECT_TRUE (outcome.ok) << outcome.error;
    EXPECT_EQ (outcome.frames, (int64_t) left.size());
    return left;
}

AudioFileDataPtr loadFile (const juce::File& file)
{
    auto loaded = AudioFileLoader::loadFromFile (file);
    EXPECT_TRUE (loaded.ok) << loaded.error;
    return loaded.data;
}

TEST (OfflineRender, MarksLandAtTheirTimeOverSpeedWithinTwoMillisecondsOfSongTime)
{
    test::TempDir dir;
    const test::Marks marks;
    const auto song = loadFile (test::writeWav (dir.file ("marks.wav"), 2, rate, (int64_t) (6 * rate), 32,
                                                [&] (int, int64_t i) { return marks.value (i); }));
    for (const double speed : { 0.5, 0.75, 1.0, 1.5 })
    {
        SCOPED_TRACE (speed);
        RenderSettings settings;
        settings.song = song;
        settings.speed = speed;
        const auto out = renderLeft (settings);
        EXPECT_EQ ((int64_t) out.size(), std::llround (6.0 * rate / speed));

        const auto centres = test::burstCentroids (out);
        ASSERT_EQ (centres.size(), 6u);
        for (size_t k = 0; k < centres.size(); ++k)
        {
            const double expected = (double) (marks.first + (int64_t) k * marks.period) / speed;
            EXPECT_NEAR (centres[k], expected, tolerance (speed)) << "mark " << k;
        }
    }
}

TEST (OfflineRender, SelectionAndRepeatedLoopStartOnTheirFirstFrame)
{
    test::TempDir dir;
    const test::Marks marks;
    const auto song = loadFile (test::writeWav (dir.file ("marks.wav"), 2, rate, (int64_t) (6 * rate), 32,
                                                [&] (int, int64_t i) { return marks.value (i); }));
    RenderSettings settings;
    settings.song = song;
    settings.speed = 0.75;
    // From 1.0 s to 3.0 s: the marks at 1.5 and 2.5 s, at 0.5 and 1.5 s / 0.75.
    settings.startSample = (int64_t) rate;
    settings.endSample = (int64_t) (3 * rate);
    auto out = renderLeft (settings);
    EXPECT_EQ ((int64_t) out.size(), std::llround (2.0 * rate / 0.75));
    auto centres = test::burstCentroids (out);
    ASSERT_EQ (centres.size(), 2u);
    EXPECT_NEAR (centres[0], 0.5 * rate / 0.75, tolerance (0.75));
    EXPECT_NEAR (centres[1], 1.5 * rate / 0.75, tolerance (0.75));

    // The loop 2.0 ... 3.0 s three times: its one mark, once a pass.
    settings.startSample = 0;
    settings.endSample = 0;
    settings.loop = true;
    settings.loopStart = (int64_t) (2 * rate);
    settings.loopEnd = (int64_t) (3 * rate);
    settings.repeats = 3;
    out = renderLeft (settings);
    EXPECT_EQ ((int64_t) out.size(), std::llround (3.0 * rate / 0.75));
    centres = test::burstCentroids (out);
    ASSERT_EQ (centres.size(), 3u);
    for (size_t k = 0; k < 3; ++k)
        EXPECT_NEAR (centres[k], (0.5 + (double) k) * rate / 0.75, tolerance (0.75)) << "pass " << k;
}

// Keeps both cores busy and the disk reading while renders run.
class Load
{
public:
    explicit Load (const juce::File& bigFile)
    {
        threads.emplace_back ([this] {
            volatile double x = 1.0;
            while (! stop.load())
                for (int i = 0; i < 100000; ++i)
                    x = x * 1.0000001 + 1.0e-9;
        });
        threads.emplace_back ([this, bigFile] {
            std::vector<char> buffer (1 << 20);
            while (! stop.load())
            {
                juce::FileInputStream in (bigFile);
                while (! stop.load() && in.read (buffer.data(), (int) buffer.size()) > 0)
                {
                }
            }
        });
    }
    ~Load()
    {
        stop.store (true);
        for (auto& t : threads)
            t.join();
    }

private:
    std::atomic<bool> stop { false };
    std::vector<std::thread> threads;
};

// The longest run of frames quieter than `level` inside [from, to).
int64_t longestQuietRun (const std::vector<float>& signal, size_t from, size_t to, float level)
{
    int64_t longest = 0, run = 0;
    for (size_t i = from; i < std::min (to, signal.size()); ++i)
    {
        run = std::abs (signal[i]) < level ? run + 1 : 0;
        longest = std::max (longest, run);
    }
    return longest;
}

TEST (OfflineRender, StreamedFourStemSongUnderLoadHasNoGapAndEndsWithTheSong)
{
    test::TempDir dir;
    // 48 kHz stems of 9 s: seven pages each, more than the prefetch keeps ahead.
    constexpr double stemRate = 48000.0;
    const auto frames = (int64_t) (9 * stemRate);
    RenderSettings settings;
    settings.song = loadFile (test::writeWav (dir.file ("song.wav"), 2, stemRate, frames, 16));
    settings.stems.mode = AudioSourceMode::stems;
    settings.outputRate = 22050.0;
    for (int k = 0; k < 4; ++k)
    {
        const double frequency = 200.0 + 110.0 * k;
        settings.stems.stems[(size_t) k].audio =
            loadFile (test::writeWav (dir.file ("stem" + juce::String (k) + ".wav"), 2, stemRate, frames, 16,
                                      [=] (int, int64_t i) { return test::sine (frequency, stemRate, 0.2f) (0, i); }));
    }
    const auto big = dir.file ("big.bin");
    {
        juce::FileOutputStream out (big);
        std::vector<char> block (1 << 20, 'x');
        for (int i = 0; i < 64; ++i)
            out.write (block.data(), block.size());
    }
    Load load (big);

    const double speeds[] = { 1.0, 1.5, 0.75 };
    for (int run = 0; run < 200; ++run)
    {
        settings.speed = speeds[run % 3];
        // Fresh pages each time, as an export opens its own.
        juce::String error;
        ASSERT_TRUE (useOwnStreams (settings, error)) << error;
        const auto out = renderLeft (settings);
        const auto expected = std::llround ((double) frames / stemRate * settings.outputRate / settings.speed);
        ASSERT_EQ ((int64_t) out.size(), expected) << "run " << run;
        // Four sines of 0.2 never fall quiet for 10 ms together; the first and
        // last 5 ms fade.
        const auto edge = (size_t) (0.005 * settings.outputRate);
        ASSERT_LT (longestQuietRun (out, edge, out.size() - edge, 0.01f), (int64_t) (0.01 * settings.outputRate))
            << "run " << run << " at speed " << settings.speed;
    }
}

} // namespace
} // namespace cvt::tunewright
