// Temporary files of writes that never finished are removed once they are
// older than the running copy; the program's own names only, and never a
// write in progress.
#include "PersistenceTestSupport.h"

#include "persistence/AtomicFileWrite.h"
#include "persistence/StaleTemporaryFiles.h"
#include "support/TestAudio.h"

namespace cvt::tunewright
{
namespace
{
void writeAged (const juce::File& file, juce::int64 secondsAgo)
{
    ASSERT_TRUE (file.replaceWithText ("left by a killed writer"));
    ASSERT_TRUE (file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::seconds ((double) secondsAgo)));
}

TEST (StaleTemporaryFiles, OnlyOldTemporariesOfTheFileItsBackupAndItsCopiesGo)
{
    test::TempDir dir;
    const auto session = dir.file ("song.twsession");
    ASSERT_TRUE (session.replaceWithText ("{}"));
    struct Case
    {
        const char* name;
        juce::int64 secondsAgo;
        bool removed;
    };
    const Case cases[] = {
        { ".song.twsession.tmp.0a1b2c3d", 3600, true },
        { ".song.twsession.bak.tmp.deadbeef", 3600, true },
        { ".song (newer Tunewright).twsession.tmp.00000000", 3600, true },
        { ".song (newer Tunewright 3).twsession.tmp.12345678", 3600, true },
        { "song.twsession.tmp.123456789", 3600, true },            // the cache's form of the name
        { ".song.twsession.tmp.0a1b2c3e", -60, false },            // written since this copy started
        { ".song.twsession.tmp.0A1B2C3D", 3600, false },           // not a name this program makes
        { ".song.twsession.tmp.0a1b2c3", 3600, false },
        { ".song.twsession.tmp.0a1b2c3d.keep", 3600, false },
        { ".other.twsession.tmp.0a1b2c3d", 3600, false },         // another file's
        { ".xsong.twsession.tmp.0a1b2c3d", 3600, false },
        { "song.twsession.tmp.notdigits", 3600, false },
        { "song.twsession", 3600, false },
    };
    for (const auto& c : cases)
        if (juce::String (c.name) != "song.twsession")
            writeAged (dir.file (c.name), c.secondsAgo);

    const auto before = juce::Time::getCurrentTime();
    int expected = 0;
    for (const auto& c : cases)
        expected += c.removed ? 1 : 0;
    EXPECT_EQ (persistence::removeStaleTemporaryFiles (session, before), expected);
    for (const auto& c : cases)
        EXPECT_EQ (dir.file (c.name).exists(), ! c.removed) << c.name;
    EXPECT_EQ (persistence::removeStaleTemporaryFiles (session, before), 0);
    EXPECT_EQ (persistence::removeStaleTemporaryFiles (dir.file ("missing folder").getChildFile ("x"), before), 0);
}

// The default moment is this copy's start: what an earlier run left goes,
// what this run writes stays.
TEST (StaleTemporaryFiles, TheRunningCopysStartSeparatesLeftoversFromWritesInProgress)
{
    const auto started = persistence::runningCopyStartTime();
    EXPECT_LE (started, juce::Time::getCurrentTime());
    EXPECT_GT (started, juce::Time::getCurrentTime() - juce::RelativeTime::hours (24));

    test::TempDir dir;
    const auto autosave = dir.file ("autosave.cvtsong");
    writeAged (dir.file (".autosave.cvtsong.tmp.00c0ffee"), (juce::int64) (juce::Time::getCurrentTime() - started).inSeconds() + 5);
    ASSERT_TRUE (dir.file (".autosave.cvtsong.tmp.0000beef").replaceWithText ("being written now"));
    EXPECT_EQ (persistence::removeStaleTemporaryFiles (autosave), 1);
    EXPECT_FALSE (dir.file (".autosave.cvtsong.tmp.00c0ffee").exists());
    EXPECT_TRUE (dir.file (".autosave.cvtsong.tmp.0000beef").exists());
}

// A session save sweeps what killed saves of that session left.
TEST (StaleTemporaryFiles, SavingASessionRemovesItsLeftovers)
{
    test::TempDir dir;
    const auto session = dir.file ("s.twsession");
    const auto started = persistence::runningCopyStartTime();
    const auto age = (juce::int64) (juce::Time::getCurrentTime() - started).inSeconds() + 60;
    writeAged (dir.file (".s.twsession.tmp.11111111"), age);
    writeAged (dir.file (".s.twsession.bak.tmp.22222222"), age);
    writeAged (dir.file (".t.twsession.tmp.33333333"), age);
    juce::String error;
    ASSERT_TRUE (SessionSerializer::saveToFile (session, test::makeFullSnapshot (1, 1), error)) << error;
    EXPECT_EQ (test::temporaryFilesIn (dir.path()), juce::StringArray { ".t.twsession.tmp.33333333" });
}
} // namespace
} // namespace cvt::tunewright
