// The audio thread's read path while the stream thread recycles pages: it never
// allocates or locks, and every read that reports a hit returns the right sample.
#include "audio/AudioFileLoader.h"
#include "audio/AudioStreamState.h"
#include "support/AllocationCounter.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <thread>

namespace cvt::tunewright
{
namespace
{
TEST (AudioThreadReads, NeverAllocateNeverLockAndHitsAreExact)
{
    test::TempDir dir;
    constexpr int64_t page = AudioFileData::pageLength;
    const int64_t frames = 48 * page;  // more pages than the pool, so pages are reused
    const auto file = test::writeWav (dir.file ("ramp.wav"), 2, 44100.0, frames, 32, test::rampValue);
    auto loaded = AudioFileLoader::loadFromFile (file);
    ASSERT_TRUE (loaded.ok);
    const AudioFileData& song = *loaded.data;

    int64_t hits = 0, misses = 0, wrong = 0;
    test::ThreadActivity activity;
    std::thread audioThread ([&]
    {
        juce::Random random (3);
        test::resetThreadActivity();
        int64_t position = 0;
        for (int block = 0; block < 6000; ++block)
        {
            // Mostly steady playback, with a jump now and then as a user would seek.
            if (block % 200 == 0)
                position = random.nextInt64() % frames;
            if (position < 0)
                position = -position;
            song.requestPrefetch (position + 512);
            for (int i = 0; i < 512; ++i, ++position)
            {
                float l = 0.0f, r = 0.0f;
                const int64_t at = position % frames;
                if (song.readSampleLockFree (at, l, r))
                {
                    ++hits;
                    wrong += (l != test::rampValue (0, at) || r != test::rampValue (1, at));
                }
                else
                {
                    ++misses;
                }
            }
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
    EXPECT_EQ (wrong, 0);
    // The reader runs far faster than real time, so misses are expected; what
    // matters is that the thread keeps serving it.
    EXPECT_GT (hits, 100000);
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
