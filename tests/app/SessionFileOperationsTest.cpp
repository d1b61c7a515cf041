// The session's file on its own, with snapshot functions of the test's making
// in place of a processor: saving makes the file the clean session without
// swallowing changes made meanwhile; opening applies what the file (or its
// backup) holds and settles the autosave as asked; rolling back goes to the
// file, else to the clean state, else asks for an empty workspace, and leaves
// everything as it was when the file cannot be read.
#include "app/SessionFileOperations.h"
#include "app/ProcessorSessionTestSupport.h"

namespace cvt::tunewright
{
namespace
{
class SessionFileOperationsTest : public ::testing::Test
{
protected:
    SessionFileOperationsTest()
    {
        autosave.setFileOverride (dir.file ("autosave.twsession"));
        autosave.setDebounceMs (10000);
    }

    static SessionSnapshotData snapshotOf (const juce::String& songPath)
    {
        SessionSnapshotData s;
        s.songPath = songPath;
        return s;
    }

    // Leaves an autosave on disk holding unsaved user edits.
    void makeUnsavedEdits()
    {
        autosave.noteChange (DocumentChangeKind::UserEdit);
        juce::String error;
        ASSERT_TRUE (autosave.flushIfNeeded (&error)) << error;
        ASSERT_TRUE (autosave.getEffectiveFile().existsAsFile());
    }

    test::TempDir dir;
    juce::String liveSong { "/music/live.wav" };
    std::function<void()> duringBuild;
    std::vector<SessionSnapshotData> applied;
    juce::String relinkMessage;
    SessionAutosave autosave { [this] { return snapshotOf (liveSong); } };
    SessionFileOperations files { autosave,
                                  [this] {
                                      if (duringBuild)
                                          duringBuild();
                                      return snapshotOf (liveSong);
                                  },
                                  [this] (const SessionSnapshotData& s, juce::String* error) {
                                      applied.push_back (s);
                                      liveSong = s.songPath;
                                      if (error != nullptr)
                                          *error = relinkMessage;
                                  } };
};

TEST_F (SessionFileOperationsTest, SavingMakesTheFileTheCleanSessionAndKeepsLaterChangesDue)
{
    makeUnsavedEdits();
    // A change reported while the snapshot is made is not in the file.
    duringBuild = [this] { autosave.noteChange (DocumentChangeKind::AnalysisResult); };
    const auto file = dir.file ("song.twsession");
    juce::String error;
    ASSERT_TRUE (files.save (file, error)) << error;

    SessionSnapshotData written;
    ASSERT_TRUE (SessionSerializer::loadFromFile (file, written, error)) << error;
    EXPECT_EQ (written.songPath, "/music/live.wav");
    EXPECT_FALSE (written.hasUnsavedUserEdits);
    EXPECT_EQ (written.lastSavedSessionPath, file.getFullPathName());
    EXPECT_EQ (files.getCurrentFile(), file);
    ASSERT_TRUE (files.getCleanBaseline().has_value());
    EXPECT_EQ (files.getCleanBaseline()->songPath, "/music/live.wav");
    EXPECT_FALSE (autosave.hasUnsavedUserEdits());
    EXPECT_FALSE (autosave.getEffectiveFile().existsAsFile()) << "the saved file replaces the recovery copy";
    EXPECT_TRUE (autosave.hasUnwrittenChanges()) << "the change made during the save is still due";
}

TEST_F (SessionFileOperationsTest, AFailedSaveChangesNothing)
{
    makeUnsavedEdits();
    juce::String error;
    EXPECT_FALSE (files.saveToCurrentFile (error));
    EXPECT_EQ (error, "No destination session file set.");

    const auto blocker = dir.file ("not-a-folder");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    error.clear();
    EXPECT_FALSE (files.save (blocker.getChildFile ("song.twsession"), error));
    EXPECT_TRUE (error.isNotEmpty());
    EXPECT_EQ (files.getCurrentFile(), juce::File());
    EXPECT_FALSE (files.getCleanBaseline().has_value());
    EXPECT_TRUE (autosave.hasUnsavedUserEdits());
    EXPECT_TRUE (autosave.getEffectiveFile().existsAsFile()) << "the unsaved edits keep their recovery copy";
}

TEST_F (SessionFileOperationsTest, OpeningAppliesTheFileAndSettlesTheAutosaveAsAsked)
{
    const auto file = dir.file ("saved.twsession");
    juce::String error;
    ASSERT_TRUE (SessionSerializer::saveToFile (file, snapshotOf ("/music/saved.wav"), error)) << error;

    for (const bool keepRecoveryCopy : { false, true })
    {
        SCOPED_TRACE (keepRecoveryCopy ? "keeping the recovery copy" : "discarding the autosave");
        makeUnsavedEdits();
        applied.clear();
        auto session = SessionFileOperations::read (file, error);
        ASSERT_TRUE (session.has_value()) << error;
        EXPECT_EQ (files.open (std::move (*session), file, keepRecoveryCopy), "");

        ASSERT_EQ (applied.size(), 1u);
        EXPECT_EQ (applied[0].songPath, "/music/saved.wav");
        EXPECT_EQ (applied[0].lastSavedSessionPath, file.getFullPathName());
        EXPECT_EQ (files.getCurrentFile(), file);
        ASSERT_TRUE (files.getCleanBaseline().has_value());
        EXPECT_FALSE (files.getCleanBaseline()->hasUnsavedUserEdits);
        EXPECT_FALSE (autosave.hasUnsavedUserEdits());
        EXPECT_FALSE (autosave.hasUnwrittenChanges());
        EXPECT_EQ (autosave.getEffectiveFile().existsAsFile(), keepRecoveryCopy);
    }
}

TEST_F (SessionFileOperationsTest, TheNoticeSaysWhenTheBackupWasReadAndTheRelinkMessageComesFirst)
{
    const auto file = dir.file ("saved.twsession");
    juce::String error;
    ASSERT_TRUE (SessionSerializer::saveToFile (file, snapshotOf ("/music/first.wav"), error)) << error;
    ASSERT_TRUE (SessionSerializer::saveToFile (file, snapshotOf ("/music/second.wav"), error)) << error;
    ASSERT_TRUE (file.replaceWithText ("{ damaged"));

    auto session = SessionFileOperations::read (file, error);
    ASSERT_TRUE (session.has_value()) << error;
    EXPECT_TRUE (session->backupNotice.isNotEmpty());
    EXPECT_EQ (files.open (*session, file, false), session->backupNotice);
    EXPECT_EQ (liveSong, "/music/first.wav");

    relinkMessage = "Missing audio file (first.wav). Lyrics & chords restored; load audio to relink.";
    EXPECT_EQ (files.open (*session, file, false), relinkMessage);

    ASSERT_TRUE (SessionSerializer::getBackupFileFor (file).deleteFile());
    EXPECT_FALSE (SessionFileOperations::read (file, error).has_value());
    EXPECT_TRUE (error.isNotEmpty());
    EXPECT_FALSE (SessionFileOperations::canRead (dir.file ("missing.twsession"), error));
}

TEST_F (SessionFileOperationsTest, RollingBackGoesToTheFileElseTheCleanStateElseAnEmptyWorkspace)
{
    juce::String error;
    EXPECT_EQ (files.rollBack (error), SessionFileOperations::RollbackOutcome::resetToEmpty);
    EXPECT_TRUE (applied.empty());

    // The clean state the host handed over, without a file.
    files.setCleanBaseline (snapshotOf ("/music/clean.wav"));
    liveSong = "/music/edited.wav";
    makeUnsavedEdits();
    EXPECT_EQ (files.rollBack (error), SessionFileOperations::RollbackOutcome::restoredSession);
    EXPECT_EQ (liveSong, "/music/clean.wav");
    EXPECT_FALSE (autosave.hasUnsavedUserEdits());
    EXPECT_FALSE (autosave.getEffectiveFile().existsAsFile());

    // A saved file wins over the clean state, and is read again from the disk.
    const auto file = dir.file ("saved.twsession");
    ASSERT_TRUE (files.save (file, error)) << error;
    ASSERT_TRUE (SessionSerializer::saveToFile (file, snapshotOf ("/music/on-disk.wav"), error)) << error;
    liveSong = "/music/edited again.wav";
    makeUnsavedEdits();
    EXPECT_EQ (files.rollBack (error), SessionFileOperations::RollbackOutcome::restoredSession);
    EXPECT_EQ (liveSong, "/music/on-disk.wav");
    EXPECT_FALSE (autosave.getEffectiveFile().existsAsFile());
}

TEST_F (SessionFileOperationsTest, ARollbackToAnUnreadableFileLeavesTheEditsAndTheirRecoveryCopy)
{
    const auto file = dir.file ("saved.twsession");
    juce::String error;
    ASSERT_TRUE (files.save (file, error)) << error;
    ASSERT_TRUE (file.replaceWithText ("{ damaged"));
    liveSong = "/music/edited.wav";
    makeUnsavedEdits();
    applied.clear();

    EXPECT_EQ (files.rollBack (error), SessionFileOperations::RollbackOutcome::failed);
    EXPECT_TRUE (error.startsWith ("Could not restore saved session \"saved.twsession\": ")) << error;
    EXPECT_TRUE (applied.empty());
    EXPECT_EQ (liveSong, "/music/edited.wav");
    EXPECT_TRUE (autosave.hasUnsavedUserEdits());
    EXPECT_TRUE (autosave.getEffectiveFile().existsAsFile());
}

TEST_F (SessionFileOperationsTest, TheAudioFilesNamedAreTheAbsoluteOnesThatExistEachOnce)
{
    const auto song = dir.file ("song.wav");
    const auto stem = dir.file ("vocals.wav");
    ASSERT_TRUE (song.replaceWithText ("x") && stem.replaceWithText ("x"));

    auto snapshot = snapshotOf (song.getFullPathName());
    snapshot.stems[0].path = stem.getFullPathName();
    snapshot.stemPaths[1] = stem.getFullPathName(); // the older form names the same file again
    snapshot.stems[2].path = "vocals.wav";          // relative: names nothing
    snapshot.stems[3].path = dir.file ("gone.wav").getFullPathName();
    const auto file = dir.file ("saved.twsession");
    juce::String error;
    ASSERT_TRUE (SessionSerializer::saveToFile (file, snapshot, error)) << error;

    EXPECT_EQ (SessionFileOperations::audioFilesNamedBy (file), (juce::Array<juce::File> { song, stem }));
    EXPECT_TRUE (SessionFileOperations::audioFilesNamedBy (dir.file ("missing.twsession")).isEmpty());
}

} // namespace
} // namespace cvt::tunewright
