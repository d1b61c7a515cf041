// The alignment log: where it lives, the process header written once before
// the first entry, entries ending in a line feed, rotation above 2 MiB,
// outcome entries, appends from several threads, and a folder that cannot be
// made. The whole test program runs with HOME in a temporary folder, so the
// aligner's runs in the other suites log there and not in the user's files.
#include "align/AlignmentLog.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace cvt::tunewright
{
namespace
{
class HomeFolderSandbox : public ::testing::Environment
{
public:
    void SetUp() override
    {
        previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        previousConfig = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
        home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tunewright-home-" + juce::Uuid().toString());
        home.createDirectory();
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::unsetenv ("XDG_CONFIG_HOME");
    }

    void TearDown() override
    {
        ::setenv ("HOME", previousHome.toRawUTF8(), 1);
        if (previousConfig.isNotEmpty())
            ::setenv ("XDG_CONFIG_HOME", previousConfig.toRawUTF8(), 1);
        home.deleteRecursively();
    }

private:
    juce::File home;
    juce::String previousHome, previousConfig;
};

[[maybe_unused]] auto* const homeSandbox = ::testing::AddGlobalTestEnvironment (new HomeFolderSandbox);

int countOf (const juce::String& text, const juce::String& part)
{
    int count = 0;
    for (int at = text.indexOf (part); at >= 0; at = text.indexOf (at + 1, part))
        ++count;
    return count;
}

TEST (AlignmentLog, LivesInLogsTunewrightOfTheUsersApplicationData)
{
    const auto file = AlignmentLog::getLogFile();
    EXPECT_EQ (file.getFileName(), "alignment_log.txt");
    EXPECT_EQ (file.getParentDirectory().getFileName(), "Tunewright");
    EXPECT_EQ (file.getParentDirectory().getParentDirectory(),
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Logs"));
    EXPECT_TRUE (file.getFullPathName().startsWith (juce::SystemStats::getEnvironmentVariable ("HOME", "?")));
}

TEST (AlignmentLog, TheHeaderComesOnceBeforeTheFirstEntryAndEveryEntryEndsALine)
{
    test::TempDir dir;
    const auto log = dir.file ("Logs/Tunewright/alignment_log.txt");
    bool headerWritten = false;
    AlignmentLog::appendTo (log, "first", headerWritten);
    EXPECT_TRUE (headerWritten);
    AlignmentLog::appendTo (log, "second\n", headerWritten);
    AlignmentLog::appendTo (log, juce::String::fromUTF8 ("third \xc3\xa9t\xc3\xa9"), headerWritten);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (log.loadFileAsData (bytes));
    const auto text = juce::String::fromUTF8 ((const char*) bytes.getData(), (int) bytes.getSize());
    const auto header = AlignmentLog::processHeader();
    EXPECT_TRUE (header.startsWith ("\n======== Tunewright 0.2.0 started ")) << header;
    EXPECT_TRUE (header.endsWith (" cores ========\n")) << header;
    EXPECT_EQ (countOf (header, " | "), 3) << header;

    EXPECT_TRUE (text.startsWith ("\n======== Tunewright 0.2.0 started ")) << text;
    EXPECT_TRUE (text.fromFirstOccurrenceOf (" cores ========\n", false, false)
                     == juce::String::fromUTF8 ("first\nsecond\nthird \xc3\xa9t\xc3\xa9\n"))
        << text;
    EXPECT_EQ (countOf (text, "========"), 2) << "one header line";
    EXPECT_FALSE (text.contains ("\r")) << "plain line feeds";
}

TEST (AlignmentLog, RotatesAboveTwoMebibytesReplacingTheOldLog)
{
    test::TempDir dir;
    const auto log = dir.file ("alignment_log.txt");
    const auto old = dir.file ("alignment_log.old.txt");
    bool headerWritten = true;

    // Exactly 2 MiB: kept.
    ASSERT_TRUE (log.replaceWithText (juce::String::repeatedString ("a", (int) AlignmentLog::rotateAboveBytes)));
    AlignmentLog::appendTo (log, "entry one", headerWritten);
    EXPECT_FALSE (old.exists());
    EXPECT_EQ (log.getSize(), AlignmentLog::rotateAboveBytes + 10);

    // Now above: moved aside (replacing an older one) before the entry.
    ASSERT_TRUE (old.replaceWithText ("older"));
    AlignmentLog::appendTo (log, "entry two", headerWritten);
    EXPECT_EQ (old.getSize(), AlignmentLog::rotateAboveBytes + 10);
    EXPECT_TRUE (old.loadFileAsString().endsWith ("entry one\n"));
    EXPECT_EQ (log.loadFileAsString(), "entry two\n");
}

TEST (AlignmentLog, AFolderThatCannotBeMadeLosesTheEntryQuietly)
{
    test::TempDir dir;
    ASSERT_TRUE (dir.file ("Logs").replaceWithText ("a file where the folder should be"));
    bool headerWritten = false;
    AlignmentLog::appendTo (dir.file ("Logs/Tunewright/alignment_log.txt"), "lost", headerWritten);
    EXPECT_FALSE (headerWritten) << "the header is still owed to the first entry that lands";
    EXPECT_FALSE (dir.file ("Logs/Tunewright").exists());
}

TEST (AlignmentLog, AppendsFromSeveralThreadsStayWholeAndTheProcessHeaderAppearsOnce)
{
    // Other runs of the program (the command-line tests) share this log and
    // write headers of their own: look only at what this test added.
    const auto before = AlignmentLog::getLogFile().loadFileAsString().length();
    constexpr int threads = 4, entries = 40;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t)
        writers.emplace_back ([t]
        {
            for (int i = 0; i < entries; ++i)
                AlignmentLog::append ("---- writer " + juce::String (t) + " entry " + juce::String (i) + " ----\nline two of it");
        });
    for (auto& w : writers)
        w.join();

    const auto text = AlignmentLog::getLogFile().loadFileAsString().substring (before);
    // The header comes with this process's first entry, which may have been an earlier test's.
    EXPECT_LE (countOf (text, "started "), 1) << "one header per run of the program\n" << text;
    EXPECT_LT (text.indexOf ("started "), text.indexOf ("---- writer"));
    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < entries; ++i)
            ASSERT_TRUE (text.contains ("---- writer " + juce::String (t) + " entry " + juce::String (i) + " ----\nline two of it\n"))
                << t << " " << i;
}

TEST (AlignmentLog, OutcomeEntries)
{
    const auto cancelled = AlignmentLog::outcomeEntry ("/music/song.wav", "cancelled", {});
    EXPECT_TRUE (cancelled.startsWith ("---- ")) << cancelled;
    EXPECT_TRUE (cancelled.endsWith (" ----\nSong: /music/song.wav\nRESULT: cancelled\n")) << cancelled;

    const auto failed = AlignmentLog::outcomeEntry ("/music/song.wav", "failed", "The audio is too short.");
    EXPECT_TRUE (failed.endsWith ("\nRESULT: failed - The audio is too short.\n")) << failed;

    // "14 Dec 2026 9:05:01 pm": day, month, year and a 12-hour clock with seconds.
    const auto stamp = AlignmentLog::timestamp();
    const auto parts = juce::StringArray::fromTokens (stamp, " ", "");
    ASSERT_EQ (parts.size(), 5) << stamp;
    EXPECT_EQ (parts[2].length(), 4);
    EXPECT_TRUE (parts[4] == "am" || parts[4] == "pm") << stamp;
    EXPECT_EQ (countOf (parts[3], ":"), 2) << stamp;
    EXPECT_LE (parts[3].getIntValue(), 12);
}

} // namespace
} // namespace cvt::tunewright
