// Reading audio ahead of a load, off the message thread: the result reaches
// the load without a second read, Cancel stops the reader and says so, a new
// request replaces the old one silently, and nothing outlives the preloader.
#include "app/MediaPreloader.h"
#include "app/ProcessorSessionTestSupport.h"

#include <atomic>
#include <thread>

namespace cvt::tunewright
{
namespace
{
using test::pumpUntil;

// A reader that takes as long as the test wants: it waits until released or
// cancelled, as a slow disk or a huge file would.
struct SlowReader
{
    std::atomic<bool> released { false };
    std::atomic<int> reads { 0 };
    std::atomic<bool> readOnMessageThread { false };

    MediaPreloader::Loader loader()
    {
        return [this] (const juce::File& file, AudioLoadControl* control)
        {
            ++reads;
            if (juce::MessageManager::getInstance()->isThisTheMessageThread())
                readOnMessageThread = true;
            while (! released.load() && (control == nullptr || ! control->cancelled.load()))
            {
                if (control != nullptr)
                    control->progress = 0.5f;
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
            if (control != nullptr && control->cancelled.load())
                return AudioLoadResult { false, nullptr, AudioFileLoader::cancelledMessage };
            return AudioFileLoader::loadFromFile (file, control);
        };
    }
};

class MediaPreloaderTest : public ::testing::Test
{
protected:
    juce::File song (const char* name = "song.wav") { return test::writeWav (dir.file (name), 2, 44100.0, 4410); }

    test::TempDir dir;
    SlowReader reader;
    MediaPreloader preloader;
};

TEST_F (MediaPreloaderTest, ReadsOffTheMessageThreadAndTheLoadTakesTheResult)
{
    preloader.setLoader (reader.loader());
    const auto file = song();
    std::vector<bool> answers;
    preloader.readAhead ({ file }, [&] (bool completed) { answers.push_back (completed); });
    EXPECT_TRUE (preloader.isReading());
    EXPECT_EQ (preloader.getCurrentFileName(), "song.wav");

    // The message loop keeps running while the file is read.
    int ticks = 0;
    test::pumpUntil ([&] { return ++ticks > 50 && preloader.getProgress() > 0.0f; });
    EXPECT_TRUE (answers.empty());
    EXPECT_NEAR (preloader.getProgress(), 0.5f, 1e-6);

    reader.released = true;
    ASSERT_TRUE (pumpUntil ([&] { return ! answers.empty(); }));
    EXPECT_EQ (answers, std::vector<bool> { true });
    EXPECT_FALSE (reader.readOnMessageThread.load());

    const auto taken = preloader.takeOrLoad (file);
    ASSERT_TRUE (taken.ok) << taken.error;
    EXPECT_EQ (taken.data->numSamples, 4410);
    EXPECT_EQ (reader.reads.load(), 1) << "the load took what was read ahead";

    preloader.takeOrLoad (file);
    EXPECT_EQ (reader.reads.load(), 2) << "each result is taken once";
}

TEST_F (MediaPreloaderTest, CancelStopsTheReaderAndSaysSoOnce)
{
    preloader.setLoader (reader.loader());
    const auto file = song();
    std::vector<bool> answers;
    preloader.readAhead ({ file, song ("stem.wav") }, [&] (bool completed) { answers.push_back (completed); });
    ASSERT_TRUE (pumpUntil ([&] { return reader.reads.load() == 1; }));
    preloader.cancel();
    EXPECT_FALSE (preloader.isReading());
    test::pumpFor (100);
    EXPECT_EQ (answers, std::vector<bool> { false });
    EXPECT_EQ (reader.reads.load(), 1) << "the second file is never read";

    reader.released = true;
    EXPECT_TRUE (preloader.takeOrLoad (file).ok);
    EXPECT_EQ (reader.reads.load(), 2) << "nothing cancelled is kept for a load";
}

TEST_F (MediaPreloaderTest, ANewRequestReplacesTheOneInProgressWithoutAWord)
{
    preloader.setLoader (reader.loader());
    std::vector<juce::String> answers;
    preloader.readAhead ({ song ("first.wav") }, [&] (bool c) { answers.push_back ("first " + juce::String (c ? "read" : "cancelled")); });
    ASSERT_TRUE (pumpUntil ([&] { return reader.reads.load() == 1; }));
    preloader.readAhead ({ song ("second.wav") }, [&] (bool c) { answers.push_back ("second " + juce::String (c ? "read" : "cancelled")); });
    reader.released = true;
    ASSERT_TRUE (pumpUntil ([&] { return ! answers.empty(); }));
    test::pumpFor (100);
    EXPECT_EQ (answers, std::vector<juce::String> { "second read" });
}

TEST_F (MediaPreloaderTest, GoingAwayWhileReadingStopsTheReaderAndNoAnswerFollows)
{
    bool answered = false;
    {
        MediaPreloader local;
        local.setLoader (reader.loader());
        local.readAhead ({ song() }, [&] (bool) { answered = true; });
        ASSERT_TRUE (pumpUntil ([&] { return reader.reads.load() == 1; }));
    }  // joins the reader, which sees the cancel
    test::pumpFor (100);
    EXPECT_FALSE (answered);
}

TEST_F (MediaPreloaderTest, AFileThatCannotBeReadReachesTheLoadWithItsSentence)
{
    const auto missing = dir.file ("nothing here.wav");
    bool completed = false;
    preloader.readAhead ({ missing }, [&] (bool c) { completed = c; });
    ASSERT_TRUE (pumpUntil ([&] { return completed; }));
    const auto result = preloader.takeOrLoad (missing);
    EXPECT_FALSE (result.ok);
    EXPECT_TRUE (result.error.isNotEmpty());
}

} // namespace
} // namespace cvt::tunewright
