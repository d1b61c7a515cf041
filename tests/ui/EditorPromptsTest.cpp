// The editor's prompts, answered in code through its dialog seam: the
// replacement guard before a song, a session or a clear replaces the work
// (recovery snapshot first, then Save / Discard / Cancel, or the processor's
// own prompt), saving before continuing, clearing, the startup recovery offer
// and the speech model download prompt. Texts, icons and buttons are checked
// word for word, questions come in order, and cancelling anywhere leaves the
// session as it was.
#include "EditorPromptsTestSupport.h"

#include "support/ModelHostHarness.h"

namespace cvt::tunewright
{
namespace
{
using test::pumpUntil;
using test::wordTimedLine;

// Registers the home-folder sandbox as a global gtest environment, which gtest then owns; the
// pointer is kept only so the registration runs during static initialisation, which is why it is
// marked maybe_unused.
[[maybe_unused]] auto* const homeSandbox = ::testing::AddGlobalTestEnvironment (new test::UiHomeFolderSandbox);

// These are the exact title and text of the guard's save prompt; the clear tests below reuse the
// title to recognise the same prompt.
const juce::String saveTitle = "Save Changes Before Replacing Session?";
const juce::String saveText = "You have unsaved lyric, chord, or mix edits. Save your session before continuing?";

// The helpers expect loadSong to have opened first.wav and makeUserEdit to have written its
// default line "an unsaved line", since expectUntouched compares against exactly those.
class EditorGuard : public test::EditorFixture
{
protected:
    // The buttons are joined with " | ", so the order is checked too: Save, then Discard, then
    // Cancel.
    void expectSavePrompt (const test::RecordedBox& box)
    {
        EXPECT_EQ (box.title, saveTitle);
        EXPECT_EQ (box.message, saveText);
        EXPECT_EQ (box.icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (test::joined (box.buttons), "Save | Discard | Cancel");
    }

    // What must hold after a cancelled replacement: first.wav and the edit.
    void expectUntouched()
    {
        EXPECT_EQ (songName(), "first.wav");
        EXPECT_EQ (firstLineText(), "an unsaved line");
        // The edit flag must stay set. Once it is cleared, a later replacement skips the save
        // question, as CleanContentIsClearedWithoutTheSaveQuestion shows.
        EXPECT_TRUE (processor->hasUnsavedUserEditsFlag());
    }

    // Builds an autosave path that cannot be created: a plain file named blocker occupies the spot
    // where the folder blocker/sub would have to go, so any write to blocker/sub/autosave.cvtsong
    // fails.
    juce::File blockedAutosaveFile()
    {
        const auto blocker = dir.file ("blocker");
        blocker.replaceWithText ("a file where a folder would have to be");
        return blocker.getChildFile ("sub").getChildFile ("autosave.cvtsong");
    }
};

// A clean session is replaced at once with no box, but the guard still writes its recovery
// snapshot first.
TEST_F (EditorGuard, WithoutUnsavedEditsLoadsAtOnceAndKeepsARecoveryCopy)
{
    loadSong();
    // The count is read after loadSong, so only the writes caused by opening second.wav are
    // compared.
    const auto writesBefore = processor->getAutosaveWriteCount();
    editor->handleSelectedAudioFile (wav ("second.wav"));

    EXPECT_TRUE (script.boxes.empty());
    EXPECT_EQ (songName(), "second.wav");
    EXPECT_EQ (editor->getBannerText(), "Loaded: second.wav");
    EXPECT_FALSE (editor->isBannerError());
    // The guard's snapshot and the load's own one (preserveRecovery true).
    EXPECT_EQ (processor->getAutosaveWriteCount(), writesBefore + 2);
}

// Both rounds run on the same session. The prompt showing again in the second round proves that
// the first round's cancel left the edit flag set.
TEST_F (EditorGuard, CancelOrDismissLeavesTheSessionUntouched)
{
    loadSong();
    makeUserEdit();
    for (bool pressCancel : { true, false })
    {
        editor->handleSelectedAudioFile (wav ("second.wav"));
        // Exactly one box must be open, so a cancelled round must not leave a stale prompt behind.
        ASSERT_EQ (script.openBoxCount(), 1);
        expectSavePrompt (script.openBox());
        if (pressCancel)
            script.press ("Cancel");
        else
            script.dismiss();
        // Cancel and dismiss both end the request, so no save chooser may appear; a chooser only
        // follows Save.
        EXPECT_TRUE (script.choosers.empty());
        expectUntouched();
    }
    // There is one box per round and nothing extra afterwards, so the count is 2.
    EXPECT_EQ (script.boxes.size(), 2u);
}

TEST_F (EditorGuard, DiscardLoadsTheNewSongWithoutAnotherRecoveryCopy)
{
    loadSong();
    makeUserEdit();
    editor->handleSelectedAudioFile (wav ("second.wav"));
    script.press ("Discard");

    EXPECT_EQ (songName(), "second.wav");
    EXPECT_FALSE (processor->hasUnsavedUserEditsFlag());
    EXPECT_EQ (editor->getBannerText(), "Loaded: second.wav");
    // Discarding removed the autosave and the load was told not to write a new one.
    EXPECT_FALSE (autosaveFile().existsAsFile());
    // The event log holds only the prompt, so Discard goes straight to loading without a chooser
    // or a second question.
    EXPECT_EQ (test::joined (script.events), "box: " + saveTitle);
}

TEST_F (EditorGuard, SaveWithACurrentSessionFileSavesThereThenLoads)
{
    loadSong();
    const auto sessionFile = dir.file ("mine.twsession");
    juce::String error;
    // This first save gives the processor a current session file, which lets the guard's Save
    // write there without asking where.
    ASSERT_TRUE (processor->saveSessionFile (sessionFile, 0.5f, 0.9f, error)) << error;
    // The edit is made after saving, so the file on disk is stale until the guard's Save rewrites
    // it.
    makeUserEdit ("saved before replacing");

    editor->handleSelectedAudioFile (wav ("second.wav"));
    script.press ("Save");

    // No chooser appears because the current session file is reused.
    EXPECT_TRUE (script.choosers.empty());
    EXPECT_EQ (songName(), "second.wav");
    SessionSnapshotData saved;
    // Reading the file back shows the guard saved the newer line before it replaced the song.
    ASSERT_TRUE (SessionSerializer::loadFromFile (sessionFile, saved, error)) << error;
    ASSERT_EQ (saved.document.lines.size(), 1u);
    EXPECT_EQ (saved.document.lines[0].text, "saved before replacing");
    EXPECT_FALSE (autosaveFile().existsAsFile());   // loaded with preserveRecovery false
}

TEST_F (EditorGuard, SaveWithoutASessionFileAsksWhereAndCancellingThatKeepsEverything)
{
    loadSong();
    makeUserEdit();
    editor->handleSelectedAudioFile (wav ("second.wav"));
    script.press ("Save");

    // Save without a session file opens exactly one save chooser. Its request is checked for a
    // default name in the Documents folder, a *.twsession filter, save mode and an overwrite
    // warning.
    ASSERT_EQ (script.openChooserCount(), 1);
    const auto& request = script.openChooser().request;
    EXPECT_EQ (request.title, "Save Practice Session");
    EXPECT_EQ (request.initialLocation,
               juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("session.twsession"));
    EXPECT_EQ (request.patterns, "*.twsession");
    EXPECT_TRUE ((request.flags & juce::FileBrowserComponent::saveMode) != 0);
    EXPECT_TRUE ((request.flags & juce::FileBrowserComponent::warnAboutOverwriting) != 0);

    // Cancelling the chooser aborts the whole replacement, not only the save.
    script.cancelChooser();
    expectUntouched();
    // The event log records the order: the prompt first, then the chooser titled after it.
    EXPECT_EQ (test::joined (script.events), "box: " + saveTitle + " | chooser: Save Practice Session");
}

TEST_F (EditorGuard, SaveWithoutASessionFileSavesWhereTheUserChoseThenLoads)
{
    loadSong();
    makeUserEdit();
    editor->handleSelectedAudioFile (wav ("second.wav"));
    script.press ("Save");
    const auto target = dir.file ("chosen.twsession");
    // Choosing the target both saves the session and continues the pending load in the same step.
    script.choose (target);

    SessionSnapshotData saved;
    juce::String error;
    ASSERT_TRUE (SessionSerializer::loadFromFile (target, saved, error)) << error;
    ASSERT_EQ (saved.document.lines.size(), 1u);
    // The saved file holds the edit made before the replacement, not anything from second.wav.
    EXPECT_EQ (saved.document.lines[0].text, "an unsaved line");
    EXPECT_EQ (songName(), "second.wav");
    EXPECT_EQ (editor->getBannerText(), "Loaded: second.wav");
    EXPECT_FALSE (autosaveFile().existsAsFile());
}

TEST_F (EditorGuard, AFailedSaveStopsTheReplacement)
{
    loadSong();
    makeUserEdit();
    editor->handleSelectedAudioFile (wav ("second.wav"));
    script.press ("Save");
    // A regular file named not-a-folder is used as a parent directory, so writing
    // not-a-folder/session.twsession must fail.
    const auto blocker = dir.file ("not-a-folder");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    script.choose (blocker.getChildFile ("session.twsession"));

    // Only the error state and a non-empty text are checked; the exact wording comes from the save
    // path.
    EXPECT_TRUE (editor->isBannerError());
    EXPECT_TRUE (editor->getBannerText().isNotEmpty());
    expectUntouched();
}

TEST_F (EditorGuard, AnUnwritableRecoverySnapshotStopsEverythingAndSaysWhy)
{
    loadSong();
    makeUserEdit();
    // The processor is pointed at the blocked path and the snapshot is taken once directly. This
    // captures the exact error text that the editor is expected to quote in its banner and box.
    processor->setAutosaveFileForTests (blockedAutosaveFile());
    juce::String expectedError;
    ASSERT_FALSE (processor->preserveRecoverySnapshotNow (expectedError));
    ASSERT_TRUE (expectedError.isNotEmpty());

    // The snapshot is written before any save question. When it fails, the request ends with a
    // warning box instead of the Save / Discard / Cancel prompt.
    editor->handleSelectedAudioFile (wav ("second.wav"));

    EXPECT_EQ (editor->getBannerText(), "Recovery snapshot failed: " + expectedError);
    EXPECT_TRUE (editor->isBannerError());
    // Only the warning box was shown; the save prompt never opened.
    ASSERT_EQ (script.boxes.size(), 1u);
    const auto& box = script.boxes[0];
    EXPECT_EQ (box.title, "Could Not Save Recovery Snapshot");
    EXPECT_EQ (box.message, "Tunewright could not write an automatic recovery backup:\n" + expectedError
                                + "\n\nThe current session was kept open and not replaced.");
    EXPECT_EQ (box.icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (test::joined (box.buttons), "OK");
    // Acknowledging the warning changes nothing: first.wav and the edit remain.
    script.press ("OK");
    expectUntouched();
}

TEST_F (EditorGuard, WithTheProcessorsOwnPromptAFailedSnapshotOnlyShowsTheBanner)
{
    loadSong();
    makeUserEdit();
    bool prompted = false;
    // Installing the processor's own prompt takes the editor's box out of the decision; here it
    // only records whether it was asked.
    processor->unsavedEditsPrompt = [&] (TunewrightAudioProcessor::UnsavedPromptDecision) { prompted = true; };
    processor->setAutosaveFileForTests (blockedAutosaveFile());

    editor->handleSelectedAudioFile (wav ("second.wav"));
    EXPECT_TRUE (script.boxes.empty());
    // The failed snapshot stops the request before the processor's prompt is asked. This path
    // shows no warning box, only the banner.
    EXPECT_FALSE (prompted);
    EXPECT_TRUE (editor->getBannerText().startsWith ("Recovery snapshot failed: "));
    expectUntouched();
}

TEST_F (EditorGuard, TheProcessorsOwnPromptDecidesInsteadOfTheEditorsBox)
{
    // Each case pairs an answer from the processor's prompt with whether second.wav should end up
    // loaded.
    struct Case { TunewrightAudioProcessor::UnsavedPromptChoice choice; bool loads; };
    const Case cases[] { { TunewrightAudioProcessor::UnsavedPromptChoice::cancel, false },
                         { TunewrightAudioProcessor::UnsavedPromptChoice::discard, true } };
    for (const auto& c : cases)
    {
        // The loop runs two cases, so the trace tags any failure with the numeric value of the
        // choice.
        SCOPED_TRACE ((int) c.choice);
        loadSong();
        makeUserEdit();
        int prompts = 0;
        processor->unsavedEditsPrompt = [&] (TunewrightAudioProcessor::UnsavedPromptDecision decide)
        {
            ++prompts;
            // The answer is given synchronously, with the chosen value and an empty second
            // argument.
            decide (c.choice, {});
        };
        editor->handleSelectedAudioFile (wav ("second.wav"));
        // The processor's prompt is asked exactly once and the editor opens no box of its own.
        EXPECT_EQ (prompts, 1);
        EXPECT_TRUE (script.boxes.empty());
        if (c.loads)
            EXPECT_EQ (songName(), "second.wav");
        else
            expectUntouched();
        // The lambda captures prompts and c by reference, and both end with this iteration.
        // Clearing it keeps the processor from holding a callback that refers to them.
        processor->unsavedEditsPrompt = nullptr;
    }
}

TEST_F (EditorGuard, AnAnswerAfterTheEditorIsGoneDoesNothing)
{
    loadSong();
    makeUserEdit();
    editor->handleSelectedAudioFile (wav ("second.wav"));
    // The recorded callback is copied out of the open box so that it can still be called after the
    // editor is destroyed.
    auto answer = script.openBox().answer;
    editor.reset();
    // Answering with index 2 after the editor is gone leaves the session as it was, so the late
    // answer is ignored.
    answer (2);   // "Discard"
    expectUntouched();
}

//==============================================================================
class EditorClear : public test::EditorFixture
{
};

TEST_F (EditorClear, AnEmptyWorkspaceIsClearedWithoutQuestions)
{
    // A fresh fixture has no song and no lines, so clearing needs no question and gives its own
    // banner.
    editor->requestClearCurrentSession();
    EXPECT_TRUE (script.boxes.empty());
    EXPECT_EQ (editor->getBannerText(), "Workspace cleared.");
    EXPECT_FALSE (editor->isBannerError());
}

TEST_F (EditorClear, ContentWithEditsIsClearedOnlyAfterTheGuard)
{
    loadSong();
    makeUserEdit();
    // Turning the stems view on lets the test check below that clearing also switches it off.
    editor->getTimeline().setShowStemsView (true);

    editor->requestClearCurrentSession();
    ASSERT_EQ (script.openBoxCount(), 1);
    EXPECT_EQ (script.openBox().title, saveTitle);
    // Cancel keeps the song and the edited line.
    script.press ("Cancel");
    EXPECT_EQ (songName(), "first.wav");
    EXPECT_EQ (firstLineText(), "an unsaved line");

    // The edit survived the cancel, so a second request asks again, and Discard then clears the
    // song path, the lines and the stems view.
    editor->requestClearCurrentSession();
    script.press ("Discard");
    EXPECT_TRUE (processor->getSongPath().isEmpty());
    EXPECT_TRUE (processor->getDocument().getState().lines.empty());
    EXPECT_FALSE (editor->getTimeline().isShowingStemsView());
    // With content present the banner names what was cleared, unlike the empty-workspace text.
    EXPECT_EQ (editor->getBannerText(), "Cleared current song, lyrics and chords.");
    EXPECT_FALSE (editor->isBannerError());
}

TEST_F (EditorClear, CleanContentIsClearedWithoutTheSaveQuestion)
{
    loadSong();
    // Without makeUserEdit the edit flag is clear, so content is cleared with no save question.
    editor->requestClearCurrentSession();
    EXPECT_TRUE (script.boxes.empty());
    EXPECT_TRUE (processor->getSongPath().isEmpty());
    EXPECT_EQ (editor->getBannerText(), "Cleared current song, lyrics and chords.");
}

//==============================================================================
class EditorRecovery : public test::EditorFixture
{
protected:
    // A standalone start that finds the autosave of an earlier run.
    void startWithAutosave()
    {
        // The old processor's last autosave must not overwrite the one written here.
        editor.reset();
        processor.reset();
        SessionSnapshotData snapshot;
        snapshot.savedAtEpochMs = 1'800'000'000'000;
        snapshot.hasUnsavedUserEdits = true;
        // The one line, "autosaved line", is what the recovery tests look for after recovering.
        snapshot.document.lines = { wordTimedLine ("autosaved line", 1000, {}) };
        juce::String error;
        // The file is written straight through the serializer, with no processor alive, to the
        // path the new processor will read.
        ASSERT_TRUE (SessionSerializer::saveToFile (autosaveFile(), snapshot, error)) << error;
        processor = makeProcessor (true);
        makeEditor();
        // Every recovery test depends on this: the new processor must have found the autosave.
        ASSERT_TRUE (processor->shouldOfferStartupRecovery());
    }
};

TEST_F (EditorRecovery, OffersTheAutosaveAndRecoversIt)
{
    startWithAutosave();
    editor->offerStartupRecoveryIfNeeded();

    ASSERT_EQ (script.boxes.size(), 1u);
    const auto& box = script.boxes[0];
    EXPECT_EQ (box.title, "Recover Previous Unsaved Session?");
    EXPECT_EQ (box.message, "An automatic recovery snapshot was found from a previous session. Would you like to "
                            "restore it or discard it?");
    EXPECT_EQ (box.icon, juce::MessageBoxIconType::QuestionIcon);
    EXPECT_EQ (test::joined (box.buttons), "Recover Session | Discard");
    // The offer counts as made as soon as the box is shown, before any answer.
    EXPECT_TRUE (processor->wasStartupRecoveryOffered());

    script.press ("Recover Session");
    EXPECT_EQ (firstLineText(), "autosaved line");
    EXPECT_EQ (editor->getBannerText(), "Recovered previous session.");
    EXPECT_FALSE (editor->isBannerError());
}

// Each round rebuilds the processor and editor with a freshly written autosave, because the
// previous round deleted it.
TEST_F (EditorRecovery, DiscardOrDismissDeletesTheAutosave)
{
    for (bool pressDiscard : { true, false })
    {
        startWithAutosave();
        editor->offerStartupRecoveryIfNeeded();
        if (pressDiscard)
            script.press ("Discard");
        else
            script.dismiss();
        // Both Discard and dismiss delete the file and load nothing.
        EXPECT_FALSE (autosaveFile().existsAsFile());
        EXPECT_TRUE (processor->getDocument().getState().lines.empty());
        EXPECT_EQ (editor->getBannerText(), "Discarded previous autosave recovery.");
    }
}

TEST_F (EditorRecovery, IsOfferedOnceAndNotAtAllWithoutAnAutosave)
{
    // This runs before startWithAutosave, so there is no autosave: no box opens and no banner is
    // shown.
    editor->offerStartupRecoveryIfNeeded();
    EXPECT_TRUE (script.boxes.empty());
    EXPECT_FALSE (editor->isBannerVisible());

    startWithAutosave();
    editor->offerStartupRecoveryIfNeeded();
    script.dismiss();
    // Once the offer has been made, a further call shows nothing, so the box count stays at one.
    editor->offerStartupRecoveryIfNeeded();
    EXPECT_EQ (script.boxes.size(), 1u);
}

TEST_F (EditorRecovery, TheProcessorsOwnPromptHandlesItAndTheEditorShowsTheOutcome)
{
    struct Case { bool accept; const char* banner; };
    // When the processor's prompt accepts, the banner reads "unsaved session", which differs from
    // the editor box's "Recovered previous session."
    for (const auto& c : { Case { true, "Recovered previous unsaved session." },
                           Case { false, "Discarded previous autosave recovery." } })
    {
        startWithAutosave();
        // The processor's prompt answers at once, so the editor opens no box and only reports the
        // outcome.
        processor->startupRecoveryPrompt = [accept = c.accept] (std::function<void (bool)> decide) { decide (accept); };
        editor->offerStartupRecoveryIfNeeded();
        EXPECT_TRUE (script.boxes.empty());
        EXPECT_EQ (editor->getBannerText(), c.banner);
        EXPECT_FALSE (editor->isBannerError());
        // Declining leaves the document without lines, so an empty first line is expected.
        EXPECT_EQ (firstLineText(), c.accept ? "autosaved line" : "");
    }
}

TEST_F (EditorRecovery, FilesOpenedWhileAskedWaitForTheAnswer)
{
    struct Case { const char* button; juce::String expectedLine; juce::String expectedSong; };
    for (const auto& c : { Case { "Recover Session", "autosaved line", "" },
                           Case { "Discard", "", "given.wav" } })
    {
        startWithAutosave();
        // The autosave is held for the recovery question. While it is held the file on disk stays
        // as written, which is checked before and after the offer.
        processor->holdAutosaveForStartupRecovery();
        const auto given = wav ("given.wav");
        // The file from the command line arrives before the offer and must wait for the answer.
        editor->openFiles ({ given.getFullPathName() });   // the command line's file comes first
        EXPECT_EQ (songName(), "") << "nothing opens before the answer";
        const auto autosaveBefore = autosaveFile().loadFileAsString();

        editor->offerStartupRecoveryIfNeeded();
        EXPECT_EQ (autosaveFile().loadFileAsString(), autosaveBefore);
        script.press (c.button);
        // Either answer releases the hold.
        EXPECT_FALSE (processor->isAutosaveHeldForStartupRecovery());
        if (c.expectedLine.isNotEmpty())
        {
            EXPECT_EQ (firstLineText(), c.expectedLine) << "the recovered session stays";
            // The waiting song opens through the usual question, which guards the recovered edit.
            ASSERT_EQ (script.openBoxCount(), 1);
            script.press ("Cancel");
            EXPECT_EQ (firstLineText(), c.expectedLine);
        }
        else
        {
            // Discard leaves no edit to guard, so the waiting file opens directly.
            EXPECT_EQ (songName(), c.expectedSong);
        }
    }
}

TEST_F (EditorRecovery, ReopeningTheOpenSongKeepsItsSession)
{
    const auto song = loadSong();
    makeUserEdit ("kept");
    // Reopening the path that is already loaded asks nothing, does not reload and keeps the edit;
    // only the banner reports it.
    editor->openFiles ({ song.getFullPathName() });
    EXPECT_TRUE (script.boxes.empty());
    EXPECT_EQ (firstLineText(), "kept");
    EXPECT_EQ (editor->getBannerText(), "first.wav is already open.");
}

//==============================================================================
class EditorModelPrompt : public test::EditorFixture
{
protected:
    // The expected text includes the size label of the first offered model, so the check follows
    // whatever model list test support offers.
    void expectPrompt (const test::RecordedBox& box)
    {
        EXPECT_EQ (box.title, "Download Local Whisper Model");
        EXPECT_EQ (box.message, "To automatically transcribe lyrics from playing songs, Tunewright needs a one-time "
                                "local Whisper model download ("
                                    + test::firstOfferedModel().sizeLabel
                                    + ") to Application Support. Playback continues normally either way. Download now?");
        EXPECT_EQ (box.icon, juce::MessageBoxIconType::QuestionIcon);
        EXPECT_EQ (test::joined (box.buttons), "Download | Later");
    }
};

TEST_F (EditorModelPrompt, OnlyOnePromptIsOpenAtATime)
{
    // The argument false stands for a request from the menu and true for one from the Auto lyrics
    // switch, as the tests below show.
    editor->promptToDownloadWhisperModel (false);
    EXPECT_TRUE (editor->isDownloadPromptOpen());
    // While a prompt is open, further requests with either argument add no box.
    editor->promptToDownloadWhisperModel (false);
    editor->promptToDownloadWhisperModel (true);
    ASSERT_EQ (script.boxes.size(), 1u);
    expectPrompt (script.boxes[0]);

    script.press ("Later");
    EXPECT_FALSE (editor->isDownloadPromptOpen());
    // Answering releases the guard, so the next request opens a second box.
    editor->promptToDownloadWhisperModel (false);
    EXPECT_EQ (script.boxes.size(), 2u);
}

TEST_F (EditorModelPrompt, LaterFromTheMenuOnlyExplains)
{
    // The switch state is recorded to prove that declining from the menu leaves it as it was.
    const bool autoLyricsBefore = processor->isAutoLyricsEnabled();
    editor->promptToDownloadWhisperModel (false);
    script.press ("Later");
    EXPECT_EQ (editor->getBannerText(), "You can download the Whisper model later from Auto lyrics or the menu.");
    EXPECT_FALSE (editor->isBannerError());
    EXPECT_EQ (processor->isAutoLyricsEnabled(), autoLyricsBefore);
}

TEST_F (EditorModelPrompt, DecliningFromTheAutoLyricsSwitchTurnsItOff)
{
    // Both Later and dismiss turn the switch off when the request came from it; each round turns
    // it back on first.
    for (bool pressLater : { true, false })
    {
        processor->setAutoLyricsEnabled (true);
        editor->promptToDownloadWhisperModel (true);
        if (pressLater)
            script.press ("Later");
        else
            script.dismiss();
        EXPECT_FALSE (processor->isAutoLyricsEnabled());
        EXPECT_FALSE (editor->isDownloadPromptOpen());
    }
}

// Downloads run against a stand-in model host on 127.0.0.1 (or a port where
// nothing listens); the models folder is the test's own.
class EditorModelDownload : public EditorModelPrompt
{
protected:
    // Writes 50,000 bytes of model data into the served folder and offers a single "tiny" model
    // whose download URL is url.
    void serveModel (const juce::String& url)
    {
        test::writeBytes (served.file (fileName), test::modelBytes (50'000, 3));
        test::offerModels ({ test::specFor ("tiny", fileName, served.file (fileName), url) });
    }

    bool waitForBanner (const juce::String& prefix)
    {
        // Pumps the message loop until the banner starts with prefix, for at most 60000 ms. It
        // returns false on timeout, so callers can print the banner that was showing.
        return pumpUntil ([&] { return editor->getBannerText().startsWith (prefix); }, 60000);
    }

    // The models folder is scoped to the test, so installed files and existence checks land in the
    // test's own folder.
    test::ScopedModelsDirectory models;
    test::TempDir served;
    const juce::String fileName = "ggml-tiny-test.bin";
};

TEST_F (EditorModelDownload, AFailedDownloadSaysWhyAndTurnsOffTheSwitchThatAskedForIt)
{
    // The URL points at a loopback port where nothing listens, so the download must fail.
    serveModel ("http://127.0.0.1:" + juce::String (test::closedLoopbackPort()) + "/" + fileName);
    processor->setAutoLyricsEnabled (true);
    editor->promptToDownloadWhisperModel (true);
    script.press ("Download");
    // The progress banner is set synchronously when Download is pressed, before any bytes arrive.
    EXPECT_EQ (editor->getBannerText(), "Downloading local Whisper model...");
    EXPECT_FALSE (editor->isBannerError());

    ASSERT_TRUE (waitForBanner ("Model download failed: ")) << editor->getBannerText();
    EXPECT_TRUE (editor->isBannerError());
    // The failure banner must carry a reason after its prefix.
    EXPECT_GT (editor->getBannerText().length(), juce::String ("Model download failed: ").length());
    // The request came from the switch (true), so the failure turns the switch off; nothing is
    // installed.
    EXPECT_FALSE (processor->isAutoLyricsEnabled());
    EXPECT_FALSE (models.file (fileName).existsAsFile());
}

TEST_F (EditorModelDownload, ASuccessfulDownloadInstallsTheModelAndSaysItIsReady)
{
    // A local host serves the served folder; the test stops early if it did not start.
    test::LocalModelHost host (served.path(), "[]");
    ASSERT_TRUE (host.isRunning());
    serveModel (host.url (fileName));
    editor->promptToDownloadWhisperModel (false);
    script.press ("Download");

    ASSERT_TRUE (waitForBanner ("Whisper model ready.")) << editor->getBannerText();
    // No song, so nothing to transcribe yet, and no failure to report either:
    // the next ticks leave the banner as it is.
    test::pumpFor (300);
    EXPECT_EQ (editor->getBannerText(), "Whisper model ready.");
    EXPECT_FALSE (editor->isBannerError());
    // After a successful download, the model file is installed in the test's models folder under
    // its offered name.
    EXPECT_TRUE (models.file (fileName).existsAsFile());
}

} // namespace
} // namespace cvt::tunewright
