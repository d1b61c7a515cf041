// The autosave: a burst of changes is written once, after the last one; a
// change reported from another thread gets there too; failed writes are
// retried; the destructor writes what is pending; writes before destructive
// actions always happen and, when they cannot, stop the action; snapshot
// times only ever increase.
#include "app/ProcessorSessionTestSupport.h"

#include <thread>

namespace cvt::tunewright
{
namespace
{
using test::pumpFor;
using test::pumpUntil;
using test::wordTimedLine;

// Runs on the fixture's default processor with a temporary autosave file; helpers add timed lines
// and make a path that cannot be written.
class ProcessorAutosave : public test::SessionFixture
{
protected:
    void addLine (TunewrightAudioProcessor& p, const char* text)
    {
        auto lines = p.getDocument().getState().lines;
        // Each new line starts 1000 ms after the one before it, so the third line added is timed
        // at 3000.
        lines.push_back (wordTimedLine (text, 1000 * (int64_t) (lines.size() + 1), {}));
        p.getDocument().setLines (std::move (lines));
    }

    // A folder that cannot be made: its parent is a regular file.
    juce::File unwritableAutosaveFile()
    {
        // A regular file stands where the folder would go, so creating blocker/sub fails until
        // this file is deleted.
        const auto blocker = dir.file ("blocker");
        blocker.replaceWithText ("a file where a folder would have to be");
        return blocker.getChildFile ("sub").getChildFile ("autosave.cvtsong");
    }
};

TEST_F (ProcessorAutosave, ABurstOfEditsIsWrittenOnceAfterTheLast)
{
    // These timings assume the default 1500 ms debounce.
    ASSERT_EQ (processor->getAutosaveDebounceMs(), 1500);
    const auto writesBefore = processor->getAutosaveWriteCount();

    addLine (*processor, "one");
    // Gaps of 300 ms are well inside the 1500 ms debounce, so each edit restarts the wait.
    pumpFor (300);
    addLine (*processor, "two");
    pumpFor (300);
    addLine (*processor, "three");
    const double lastEditMs = juce::Time::getMillisecondCounterHiRes();
    // The edits came within the debounce of each other: nothing written yet.
    EXPECT_EQ (processor->getAutosaveWriteCount(), writesBefore);
    EXPECT_TRUE (processor->isAutosavePending());

    ASSERT_TRUE (pumpUntil ([&] { return processor->getAutosaveWriteCount() > writesBefore; }));
    // The debounce starts anew with every edit, so the write follows the last
    // (a lower bound only; the slack covers the moment between the edit and
    // the clock reading above).
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - lastEditMs, 1490.0);
    ASSERT_TRUE (pumpUntil ([&] { return ! processor->isAutosavePending(); }));
    // The extra pump gives a second write time to appear if one were coming; the count must stay
    // at one more than before.
    pumpFor (300);
    EXPECT_EQ (processor->getAutosaveWriteCount(), writesBefore + 1);
    EXPECT_FALSE (autosaveBackup().existsAsFile()) << "a second write would have left the first as backup";

    const auto written = readAutosave();
    ASSERT_EQ (written.document.lines.size(), 3u);
    EXPECT_EQ (written.document.lines[2].text, "three");
    EXPECT_TRUE (written.hasUnsavedUserEdits);
    // After the write, the saved revision has caught up with the dirty revision.
    EXPECT_EQ (processor->getSavedRevision(), processor->getDirtyRevision());
}

TEST_F (ProcessorAutosave, AChangeReportedFromAnotherThreadIsWrittenToo)
{
    processor->setAutosaveDebounceMs (50);
    // markMetadataDirty is called from a worker thread; the write itself still happens while the
    // main thread pumps messages.
    std::thread worker ([p = processor.get()] { p->markMetadataDirty (DocumentChangeKind::AnalysisResult); });
    worker.join();
    // An AnalysisResult change is autosaved, but neither the flag nor the file's
    // hasUnsavedUserEdits is set by it.
    EXPECT_FALSE (processor->hasUnsavedUserEditsFlag()) << "analysis results are not user edits";
    ASSERT_TRUE (pumpUntil ([&] { return autosaveFile().existsAsFile() && ! processor->isAutosavePending(); }));
    EXPECT_EQ (processor->getSavedRevision(), processor->getDirtyRevision());
    EXPECT_FALSE (readAutosave().hasUnsavedUserEdits);
}

TEST_F (ProcessorAutosave, QuittingRightAfterAChangeWritesItInTheDestructor)
{
    juce::String error;
    ASSERT_TRUE (processor->loadSongFile (wav ("song.wav"), error, false));
    addLine (*processor, "written on the way out");
    // Not written yet because the 1500 ms debounce has not run out; only the destructor's flush
    // can write it.
    EXPECT_FALSE (autosaveFile().existsAsFile());
    processor.reset();

    ASSERT_TRUE (autosaveFile().existsAsFile());
    const auto written = readAutosave();
    ASSERT_EQ (written.document.lines.size(), 1u);
    EXPECT_EQ (written.document.lines[0].text, "written on the way out");
    EXPECT_EQ (written.originalFileName, "song.wav");
}

TEST_F (ProcessorAutosave, QuittingWithoutChangesWritesNothing)
{
    juce::String error;
    ASSERT_TRUE (processor->loadSongFile (wav ("song.wav"), error, false));
    // A song load alone leaves nothing pending, so the destructor writes no file.
    processor.reset();
    EXPECT_FALSE (autosaveFile().existsAsFile());
}

TEST_F (ProcessorAutosave, FlushingWritesOnlyWhatIsUnwrittenButPreservingAlwaysWrites)
{
    juce::String error;
    // With no song and no lines, preserving succeeds without creating a file.
    EXPECT_TRUE (processor->preserveRecoverySnapshotNow (error)) << "nothing to preserve is no failure";
    EXPECT_FALSE (autosaveFile().existsAsFile());

    ASSERT_TRUE (processor->loadSongFile (wav ("song.wav"), error, false));
    // After the load nothing is unwritten, so flushing returns false and writes nothing.
    EXPECT_FALSE (processor->flushAutosaveIfNeeded (&error));
    EXPECT_FALSE (autosaveFile().existsAsFile());

    // Preserving writes every time, even when nothing has changed: each round adds exactly one
    // write.
    for (int round = 1; round <= 2; ++round)
    {
        const auto writes = processor->getAutosaveWriteCount();
        EXPECT_TRUE (processor->preserveRecoverySnapshotNow (error)) << error;
        EXPECT_EQ (processor->getAutosaveWriteCount(), writes + 1);
        EXPECT_TRUE (autosaveFile().existsAsFile());
    }

    addLine (*processor, "flushed at once");
    // Flushing writes the new line at once, without waiting for the debounce.
    EXPECT_TRUE (processor->flushAutosaveIfNeeded (&error)) << error;
    EXPECT_EQ (readAutosave().document.lines.size(), 1u);
    EXPECT_FALSE (processor->flushAutosaveIfNeeded (&error)) << "nothing is left to write";
}

TEST_F (ProcessorAutosave, AFailedWriteIsRetriedUntilItSucceeds)
{
    const auto target = unwritableAutosaveFile();
    processor->setAutosaveFileForTests (target);
    processor->setAutosaveDebounceMs (10);
    addLine (*processor, "waits for a writable folder");

    // Still unwritten after several retries, and still trying.
    pumpFor (700);
    EXPECT_LT (processor->getSavedRevision(), processor->getDirtyRevision());
    EXPECT_TRUE (processor->isAutosavePending());

    // Removing the blocker lets the folder be made, and a later retry writes the file.
    ASSERT_TRUE (dir.file ("blocker").deleteFile());
    ASSERT_TRUE (pumpUntil ([&] { return target.existsAsFile() && ! processor->isAutosavePending(); }));
    EXPECT_EQ (processor->getSavedRevision(), processor->getDirtyRevision());
}

// Each of these would replace the session; when the recovery copy cannot be
// written, none of them happens.
struct DestructiveAction
{
    const char* name;
    std::function<bool (TunewrightAudioProcessor&, const juce::File& otherSong, const juce::File& otherSession,
                        juce::String& error)>
        run;
    // The confirm action only calls back with yes or no, so its error string is not checked.
    bool reportsError = true;  // the prompt flow only answers yes or no
};

TEST_F (ProcessorAutosave, AnUnwritableAutosaveFolderStopsActionsThatWouldReplaceTheSession)
{
    const auto otherSong = wav ("second.wav");
    const auto otherSession = dir.file ("other.twsession");
    {
        // The writer is destroyed at the end of this block, before any action runs, so second.wav
        // and its session file already exist.
        auto writer = makeProcessor();
        juce::String error;
        ASSERT_TRUE (writer->loadSongFile (otherSong, error, false));
        ASSERT_TRUE (writer->saveSessionFile (otherSession, 0.5f, 0.5f, error)) << error;
    }

    const std::vector<DestructiveAction> actions {
        { "load song", [] (auto& p, auto& song, auto&, auto& error) { return p.loadSongFile (song, error, true); } },
        { "load session",
          [] (auto& p, auto&, auto& session, auto& error)
          {
              float hue = 0.0f, brightness = 0.0f;
              return p.loadSessionFile (session, hue, brightness, error, true);
          } },
        { "clear", [] (auto& p, auto&, auto&, auto& error) { return p.clearCurrentSession (true, &error); } },
        { "confirm",
          [] (auto& p, auto&, auto&, auto&)
          {
              std::optional<bool> proceeded;
              // If the callback were never called, value_or(true) would fail the expectation, so
              // this action must call it with false.
              p.confirmUnsavedUserEditsBeforeAction (0.5f, 0.5f, [&] (bool go) { proceeded = go; });
              return proceeded.value_or (true);
          },
          false },
    };

    const auto target = unwritableAutosaveFile();
    for (const auto& action : actions)
    {
        SCOPED_TRACE (action.name);
        auto p = makeProcessor();
        juce::String error;
        ASSERT_TRUE (p->loadSongFile (wav ("first.wav"), error, false));
        addLine (*p, "must not be lost");
        // The target is switched after the edit, so the write each action makes first hits the
        // blocked folder.
        p->setAutosaveFileForTests (target);

        error.clear();
        EXPECT_FALSE (action.run (*p, otherSong, otherSession, error));
        if (action.reportsError)
        {
            EXPECT_EQ (error, "Failed to create directory: " + target.getParentDirectory().getFullPathName());
        }
        // Song, lines, unsaved flag and session file all show the action stopped before changing
        // anything.
        EXPECT_EQ (p->getCurrentSongName(), "first.wav");
        ASSERT_EQ (p->getDocument().getState().lines.size(), 1u);
        EXPECT_EQ (p->getDocument().getState().lines[0].text, "must not be lost");
        EXPECT_TRUE (p->hasUnsavedUserEditsFlag());
        EXPECT_EQ (p->getCurrentSessionFile(), juce::File());
        p->setAutosaveFileForTests (autosaveFile());  // so that its destructor's flush lands somewhere
    }
}

TEST_F (ProcessorAutosave, DiscardingStopsTheTimerAndDeletesTheFileAndItsBackup)
{
    processor->setAutosaveDebounceMs (10);
    juce::String error;
    ASSERT_TRUE (processor->loadSongFile (wav ("song.wav"), error, false));
    // A loaded song gets its chords recognised, and their arrival is a change
    // the autosave writes; here nothing may arrive after the discard.
    ASSERT_TRUE (pumpUntil ([this] { return ! processor->getDocument().getState().chords.empty(); }));
    // Two writes in a row: the second leaves the first as the backup, so both files exist before
    // the discard.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE (processor->preserveRecoverySnapshotNow (error)) << error;
    ASSERT_TRUE (autosaveBackup().existsAsFile());

    addLine (*processor, "about to be discarded");
    // Discarding with an edit pending must cancel the timer as well as delete both files.
    processor->discardAutosave();
    EXPECT_FALSE (processor->isAutosavePending());
    EXPECT_FALSE (autosaveFile().existsAsFile());
    EXPECT_FALSE (autosaveBackup().existsAsFile());
    pumpFor (200);
    EXPECT_FALSE (autosaveFile().existsAsFile()) << "nothing writes it again";
    EXPECT_TRUE (processor->hasUnsavedUserEditsFlag()) << "only the file is discarded";

    // Unlike discardAutosave, this variant also clears the unsaved-edits flag.
    processor->discardAutosaveAndClearUserEdits();
    EXPECT_FALSE (processor->hasUnsavedUserEditsFlag());
}

TEST_F (ProcessorAutosave, SnapshotTimesOnlyEverIncrease)
{
    int64_t previous = 0;
    // 2000 calls in a tight loop still give strictly increasing values, even when several fall
    // within the same clock millisecond.
    for (int i = 0; i < 2000; ++i)
    {
        const auto t = processor->advanceMonotonicSnapshotMs();
        ASSERT_GT (t, previous);
        previous = t;
    }
    // Despite running ahead within a millisecond, the values stay close to the wall clock.
    EXPECT_GE (previous, juce::Time::currentTimeMillis() - 5000);

    // A session from a clock ahead of ours raises the floor; an older one does not lower it.
    const auto ahead = juce::Time::currentTimeMillis() + 3600 * 1000;
    processor->seedMonotonicSnapshotMs (ahead);
    // Seeds below the current floor, including negative ones, leave it unchanged.
    processor->seedMonotonicSnapshotMs (1000);
    processor->seedMonotonicSnapshotMs (-5);
    EXPECT_EQ (processor->advanceMonotonicSnapshotMs(), ahead + 1);
    // buildSessionSnapshot advances the same counter, so its time is one past the value just
    // returned.
    EXPECT_EQ (processor->buildSessionSnapshot().savedAtEpochMs, ahead + 2);

    SessionSnapshotData fromTheFuture;
    fromTheFuture.savedAtEpochMs = ahead + 1000;
    // Applying a snapshot seeds the counter from its savedAtEpochMs, so the next value is one past
    // it.
    processor->applySessionSnapshot (fromTheFuture, nullptr);
    EXPECT_EQ (processor->advanceMonotonicSnapshotMs(), ahead + 1001);
}

TEST (AutosaveDebounce, HasAFloorOfTenMilliseconds)
{
    test::TempDir dir;
    TunewrightAudioProcessor p;
    p.setAutosaveFileForTests (dir.file ("autosave.cvtsong"));
    p.setUserSettingsFileForTests (dir.file ("settings.json"));
    // Requests below 10 ms, including negative ones, are stored as 10; 10 and above are kept as
    // given.
    for (auto [asked, stored] : { std::pair { 5, 10 }, { -1, 10 }, { 10, 10 }, { 11, 11 }, { 1500, 1500 } })
    {
        p.setAutosaveDebounceMs (asked);
        EXPECT_EQ (p.getAutosaveDebounceMs(), stored) << asked;
    }
}

} // namespace
} // namespace cvt::tunewright

namespace cvt::tunewright
{
namespace
{
// What a killed autosave or settings write left before this run goes at the
// next start; a write of this run stays.
TEST (StaleTemporaryFilesAtStart, TheAutosaveAndSettingsLeftoversOfEarlierRunsGo)
{
    // These are the real default locations, not the fixture's temporary folder, so the test cleans
    // up the file it keeps.
    const auto autosave = SessionSerializer::getDefaultAutosaveFile();
    const auto settings = SessionSerializer::getDefaultUserSettingsFile();
    ASSERT_TRUE (autosave.getParentDirectory().createDirectory());
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());
    auto leftover = [] (const juce::File& target, const char* suffix, double secondsAgo) {
        // Leftover names are a dot, the target's file name, ".tmp." and a suffix, placed beside
        // the target.
        const auto file = target.getSiblingFile ("." + target.getFileName() + ".tmp." + suffix);
        EXPECT_TRUE (file.replaceWithText ("a write that never finished"));
        // A negative age stamps the file one second in the future, so it counts as written by this
        // run.
        EXPECT_TRUE (file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::seconds (secondsAgo)));
        return file;
    };
    const auto oldAutosave = leftover (autosave, "0a1b2c3d", 3600.0);
    const auto oldSettings = leftover (settings, "deadbeef", 3600.0);
    const auto thisRun = leftover (autosave, "12345678", -1.0);

    // Static, so cleanup needs no processor instance; only the files older than this run are
    // removed.
    TunewrightAudioProcessor::removeStaleTemporaryFiles();
    EXPECT_FALSE (oldAutosave.exists());
    EXPECT_FALSE (oldSettings.exists());
    EXPECT_TRUE (thisRun.exists());
    thisRun.deleteFile();
}
} // namespace
} // namespace cvt::tunewright
