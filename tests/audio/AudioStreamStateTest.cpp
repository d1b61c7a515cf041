#include "audio/AudioFileLoader.h"
#include "audio/AudioStreamState.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
constexpr int64_t page = AudioFileData::pageLength;

// Polls until the condition holds; the stream thread serves requests within a
// pass of about 10 ms, so two seconds means it never will.
template <typename Condition>
bool eventually (Condition condition)
{
    for (int i = 0; i < 400; ++i)
    {
        if (condition())
            return true;
        juce::Thread::sleep (5);
    }
    return condition();
}

class StreamedFile : public ::testing::Test
{
protected:
    AudioFileDataPtr load (int64_t frames, int channels = 1)
    {
        const auto file = test::writeWav (dir.file ("ramp.wav"), channels, 44100.0, frames, 32, test::rampValue);
        auto result = AudioFileLoader::loadFromFile (file);
        EXPECT_TRUE (result.ok) << result.error;
        return result.data;
    }

    test::TempDir dir;
};

TEST_F (StreamedFile, FarSeekMissesThenIsServedByTheThread)
{
    auto song = load (20 * page);
    const int64_t target = 15 * page + 77;
    float l = 1.0f, r = 1.0f;
    EXPECT_FALSE (song->readSampleLockFree (target, l, r));
    EXPECT_EQ (l, 0.0f);
    EXPECT_EQ (r, 0.0f);

    ASSERT_TRUE (eventually ([&] { return song->readSampleLockFree (target, l, r); }));
    EXPECT_EQ (l, test::rampValue (0, target));
    EXPECT_EQ (r, l);  // mono gives the same value on both sides

    // Four pages ahead and one behind are kept.
    const auto& stream = *song->stream;
    for (int64_t p : { 14, 15, 16, 17, 18 })
        EXPECT_TRUE (eventually ([&] { return stream.pageInSlot ((int) (p % 16)) == p; })) << "page " << p;
}

TEST_F (StreamedFile, StereoPagesKeepTheirSides)
{
    auto song = load (3 * page, 2);
    const int64_t at = 2 * page + 5;
    float l = 0.0f, r = 0.0f;
    ASSERT_TRUE (eventually ([&] { song->requestPrefetch (at); return song->readSampleLockFree (at, l, r); }));
    EXPECT_EQ (l, test::rampValue (0, at));
    EXPECT_EQ (r, test::rampValue (1, at));
}

TEST_F (StreamedFile, LoopPrefetchFillsAndEmptiesBothLoopSlots)
{
    auto song = load (20 * page);
    const auto& stream = *song->stream;
    song->setLoopPrefetch (10 * page + 100, true);
    EXPECT_TRUE (eventually ([&] { return stream.pageInLoopSlot (false) == 10 && stream.pageInLoopSlot (true) == 11; }));

    // A loop start read with the play position far away hits through the loop slots.
    float l = 0.0f, r = 0.0f;
    EXPECT_TRUE (song->readSampleLockFree (11 * page + 3, l, r));
    EXPECT_EQ (l, test::rampValue (0, 11 * page + 3));

    song->setLoopPrefetch (10 * page + 100, false);
    EXPECT_EQ (stream.pageInLoopSlot (false), -1);
    EXPECT_EQ (stream.pageInLoopSlot (true), -1);
}

TEST_F (StreamedFile, PrimingLoadsThePlayPositionAndTheLoopBeforeReturning)
{
    auto song = load (30 * page);
    song->setLoopPrefetch (20 * page, true);
    song->primeSampleBlocking (25 * page + 9);
    const auto& stream = *song->stream;
    EXPECT_EQ (stream.pageInSlot (25 % 16), 25);
    EXPECT_EQ (stream.pageInSlot (26 % 16), 26);
    EXPECT_EQ (stream.pageInLoopSlot (false), 20);
    EXPECT_EQ (stream.pageInLoopSlot (true), 21);
    float l = 0.0f, r = 0.0f;
    EXPECT_TRUE (song->readSampleLockFree (25 * page + 9, l, r));
    EXPECT_EQ (l, test::rampValue (0, 25 * page + 9));
}

TEST_F (StreamedFile, ShortFileHasOnlyPageZeroWhateverIsAsked)
{
    auto song = load (5000);
    song->setLoopPrefetch (999999, true);
    song->requestPrefetch (1 << 30);
    const auto& stream = *song->stream;
    EXPECT_TRUE (eventually ([&] { return stream.pageInLoopSlot (false) == 0; }));
    EXPECT_EQ (stream.pageInLoopSlot (true), -1);
    song->primeSampleBlocking (123456789);
    EXPECT_EQ (stream.pageInSlot (0), 0);
    for (int slot = 1; slot < 16; ++slot)
        EXPECT_EQ (stream.pageInSlot (slot), -1);
}

TEST_F (StreamedFile, ReadsOutsideTheFileAreSilentAndSucceed)
{
    auto song = load (1000);
    for (int64_t at : { int64_t (-1), int64_t (1000), int64_t (1) << 40 })
    {
        float l = 1.0f, r = 1.0f;
        EXPECT_TRUE (song->readSampleLockFree (at, l, r)) << at;
        EXPECT_EQ (l, 0.0f);
        EXPECT_EQ (r, 0.0f);
    }
}

TEST_F (StreamedFile, MonoRangeAcrossPagesAndCutAtTheEnd)
{
    const int64_t frames = 2 * page + 500;
    auto song = load (frames, 2);
    std::vector<float> out;
    ASSERT_TRUE (song->readMonoRange (page - 10, 40, out));
    ASSERT_EQ (out.size(), 40u);
    for (size_t k = 0; k < out.size(); ++k)
    {
        const int64_t at = page - 10 + (int64_t) k;
        EXPECT_EQ (out[k], (test::rampValue (0, at) + test::rampValue (1, at)) * 0.5f);
    }

    ASSERT_TRUE (song->readMonoRange (frames - 10, 100, out));
    EXPECT_EQ (out.size(), 10u);

    EXPECT_FALSE (song->readMonoRange (frames, 10, out));
    EXPECT_TRUE (out.empty());
    EXPECT_FALSE (song->readMonoRange (-1, 10, out));
    EXPECT_FALSE (song->readMonoRange (0, 0, out));
}

TEST_F (StreamedFile, OverviewMatchesTheInMemoryComputation)
{
    // A rising envelope: bin i's peak is known, and the file and memory paths must agree.
    const int64_t frames = 3 * page + 1234;
    auto envelope = [frames] (int, int64_t i) { return (float) ((double) i / (double) frames) * ((i % 2) ? 1.0f : -1.0f); };
    const auto file = test::writeWav (dir.file ("envelope.wav"), 1, 44100.0, frames, 32, envelope);
    auto loaded = AudioFileLoader::loadFromFile (file);
    ASSERT_TRUE (loaded.ok);
    const auto& song = *loaded.data;
    ASSERT_TRUE (eventually ([&] { return song.isOverviewReady(); }));

    std::vector<float> signal ((size_t) frames);
    for (int64_t i = 0; i < frames; ++i)
        signal[(size_t) i] = envelope (0, i);
    const auto memory = AudioFileLoader::createFromMemory (signal.data(), nullptr, frames, 44100.0, "envelope");

    for (int bin = 0; bin < AudioFileData::overviewBins; ++bin)
        // The file path bins frame x by floor (x / width), the memory path by
        // floor (width * bin): a boundary frame may fall on either side.
        ASSERT_NEAR (song.getOverviewPeak (bin), memory->getOverviewPeak (bin), 2.0 / (double) frames) << "bin " << bin;
    EXPECT_NEAR (song.getOverviewPeak (2047), 1.0f, 1.0e-3f);
    EXPECT_EQ (song.getOverviewPeak (2048), 0.0f);
    EXPECT_EQ (song.getOverviewPeak (-1), 0.0f);
}

TEST_F (StreamedFile, DroppingTheLastHolderStopsTheThreadPromptly)
{
    // Ask for far pages and drop the record at once, while the thread decodes.
    auto song = load (40 * page, 2);
    song->requestPrefetch (35 * page);
    std::weak_ptr<AudioFileData::StreamState> stream = song->stream;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    song.reset();
    EXPECT_TRUE (stream.expired());
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 3000.0);
}
} // namespace
} // namespace cvt::tunewright
