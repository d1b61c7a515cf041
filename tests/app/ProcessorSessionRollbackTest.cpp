// Going back and starting over: rolling back to the last clean session,
// emptying the workspace, clearing with a recovery copy, and asking before
// unsaved edits are replaced.
#include "app/ProcessorSessionTestSupport.h"

namespace cvt::tunewright
{
namespace
{
using Outcome = TunewrightAudioProcessor::CleanRollbackOutcome;
using Choice = TunewrightAudioProcessor::UnsavedPromptChoice;
using test::wordTimedLine;

class ProcessorRollback : public test::SessionFixture
{
protected:
    // A song with two lines of lyrics.
    void loadSongWithLyrics (TunewrightAudioProcessor& p)
    {
        juce::String error;
        // ASSERT_TRUE inside a void helper returns only from the helper, so a failed load here
        // stops the setup but the calling test keeps running on a processor with no song.
        ASSERT_TRUE (p.loadSongFile (wav ("song.wav"), error, false)) << error;
        p.getDocument().setLines ({ wordTimedLine ("first line", 1000, { { "first", 1000 }, { "line", 5000 } }),
                                    wordTimedLine ("second line", 30000, { { "second", 30000 }, { "line", 35000 } }) });
    }

    size_t lineCount (const TunewrightAudioProcessor& p) const { return p.getDocument().getState().lines.size(); }
};

// One row of the table-driven rollback test. It gives the session setup to run, the outcome
// expected from discardUserEditsForCleanRollback, and the state the processor must be left in.
struct RollbackCase
{
    const char* name;
    // Runs after the lyrics are loaded and before the unsaved edit.
    std::function<void (TunewrightAudioProcessor&, const juce::File& session)> arrange;
    Outcome outcome;
    // The number of lyric lines after the rollback: 2 when the saved session comes back, 0 after a
    // reset to empty, and 1 when the rollback fails and the deleting edit is still in place.
    size_t linesAfter;
    bool songAfter;
    const char* error;  // "$" stands for the session file's name
};

TEST_F (ProcessorRollback, DiscardingEditsGoesBackToTheLastCleanSession)
{
    // Saves with hue and brightness 0.5. As in loadSongWithLyrics, a failed ASSERT_TRUE returns
    // only from this lambda, not from the test.
    auto save = [] (TunewrightAudioProcessor& p, const juce::File& session)
    {
        juce::String error;
        ASSERT_TRUE (p.saveSessionFile (session, 0.5f, 0.5f, error)) << error;
    };

    // The four cases in order. With no save, the rollback resets to an empty workspace with no
    // song. After a save, it restores both lines. With a corrupted main file, it falls back to the
    // .bak copy and reports that. With a deleted file, it fails and changes nothing.
    const std::vector<RollbackCase> cases {
        { "never saved", [] (TunewrightAudioProcessor&, const juce::File&) {}, Outcome::resetToEmpty, 0, false, "" },
        { "saved", save, Outcome::restoredSession, 2, true, "" },
        { "saved, then the file was damaged",
          [&] (TunewrightAudioProcessor& p, const juce::File& session)
          {
              save (p, session);
              // A second save is needed because saving again keeps the previous version as the
              // backup. After one save there would be no .bak to recover from.
              save (p, session);  // the backup holds the same session
              // A cut-off JSON object makes the main file unreadable, so the restore has to come
              // from the backup.
              ASSERT_TRUE (session.replaceWithText ("{ \"identity\": "));
          },
          Outcome::restoredSession, 2, true, "Recovered session from previous valid backup ($.bak)." },
        { "saved, then the file was deleted",
          [&] (TunewrightAudioProcessor& p, const juce::File& session)
          {
              save (p, session);
              // Only the main file is removed and no second save was made, so there is no .bak
              // either. The rollback must report the file as not found.
              ASSERT_TRUE (session.deleteFile());
          },
          Outcome::failed, 1, true, "Could not restore saved session \"$\": Session file not found." },
    };

    // index gives each case its own session file name, so one case's file or backup cannot feed
    // the next.
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto session = dir.file ("rollback " + juce::String (index++) + ".twsession");
        auto p = makeProcessor();
        loadSongWithLyrics (*p);
        // arrange runs while both lines are still present, so any session it saves holds 2 lines.
        c.arrange (*p, session);
        p->getDocument().deleteLine (0);  // the edit to discard
        ASSERT_TRUE (p->hasUnsavedUserEditsFlag());

        // Seeding the error with "stale" proves the call overwrites it, including setting it to
        // empty on success.
        juce::String error = "stale";
        EXPECT_EQ (p->discardUserEditsForCleanRollback (error), c.outcome);
        // Example: for the third case the file is "rollback 2.twsession", so the expected text
        // ends "(rollback 2.twsession.bak)."
        EXPECT_EQ (error, juce::String (c.error).replace ("$", session.getFileName()));
        EXPECT_EQ (lineCount (*p), c.linesAfter);
        EXPECT_EQ (p->getEngine().getSong() != nullptr, c.songAfter);
        // A failed rollback leaves the revision, autosave and undo state as they were, so the
        // clean-state checks below apply only to the other outcomes.
        if (c.outcome == Outcome::failed)
        {
            EXPECT_TRUE (p->hasUnsavedUserEditsFlag()) << "a failed rollback changes nothing";
            continue;
        }
        EXPECT_FALSE (p->hasUnsavedUserEditsFlag());
        // Equal saved and dirty revisions are how the processor marks the document as clean.
        EXPECT_EQ (p->getSavedRevision(), p->getDirtyRevision());
        EXPECT_FALSE (p->hasRecoverableAutosave());
        EXPECT_FALSE (p->getDocument().canUndo());
        // A restore keeps the rolled-back file as the current session; a reset leaves a default,
        // empty File.
        EXPECT_EQ (p->getCurrentSessionFile(), c.outcome == Outcome::restoredSession ? session : juce::File());
    }
}

// resetToEmptyWorkspace must clear the song, the stems and their mute state, source mode, speed,
// loop, playhead, lyrics and paths, and give a new session identity. It must keep the output gain
// and the presentation's view text.
TEST_F (ProcessorRollback, AnEmptyWorkspaceKeepsOnlyThePresentationAndOutputGain)
{
    loadSongWithLyrics (*processor);
    juce::String error;
    // Loading and muting stem slot 3 checks that the reset both unloads a stem and clears its mute
    // flag.
    ASSERT_TRUE (processor->loadStemFile (3, wav ("keys.wav"), error)) << error;
    auto& engine = processor->getEngine();
    engine.setStemMuted (3, true);
    engine.setSpeed (0.5);
    engine.setOutputGainLinear (1.25f);
    ASSERT_TRUE (engine.setLoopA (11025));
    ASSERT_TRUE (engine.setLoopB (44100));
    ASSERT_TRUE (engine.setLoopEnabled (true));
    // The arguments map to the presentation's view text, lyric font size, follow mode, timeline
    // zoom and lyric window bounds, as the save/load test reads them back.
    processor->setPresentationState ("editor", 30.0f, false, 3.0, "");
    // The identity and song generation are captured before the reset so the test can require a new
    // UUID and a strictly larger generation.
    const auto uuid = processor->getSessionUuid();
    const auto generation = processor->getSongGeneration();

    processor->resetToEmptyWorkspace();

    EXPECT_EQ (engine.getSong(), nullptr);
    const auto stems = engine.getStemSet();
    EXPECT_FALSE (stems.hasAnyStem());
    EXPECT_EQ (stems.stems[3].name, "");
    EXPECT_FALSE (stems.stems[3].muted);
    EXPECT_EQ (stems.mode, AudioSourceMode::original);
    EXPECT_DOUBLE_EQ (engine.getSpeed(), 1.0);
    EXPECT_FLOAT_EQ (engine.getOutputGainLinear(), 1.25f);
    const auto transport = engine.getSnapshot();
    EXPECT_FALSE (transport.loopEnabled);
    EXPECT_EQ (transport.loopEndSample, 0);
    EXPECT_EQ (transport.playheadSample, 0);
    EXPECT_EQ (lineCount (*processor), 0u);
    // With no song loaded, the document falls back to these default sample rate and analyser
    // values.
    EXPECT_EQ (processor->getDocument().getState().sourceSampleRate, 44100.0);
    EXPECT_EQ (processor->getDocument().getState().chordAnalyserId, "chroma-viterbi-v1");
    EXPECT_EQ (processor->getSongPath(), "");
    EXPECT_EQ (processor->getStemPaths()[3], "");
    EXPECT_NE (processor->getSessionUuid(), uuid);
    EXPECT_GT (processor->getSongGeneration(), generation);
    EXPECT_EQ (processor->getPresentation().unknownViewText, "editor");
    EXPECT_FALSE (processor->hasLoadedSessionContent());
    EXPECT_FALSE (processor->hasRecoverableAutosave());
}

// A recovery autosave is written only when there are unsaved edits and the caller asks for
// preservation. A clean song or preserveRecovery false leaves no autosave file.
TEST_F (ProcessorRollback, ClearingKeepsARecoveryCopyOfEditsNobodyWasAskedAbout)
{
    struct Case
    {
        const char* name;
        bool unsavedEdits;
        bool preserveRecovery;
        bool autosaveAfter;
    };
    for (const auto& c : { Case { "edits, preserved", true, true, true },
                           Case { "clean song, preserved", false, true, false },
                           Case { "edits, not preserved", true, false, false } })
    {
        SCOPED_TRACE (c.name);
        auto p = makeProcessor();
        loadSongWithLyrics (*p);
        // Marks the freshly loaded song and lyrics as clean, so this case has nothing that needs
        // recovering.
        if (! c.unsavedEdits)
            p->discardAutosaveAndClearUserEdits();

        juce::String error;
        ASSERT_TRUE (p->clearCurrentSession (c.preserveRecovery, &error)) << error;
        EXPECT_FALSE (p->hasLoadedSessionContent());
        EXPECT_FALSE (p->hasUnsavedUserEditsFlag());
        EXPECT_EQ (autosaveFile().existsAsFile(), c.autosaveAfter);
        if (c.autosaveAfter)
        {
            // The autosave holds the two lines that were on screen, flagged as unsaved edits, so
            // they can be offered back later.
            EXPECT_EQ (readAutosave().document.lines.size(), 2u);
            EXPECT_TRUE (readAutosave().hasUnsavedUserEdits);
        }
        // autosaveFile() is a fixture-wide path shared by every processor made here, so it is
        // removed to start the next case without a leftover copy.
        p->discardAutosave();
    }
}

// Loading another session over unsaved edits must not lose them silently. An autosave copy of the
// replaced lyrics is written first.
TEST_F (ProcessorRollback, LoadingASessionKeepsARecoveryCopyOfEditsNobodyWasAskedAbout)
{
    const auto other = dir.file ("other.twsession");
    {
        auto writer = makeProcessor();
        juce::String error;
        ASSERT_TRUE (writer->loadSongFile (wav ("other.wav"), error, false));
        ASSERT_TRUE (writer->saveSessionFile (other, 0.5f, 0.5f, error)) << error;
    }

    loadSongWithLyrics (*processor);  // unsaved
    float hue = 0.0f, brightness = 0.0f;
    juce::String error;
    ASSERT_TRUE (processor->loadSessionFile (other, hue, brightness, error, true)) << error;
    EXPECT_EQ (processor->getCurrentSongName(), "other.wav");
    EXPECT_FALSE (processor->hasUnsavedUserEditsFlag());
    ASSERT_TRUE (autosaveFile().existsAsFile());
    // The autosave holds the 2 unsaved lines from before the load, not the loaded session's
    // content.
    EXPECT_EQ (readAutosave().document.lines.size(), 2u);

    // Loading again from a clean session needs no copy and leaves none.
    ASSERT_TRUE (processor->loadSessionFile (other, hue, brightness, error, true)) << error;
    // The loaded session is clean, so the second load writes no new copy, and the copy from the
    // first load is gone as well.
    EXPECT_FALSE (autosaveFile().existsAsFile());
}

// One parameter row for confirmUnsavedUserEditsBeforeAction. It describes how the prompt behaves
// and what must hold after the continuation fires.
struct ConfirmCase
{
    const char* name;
    bool unsavedEdits;
    bool promptInstalled;
    Choice choice;
    bool answerLater;      // the prompt decides after the call has returned
    bool chooseFile;       // the prompt hands back a file to save to
    bool hasSessionFile;   // the session was saved before
    bool expectProceed;
    bool expectPromptCall;
    bool expectEditsAfter;
    bool expectAutosaveAfter;
};

// Combines the rollback fixture's helpers with gtest's value-parameterised interface.
class ConfirmUnsavedEdits : public ProcessorRollback, public ::testing::WithParamInterface<ConfirmCase>
{
};

TEST_P (ConfirmUnsavedEdits, AsksOnlyWhenThereAreEditsAndDoesWhatTheUserChose)
{
    const auto& c = GetParam();
    loadSongWithLyrics (*processor);
    const auto current = dir.file ("current.twsession");
    const auto chosen = dir.file ("chosen.twsession");
    juce::String error;
    // A prior save gives the processor a current session file. That file is the target when the
    // user picks save without choosing a file.
    if (c.hasSessionFile)
    {
        ASSERT_TRUE (processor->saveSessionFile (current, 0.5f, 0.5f, error)) << error;
    }
    if (c.unsavedEdits)
        processor->getDocument().deleteLine (0);
    else
        processor->discardAutosaveAndClearUserEdits();

    int promptCalls = 0;
    // With no prompt installed the processor has nobody to ask. The NoPrompt row expects it to
    // proceed with the edits and autosave left in place.
    if (c.promptInstalled)
        processor->unsavedEditsPrompt = [&] (TunewrightAudioProcessor::UnsavedPromptDecision decide)
        {
            ++promptCalls;
            const auto file = c.chooseFile ? chosen : juce::File();
            if (c.answerLater)
                juce::MessageManager::callAsync ([decide, choice = c.choice, file] { decide (choice, file); });
            else
                decide (c.choice, file);
        };

    std::optional<bool> proceeded;
    // 0.4 and 0.7 are the hue and brightness written if the user chooses save; the accentHue check
    // below reads 0.4 back from the file.
    processor->confirmUnsavedUserEditsBeforeAction (0.4f, 0.7f, [&] (bool go) { proceeded = go; });
    // The continuation may arrive only after queued messages run, so the message loop is pumped.
    // The assertion fails if pumpUntil reports the callback never arrived.
    ASSERT_TRUE (test::pumpUntil ([&] { return proceeded.has_value(); }));

    EXPECT_EQ (*proceeded, c.expectProceed);
    EXPECT_EQ (promptCalls, c.expectPromptCall ? 1 : 0);
    EXPECT_EQ (processor->hasUnsavedUserEditsFlag(), c.expectEditsAfter);
    EXPECT_EQ (autosaveFile().existsAsFile(), c.expectAutosaveAfter);
    // A successful save goes to the chosen file when one was handed back, otherwise to the current
    // session file, and that file becomes the current session.
    if (c.choice == Choice::save && c.expectProceed)
    {
        const auto target = c.chooseFile ? chosen : current;
        SessionSnapshotData saved;
        ASSERT_TRUE (SessionSerializer::loadFromFile (target, saved, error)) << error;
        EXPECT_EQ (saved.document.lines.size(), 1u);
        EXPECT_FLOAT_EQ (saved.accentHue, 0.4f);
        EXPECT_EQ (processor->getCurrentSessionFile(), target);
    }
}

// Rows worth noting: NoEdits proceeds without a prompt call. Cancel, immediate or later, stops and
// keeps the edits and autosave. Discard proceeds and removes both. SaveWithNowhereToGo has neither
// a chosen nor a current file, so it cannot save and does not proceed.
INSTANTIATE_TEST_SUITE_P (
    Cases, ConfirmUnsavedEdits,
    ::testing::Values (
        //            name                    edits  prompt choice           later  chosen saved  proceed call   edits  autosave
        ConfirmCase { "NoEdits",              false, true,  Choice::cancel,  false, false, false, true,   false, false, true },
        ConfirmCase { "NoPrompt",             true,  false, Choice::cancel,  false, false, false, true,   false, true,  true },
        ConfirmCase { "Cancel",               true,  true,  Choice::cancel,  false, false, false, false,  true,  true,  true },
        ConfirmCase { "CancelLater",          true,  true,  Choice::cancel,  true,  false, false, false,  true,  true,  true },
        ConfirmCase { "Discard",              true,  true,  Choice::discard, false, false, false, true,   true,  false, false },
        ConfirmCase { "SaveToChosenFile",     true,  true,  Choice::save,    true,  true,  false, true,   true,  false, false },
        ConfirmCase { "SaveToSessionFile",    true,  true,  Choice::save,    false, false, true,  true,   true,  false, false },
        ConfirmCase { "SaveWithNowhereToGo",  true,  true,  Choice::save,    false, false, false, false,  true,  true,  true }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

} // namespace
} // namespace cvt::tunewright
