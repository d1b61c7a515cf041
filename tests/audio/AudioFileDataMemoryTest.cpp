#include "audio/AudioFileLoader.h"

#include <gtest/gtest.h>

#include <limits>

namespace cvt::tunewright
{
namespace
{
TEST (MemoryRecord, ChannelLayoutFollowsTheGivenBuffers)
{
    const float a[] = { 0.1f, 0.2f, 0.3f };
    const float b[] = { -0.5f, -0.6f, -0.7f };

    const auto both = AudioFileLoader::createFromMemory (a, b, 3, 48000.0, "both");
    EXPECT_EQ (both->numChannels, 2);
    EXPECT_EQ (both->left, std::vector<float> (a, a + 3));
    EXPECT_EQ (both->right, std::vector<float> (b, b + 3));

    const auto onlyLeft = AudioFileLoader::createFromMemory (a, nullptr, 3, 48000.0, "mono");
    EXPECT_EQ (onlyLeft->numChannels, 1);
    EXPECT_EQ (onlyLeft->right, onlyLeft->left);

    const auto onlyRight = AudioFileLoader::createFromMemory (nullptr, b, 3, 48000.0, "right");
    EXPECT_EQ (onlyRight->numChannels, 2);
    EXPECT_EQ (onlyRight->left, std::vector<float> (3, 0.0f));
    EXPECT_EQ (onlyRight->right, std::vector<float> (b, b + 3));

    const auto neither = AudioFileLoader::createFromMemory (nullptr, nullptr, 1000, 0.0, "silence");
    EXPECT_EQ (neither->numChannels, 1);
    EXPECT_EQ (neither->numSamples, 1000);
    EXPECT_EQ (neither->sampleRate, 44100.0);
    EXPECT_EQ (neither->fileName, "silence");
    EXPECT_TRUE (neither->path.isEmpty());
    EXPECT_TRUE (neither->contentHash.isEmpty());
    EXPECT_FALSE (neither->isFileRecord());
    EXPECT_TRUE (neither->isOverviewReady());

    const auto negative = AudioFileLoader::createFromMemory (a, b, -5, 44100.0, "none");
    EXPECT_EQ (negative->numSamples, 0);
}

// Damaged sources give non-finite samples and finite garbage (a float WAV full
// of 1e38, MP3 frames at 5e8): the first become silence, the rest are held to
// +-4, before any reader, the overview or the engine sees them.
TEST (MemoryRecord, NonFiniteAndHugeSamplesAreBoundedOnEveryPath)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float l[] = { inf, 0.5f, nan, -inf, 3.0e38f, -5.0e8f };
    const float r[] = { 0.25f, nan, 1.5f, 0.0f, -4.5f, 3.5f };
    const auto record = AudioFileLoader::createFromMemory (l, r, 6, 44100.0, "bad");

    EXPECT_EQ (record->left, (std::vector<float> { 0.0f, 0.5f, 0.0f, 0.0f, 4.0f, -4.0f }));
    EXPECT_EQ (record->right, (std::vector<float> { 0.25f, 0.0f, 1.5f, 0.0f, -4.0f, 3.5f }));

    std::vector<float> mono;
    ASSERT_TRUE (record->readMonoRange (0, 6, mono));
    EXPECT_EQ (mono, (std::vector<float> { 0.125f, 0.25f, 0.75f, 0.0f, 0.0f, -0.25f }));

    // Peaks are cut at 1.0 even when a sample is louder; a short record spreads
    // each frame over many bins (frame 2 covers bins 682 to 1023).
    EXPECT_EQ (record->getOverviewPeak (700), 1.0f);
    EXPECT_EQ (record->getOverviewPeak (0), 0.25f);
}

TEST (MemoryRecord, ReadsAndBounds)
{
    std::vector<float> ramp (100);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (float) i / 100.0f;
    const auto record = AudioFileLoader::createFromMemory (ramp.data(), nullptr, 100, 44100.0, "ramp");

    float l = 1.0f, r = 1.0f;
    EXPECT_TRUE (record->readSampleLockFree (42, l, r));
    EXPECT_EQ (l, 0.42f);
    EXPECT_EQ (r, 0.42f);
    for (int64_t outside : { int64_t (-1), int64_t (100) })
    {
        EXPECT_TRUE (record->readSampleLockFree (outside, l, r));
        EXPECT_EQ (l, 0.0f);
        EXPECT_EQ (r, 0.0f);
    }

    std::vector<float> out;
    ASSERT_TRUE (record->readMonoRange (90, 100, out));
    ASSERT_EQ (out.size(), 10u);
    EXPECT_EQ (out.front(), 0.9f);
    EXPECT_FALSE (record->readMonoRange (100, 1, out));

    // Prefetch calls are harmless on memory records.
    record->requestPrefetch (50);
    record->setLoopPrefetch (10, true);
    record->primeSampleBlocking (10);
}

struct OverviewCase
{
    int64_t frames;
};
void PrintTo (const OverviewCase& c, std::ostream* os) { *os << c.frames << " frames"; }


class MemoryOverview : public ::testing::TestWithParam<OverviewCase> {};

// Every frame lands in exactly one bin, including lengths that are not
// multiples of 2,048 and files shorter than the bin count.
TEST_P (MemoryOverview, EachFramesPeakLandsInItsBin)
{
    const int64_t frames = GetParam().frames;
    for (int64_t spike : { int64_t (0), frames / 3, frames - 1 })
    {
        std::vector<float> signal ((size_t) frames, 0.0f);
        signal[(size_t) spike] = -0.75f;
        const auto record = AudioFileLoader::createFromMemory (signal.data(), nullptr, frames, 44100.0, "spike");
        ASSERT_EQ (record->overviewPeaks.size(), 2048u);

        int lit = 0;
        for (int bin = 0; bin < 2048; ++bin)
            lit += record->getOverviewPeak (bin) == 0.75f;
        EXPECT_GE (lit, 1) << "spike at " << spike;
        const double width = (double) frames / 2048.0;
        // Short files stretch a frame over several bins; long ones give it one.
        EXPECT_LE (lit, std::max (1, (int) std::ceil (1.0 / width) + 1)) << "spike at " << spike;
    }
}

INSTANTIATE_TEST_SUITE_P (Lengths, MemoryOverview,
                          ::testing::Values (OverviewCase { 1 }, OverviewCase { 1000 }, OverviewCase { 2048 },
                                             OverviewCase { 4097 }, OverviewCase { 100003 }));

TEST (MemoryRecord, EmptyRecordHasAnAllZeroOverview)
{
    const auto record = AudioFileLoader::createFromMemory (nullptr, nullptr, 0, 44100.0, "empty");
    EXPECT_EQ (record->overviewPeaks.size(), 2048u);
    EXPECT_EQ (record->getOverviewPeak (0), 0.0f);
    std::vector<float> out { 1.0f };
    EXPECT_FALSE (record->readMonoRange (0, 1, out));
    EXPECT_TRUE (out.empty());
}
} // namespace
} // namespace cvt::tunewright
