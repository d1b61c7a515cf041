// The autosave on its own, with a snapshot source of the test's making in
// place of a processor: a burst of changes is written once, a debounce after
// the last, with the latest state; changes while ignoring count for nothing;
// a hold keeps the file as it is (no write, no discard) until released; a
// change from another thread is written too; the last flush writes what is
// due and ends the writer.
#include "app/SessionAutosave.h"
#include "app/ProcessorSessionTestSupport.h"

#include <thread>

namespace cvt::tunewright
{
namespace
{
class SessionAutosaveTest : public ::testing::Test
{
protected:
    SessionAutosaveTest()
    {
        autosave.setFileOverride (dir.file ("autosave.twsession"));
        autosave.setDebounceMs (40);
    }

    // What the file holds: the state number the source gave it, -1 without a file.
    int writtenState() const
    {
        SessionSnapshotData read;
        juce::String error;
        if (! SessionSerializer::loadFromFile (autosave.getEffectiveFile(), read, error))
            return -1;
        return read.songPath.fromLastOccurrenceOf (" ", false, false).getIntValue();
    }

    test::TempDir dir;
    std::atomic<int> state { 0 };
    std::atomic<int> snapshotsBuilt { 0 };
    SessionAutosave autosave { [this] {
        ++snapshotsBuilt;
        SessionSnapshotData s;
        s.songPath = "/music/state " + juce::String (state.load());
        return s;
    } };
};

TEST_F (SessionAutosaveTest, ABurstIsWrittenOnceADebounceAfterTheLastChangeWithTheLatestState)
{
    for (int i = 1; i <= 5; ++i)
    {
        state = i;
        autosave.noteChange (DocumentChangeKind::AnalysisResult);
        test::pumpFor (10);
    }
    EXPECT_FALSE (autosave.hasUnsavedUserEdits()) << "an analysis result is no user edit";
    EXPECT_EQ (writtenState(), -1) << "still within the debounce";
    ASSERT_TRUE (test::pumpUntil ([this] { return ! autosave.isPending() && ! autosave.hasUnwrittenChanges(); }));
    EXPECT_EQ (writtenState(), 5);
    EXPECT_EQ (snapshotsBuilt.load(), 1);
    EXPECT_EQ (autosave.getWriteCount(), 1u);

    autosave.beginIgnoringChanges();
    autosave.noteChange (DocumentChangeKind::UserEdit);
    autosave.endIgnoringChanges();
    EXPECT_FALSE (autosave.hasUnwrittenChanges());
    EXPECT_FALSE (autosave.hasUnsavedUserEdits());

    state = 6;
    autosave.noteChange (DocumentChangeKind::UserEdit);
    EXPECT_TRUE (autosave.hasUnsavedUserEdits());
    EXPECT_TRUE (autosave.flushIfNeeded());
    EXPECT_EQ (writtenState(), 6);
    EXPECT_FALSE (autosave.flushIfNeeded()) << "nothing is due";
}

TEST_F (SessionAutosaveTest, WhileHeldNothingWritesOrDeletesTheFileAndReleasingWritesWhatWaited)
{
    ASSERT_TRUE (autosave.getEffectiveFile().replaceWithText ("what the crash left"));
    autosave.hold();
    state = 1;
    autosave.noteChange (DocumentChangeKind::UserEdit);
    juce::String error;
    EXPECT_FALSE (autosave.flushIfNeeded (&error));
    EXPECT_TRUE (autosave.writeRecoveryNow (error)) << "the file on disk is the recovery";
    autosave.discard();
    test::pumpFor (200);
    EXPECT_EQ (autosave.getEffectiveFile().loadFileAsString(), "what the crash left");
    EXPECT_TRUE (autosave.hasUnwrittenChanges());

    autosave.release();
    ASSERT_TRUE (test::pumpUntil ([this] { return writtenState() == 1; }));
    autosave.discard();
    EXPECT_FALSE (autosave.getEffectiveFile().exists());
}

TEST_F (SessionAutosaveTest, AChangeFromAnotherThreadIsWritten)
{
    state = 3;
    std::thread ([this] { autosave.noteChange (DocumentChangeKind::UserEdit); }).join();
    ASSERT_TRUE (test::pumpUntil ([this] { return writtenState() == 3; }));
    EXPECT_TRUE (autosave.hasUnsavedUserEdits());
}

TEST_F (SessionAutosaveTest, TheLastFlushWritesWhatIsDueAndEndsTheWriter)
{
    state = 7;
    autosave.noteChange (DocumentChangeKind::UserEdit);
    autosave.flushAndShutdown();
    EXPECT_EQ (writtenState(), 7);
    EXPECT_FALSE (autosave.isPending());
}

} // namespace
} // namespace cvt::tunewright
