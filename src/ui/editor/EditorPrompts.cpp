// The editor's prompts: the guard before anything replaces the session, saving
// before continuing, clearing, the startup recovery offer and the speech model
// download offer. Every dialog is asynchronous and goes through `dialogs`;
// every completion checks the editor still exists.
#include "ui/editor/PluginEditor.h"

namespace cvt::tunewright
{

namespace
{
// Result numbers of juce::MessageBoxOptions: the first button gives 1, the
// second 2 (or 0 when there are only two), the last one 0, and dismissing 0.
constexpr int firstButton = 1;
// The Discard button of the Save / Discard / Cancel prompt; Cancel and closing the box both give
// 0, which no branch below acts on.
constexpr int secondOfThree = 2;
} // namespace

// Runs action only after a recovery snapshot is written and any unsaved edits are settled. The
// bool passed is false when nothing was unsaved, true after Save or Discard, and, through the
// processor's own prompt, true only when no recoverable autosave remains.
void TunewrightAudioProcessorEditor::confirmBeforeSessionReplacementWithPolicy (std::function<void (bool)> action)
{
    juce::String error;
    // The snapshot comes first: if it cannot be written the session stays open and action is never
    // called.
    if (! processor.preserveRecoverySnapshotNow (error))
    {
        const auto text = error.isNotEmpty() ? error : juce::String ("Failed to save an automatic recovery snapshot.");
        showStatusBanner ("Recovery snapshot failed: " + text, true);
        // With the processor's own prompt installed only the banner reports the failure; the
        // warning box appears only when no such prompt exists and a dialog function is set.
        if (! processor.unsavedEditsPrompt && dialogs.showMessageBox)
            dialogs.showMessageBox (juce::MessageBoxOptions::makeOptionsOk (
                                        juce::MessageBoxIconType::WarningIcon, "Could Not Save Recovery Snapshot",
                                        "Tunewright could not write an automatic recovery backup:\n" + text
                                            + "\n\nThe current session was kept open and not replaced.",
                                        "OK", this),
                                    {});
        return;
    }

    // No unsaved edits: the action runs at once, synchronously, with false.
    if (! processor.hasUnsavedUserEditsFlag())
    {
        action (false);
        return;
    }

    SafeEditor safe (this);
    // The processor's prompt decides; the action runs only when it answers proceed and the editor
    // still exists.
    if (processor.unsavedEditsPrompt)
    {
        processor.confirmUnsavedUserEditsBeforeAction (palette.hue, palette.brightness,
                                                       [safe, action] (bool proceed)
                                                       {
                                                           if (safe != nullptr && proceed)
                                                               action (! safe->processor.hasRecoverableAutosave());
                                                       });
        return;
    }

    // Without a dialog function the action is dropped without any message.
    if (! dialogs.showMessageBox)
        return;
    dialogs.showMessageBox (juce::MessageBoxOptions::makeOptionsYesNoCancel (
                                juce::MessageBoxIconType::WarningIcon, "Save Changes Before Replacing Session?",
                                "You have unsaved lyric, chord, or mix edits. Save your session before continuing?",
                                "Save", "Discard", "Cancel", this),
                            [safe, action] (int result)
                            {
                                if (safe == nullptr)
                                    return;
                                // Save runs the action only after promptAndSaveBeforeAction
                                // reports a saved session; a failed save shows an error banner and
                                // the action is not run.
                                if (result == firstButton)
                                    safe->promptAndSaveBeforeAction ([action] { action (true); });
                                else if (result == secondOfThree)
                                {
                                    // Discard clears the autosave and the unsaved-edits flag
                                    // before the action runs.
                                    safe->processor.discardAutosaveAndClearUserEdits();
                                    action (true);
                                }
                            });
}

// Saves over the current session file when there is one, running then only on success; without a
// file, then is handed to the save chooser.
void TunewrightAudioProcessorEditor::promptAndSaveBeforeAction (std::function<void()> then)
{
    if (processor.getCurrentSessionFile() != juce::File())
    {
        juce::String error;
        if (processor.saveToLastSessionFile (palette.hue, palette.brightness, error))
        {
            showStatusBanner ("Saved session: " + processor.getCurrentSessionFile().getFileName(), false);
            if (then)
                then();
        }
        else
        {
            showStatusBanner (error, true);
        }
        return;
    }
    openSaveSessionChooser (std::move (then));
}

// Saves with the current palette hue and brightness; then runs only after a successful save,
// otherwise the error text becomes an error banner.
void TunewrightAudioProcessorEditor::saveSessionTo (const juce::File& file, std::function<void()> then)
{
    juce::String error;
    if (processor.saveSessionFile (file, palette.hue, palette.brightness, error))
    {
        showStatusBanner ("Saved session: " + file.getFileName(), false);
        if (then)
            then();
    }
    else
    {
        showStatusBanner (error, true);
    }
}

// An empty workspace is cleared without any prompt; otherwise clearing goes through the
// replacement guard, whose bool is ignored here.
void TunewrightAudioProcessorEditor::requestClearCurrentSession()
{
    if (! processor.hasLoadedSessionContent())
    {
        processor.clearCurrentSession (false, nullptr);
        showStatusBanner ("Workspace cleared.", false);
        return;
    }

    SafeEditor safe (this);
    confirmBeforeSessionReplacementWithPolicy ([safe] (bool)
    {
        if (safe == nullptr)
            return;
        auto& e = *safe;
        juce::String error;
        if (! e.processor.clearCurrentSession (false, &error))
        {
            e.showStatusBanner (error.isNotEmpty() ? error : juce::String ("Could not clear session."), true);
            return;
        }
        // The views are reset only after the processor cleared successfully: stems view off,
        // docked lyrics closed, lyric windows refreshed, presentation synced to the processor.
        e.timeline.setShowStemsView (false);
        e.closeDockedLyricsPanel();
        e.lyricsViews.refreshShowing();
        e.syncPresentationToProcessor();
        e.showStatusBanner ("Cleared current song, lyrics and chords.", false);
    });
}

void TunewrightAudioProcessorEditor::offerStartupRecoveryIfNeeded()
{
    // No offer to make: the autosave hold is released and files waiting on the recovery decision
    // are opened at once.
    if (! processor.shouldOfferStartupRecovery())
    {
        processor.releaseAutosaveHold();
        openFilesAwaitingRecovery();
        return;
    }

    SafeEditor safe (this);
    // The flow returns whether an installed prompt took the question. Its callback reapplies
    // settings when recovery was applied, and shows the message as an error only when nothing was
    // applied and the text contains "failed", so an unapplied "Restore failed" gets an error
    // banner.
    const bool handled = processor.runStartupRecoveryFlow ([safe] (bool applied, const juce::String& message)
    {
        if (safe == nullptr)
            return;
        if (applied)
            safe->applySettingsAndPresentationFromProcessor();
        if (message.isNotEmpty())
            safe->showStatusBanner (message, ! applied && message.containsIgnoreCase ("failed"));
        safe->openFilesAwaitingRecovery();
    });
    // Not handled by an installed prompt: the flow has marked the offer as
    // made, and the question is asked here.
    if (handled)
        return;

    // No installed prompt took it, so the editor's own dialog asks.
    askAboutStartupRecovery();
}

void TunewrightAudioProcessorEditor::askAboutStartupRecovery()
{
    // Without a dialog function nothing is asked and the files awaiting recovery are not opened
    // here.
    if (! dialogs.showMessageBox)
        return;
    SafeEditor safe (this);
    dialogs.showMessageBox (juce::MessageBoxOptions::makeOptionsOkCancel (
                                juce::MessageBoxIconType::QuestionIcon, "Recover Previous Unsaved Session?",
                                "An automatic recovery snapshot was found from a previous session. Would you like to "
                                "restore it or discard it?",
                                "Recover Session", "Discard", this),
                            [safe] (int result)
                            {
                                if (safe == nullptr)
                                    return;
                                auto& e = *safe;
                                // Discard and closing the box both give a result other than 1, so
                                // both decline the recovery and then open the waiting files.
                                if (result != firstButton)
                                {
                                    e.processor.declineStartupRecovery();
                                    e.showStatusBanner ("Discarded previous autosave recovery.", false);
                                    e.openFilesAwaitingRecovery();
                                    return;
                                }
                                // The session's audio is read first; a cancelled read
                                // asks again, the autosave still held.
                                e.readAudioAhead (
                                    TunewrightAudioProcessor::audioFilesNamedBy (e.processor.getEffectiveAutosaveFile()),
                                    [safe]
                                    {
                                        if (safe == nullptr)
                                            return;
                                        juce::String text;
                                        // acceptStartupRecovery fills text either way: on success
                                        // an empty text gets a default banner, on failure the text
                                        // is shown as an error; the waiting files are opened in
                                        // both cases.
                                        if (safe->processor.acceptStartupRecovery (text))
                                        {
                                            safe->applySettingsAndPresentationFromProcessor();
                                            safe->showStatusBanner (text.isNotEmpty() ? text : juce::String ("Recovered previous session."), false);
                                        }
                                        else
                                        {
                                            safe->showStatusBanner (text, true);
                                        }
                                        safe->openFilesAwaitingRecovery();
                                    },
                                    [safe]
                                    {
                                        if (safe != nullptr)
                                            safe->askAboutStartupRecovery();
                                    });
                            });
}

// Turns auto lyrics off in the processor and on the visible switch together, so the two cannot
// disagree.
void TunewrightAudioProcessorEditor::setAutoLyricsOffAfterDecline()
{
    processor.setAutoLyricsEnabled (false);
    setAutoLyricsSwitch (false);
}

void TunewrightAudioProcessorEditor::promptToDownloadWhisperModel (bool fromAutoLyricsToggle)
{
    // Keeps a second download prompt from opening while one is showing; the flag is cleared when
    // the prompt is answered or when no dialog can be shown.
    if (downloadPromptOpen)
        return;
    downloadPromptOpen = true;

    const auto size = TunewrightAudioProcessor::getDefaultModelSizeLabel();

    SafeEditor safe (this);
    auto answered = [safe, fromAutoLyricsToggle] (int result)
    {
        if (safe == nullptr)
            return;
        auto& e = *safe;
        e.downloadPromptOpen = false;
        // Later or closing the box: when the prompt came from the Auto lyrics switch, that switch
        // is turned back off; otherwise a reminder banner is shown.
        if (result != firstButton)
        {
            if (fromAutoLyricsToggle)
                e.setAutoLyricsOffAfterDecline();
            else
                e.showStatusBanner ("You can download the Whisper model later from Auto lyrics or the menu.", false);
            return;
        }

        e.showStatusBanner ("Downloading local Whisper model...", false);
        e.processor.startDefaultModelDownload ([safe, fromAutoLyricsToggle] (bool ok, const juce::String& error)
        {
            if (safe == nullptr)
                return;
            auto& ed = *safe;
            // A failed download shows the error, and when it came from the Auto lyrics switch also
            // turns auto lyrics off.
            if (! ok)
            {
                ed.showStatusBanner ("Model download failed: " + error, true);
                if (fromAutoLyricsToggle)
                    ed.setAutoLyricsOffAfterDecline();
                return;
            }
            // Without audio to listen to there is nothing to start: asking
            // would only count a failure whose banner covers this one.
            if (! ed.processor.getResolvedLyricAnalysisSource().isUsable())
            {
                ed.showStatusBanner ("Whisper model ready.", false);
                return;
            }
            // The result picks the banner: 2 means lyrics are being synced, 1 that the song is
            // being transcribed, any other value only that the model is ready.
            switch (ed.processor.startRequestedAutoLyrics())
            {
                case 2: ed.showStatusBanner ("Whisper model ready. Auto-syncing lyrics...", false); break;
                case 1: ed.showStatusBanner ("Whisper model ready. Transcribing song lyrics...", false); break;
                default: ed.showStatusBanner ("Whisper model ready.", false); break;
            }
        });
    };

    // Cleared here as well, so a later call can still show the prompt.
    if (! dialogs.showMessageBox)
    {
        downloadPromptOpen = false;
        return;
    }
    dialogs.showMessageBox (juce::MessageBoxOptions::makeOptionsOkCancel (
                                juce::MessageBoxIconType::QuestionIcon, "Download Local Whisper Model",
                                "To automatically transcribe lyrics from playing songs, Tunewright needs a one-time "
                                "local Whisper model download ("
                                    + size + ") to Application Support. Playback continues normally either way. Download now?",
                                "Download", "Later", this),
                            answered);
}

} // namespace cvt::tunewright
