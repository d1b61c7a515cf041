// The audio thread's read paths (frame by frame and by ranges) while the stream
// thread recycles pages: they never allocate or lock, every read that reports a
// hit returns the right samples, and a miss reads as silence.
#include "audio/AudioFileLoader.h"
#include "audio/AudioStreamState.h"
#include "support/AllocationCounter.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace cvt::tunewright
{
namespace
{
// Every frame of the file tells its own index (exactly, in 32-bit float), so a
// read served from another page of the same slot shows.
float frameValue (int channel, int64_t frame)
{
    const float value = (float) frame / 1048576.0f;
    return channel == 0 ? value : -value;
}

enum class ReadKind
{
    frameByFrame,  // readSampleLockFree
    ranges         // readRangeLockFree, runs of 1 ... 3,000 frames that cross pages and the file's ends
};

struct ReadCounts
{
    int64_t hits = 0, misses = 0, wrong = 0;
};

// Reads [start, start + count) the chosen way and checks what it gets: hits are
// the file's frames (silence outside it), a missed frame reads as silence, and a
// range read leaves the frames after a miss alone.
void readAndCheck (const AudioFileData& song, ReadKind kind, int64_t start, int count, float* left, float* right,
                   ReadCounts& counts)
{
    const auto expected = [&] (int channel, int64_t at)
    { return at < 0 || at >= song.numSamples ? 0.0f : frameValue (channel, at); };

    if (kind == ReadKind::frameByFrame)
    {
        for (int i = 0; i < count; ++i)
        {
            float l = 0.0f, r = 0.0f;
            if (song.readSampleLockFree (start + i, l, r))
            {
                ++counts.hits;
                counts.wrong += (l != expected (0, start + i) || r != expected (1, start + i));
            }
            else
            {
                ++counts.misses;
                counts.wrong += (l != 0.0f || r != 0.0f);
            }
        }
        return;
    }

    constexpr float untouched = 7.0f;  // no frame of the file holds it
    std::fill (left, left + count, untouched);
    std::fill (right, right + count, untouched);
    const auto read = song.readRangeLockFree (start, count, left, right);
    counts.wrong += (read < 0 || read > count);
    for (int64_t i = 0; i < std::min<int64_t> (read, count); ++i)
        counts.wrong += (left[i] != expected (0, start + i) || right[i] != expected (1, start + i));
    counts.hits += read;
    if (read < count)
    {
        ++counts.misses;
        counts.wrong += (left[read] != 0.0f || right[read] != 0.0f);
        for (int64_t i = read + 1; i < count; ++i)
            counts.wrong += (left[i] != untouched || right[i] != untouched);
    }
}

TEST (AudioThreadReads, NeverAllocateNeverLockAndHitsAreExact)
{
    test::TempDir dir;
    constexpr int64_t page = AudioFileData::pageLength;
    const int64_t frames = 48 * page;  // more pages than the pool, so pages are reused
    const auto file = test::writeWav (dir.file ("index.wav"), 2, 44100.0, frames, 32, frameValue);
    auto loaded = AudioFileLoader::loadFromFile (file);
    ASSERT_TRUE (loaded.ok);
    const AudioFileData& song = *loaded.data;

    for (const auto kind : { ReadKind::frameByFrame, ReadKind::ranges })
    {
        SCOPED_TRACE (kind == ReadKind::ranges ? "ranges" : "frame by frame");
        ReadCounts counts;
        test::ThreadActivity activity;
        std::vector<float> left (4096), right (4096);
        std::thread audioThread ([&]
        {
            juce::Random random (3);
            test::resetThreadActivity();
            int64_t position = 0;
            for (int block = 0; block < 6000; ++block)
            {
                // Mostly steady playback, with a jump now and then as a user would
                // seek, sometimes to just before the start or the end of the file.
                if (block % 200 == 0)
                {
                    const int64_t target = random.nextInt64() % frames;
                    position = block % 1000 == 0 ? -1000 : block % 1000 == 600 ? frames - 1500 : std::abs (target);
                }
                song.requestPrefetch (std::clamp<int64_t> (position + 512, 0, frames - 1));
                const int count = kind == ReadKind::ranges ? 1 + random.nextInt (3000) : 512;
                readAndCheck (song, kind, position, count, left.data(), right.data(), counts);
                position += count;
                if (position >= frames + 2000)
                    position = 0;
                if (block % 8 == 0)
                    std::this_thread::yield();
            }
            activity = test::threadActivity();
        });

        // Meanwhile the message thread moves the loop and primes, as seeks do.
        for (int i = 0; i < 30; ++i)
        {
            song.setLoopPrefetch ((i * 7 % 48) * page, i % 3 != 0);
            song.primeSampleBlocking ((i * 13 % 48) * page);
            juce::Thread::sleep (2);
        }
        audioThread.join();

        EXPECT_EQ (activity.allocations, 0);
        EXPECT_EQ (activity.lockCalls, 0);
        EXPECT_EQ (counts.wrong, 0);
        // The reader runs far faster than real time, so misses are expected; what
        // matters is that the thread keeps serving it.
        EXPECT_GT (counts.hits, 100000);
    }
}

// A record in memory answers range reads the same way: its frames, silence outside.
TEST (AudioThreadReads, MemoryRecordsReadRangesWithSilenceOutside)
{
    const int64_t frames = 5000;
    std::vector<float> l ((size_t) frames), r ((size_t) frames);
    for (int64_t i = 0; i < frames; ++i)
    {
        l[(size_t) i] = frameValue (0, i);
        r[(size_t) i] = frameValue (1, i);
    }
    const auto song = AudioFileLoader::createFromMemory (l.data(), r.data(), frames, 44100.0, "index");
    ReadCounts counts;
    std::vector<float> left (3000), right (3000);
    for (const int64_t start : { (int64_t) -100, (int64_t) 0, (int64_t) 1234, frames - 10, frames + 5 })
        readAndCheck (*song, ReadKind::ranges, start, 3000, left.data(), right.data(), counts);
    EXPECT_EQ (counts.wrong, 0);
    EXPECT_EQ (counts.misses, 0);
}

// The counter itself must see what it claims to count, or the test above proves nothing.
TEST (AudioThreadReads, CounterSeesAllocationsAndLocks)
{
    test::resetThreadActivity();
    auto* p = new std::vector<int> (10);
    asm volatile ("" : : "r"(p) : "memory");  // keep the allocation from being elided
    delete p;
    juce::CriticalSection lock;
    {
        const juce::ScopedLock sl (lock);
    }
    const auto activity = test::threadActivity();
    EXPECT_GE (activity.allocations, 1);
    EXPECT_GE (activity.lockCalls, 1);
}
} // namespace
} // namespace cvt::tunewright
