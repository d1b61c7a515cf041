#include "shell/StandaloneQuitFlow.h"

#include "app/PluginProcessor.h"

namespace cvt::tunewright
{

namespace
{
constexpr int saveButton = 1;
constexpr int discardButton = 2;
} // namespace

void StandaloneQuitFlow::storeStateAndQuit()
{
    if (host.storeProcessorState)
        host.storeProcessorState();
    if (host.saveSettingsIfNeeded)
        host.saveSettingsIfNeeded();
    if (host.quit)
        host.quit();
}

void StandaloneQuitFlow::showWarning (const juce::String& title, const juce::String& text)
{
    if (host.showMessageBox)
        host.showMessageBox (juce::MessageBoxOptions::makeOptionsOk (juce::MessageBoxIconType::WarningIcon, title, text, "OK"), {});
}

void StandaloneQuitFlow::saveAndQuit (TunewrightAudioProcessor& processor, const juce::File& file)
{
    const auto& presentation = processor.getPresentation();
    juce::String error;
    if (processor.saveSessionFile (file, presentation.accentHue, presentation.brightness, error))
        storeStateAndQuit();
    else
        showWarning ("Could Not Save Session", error.isNotEmpty() ? error : "Failed to save session to " + file.getFileName());
}

void StandaloneQuitFlow::confirmAndQuit (TunewrightAudioProcessor* processor)
{
    if (processor == nullptr)
    {
        if (host.quit)
            host.quit();
        return;
    }
    if (quitPromptActive)
        return;

    juce::String error;
    if (! processor->preserveRecoverySnapshotNow (error))
    {
        showWarning ("Could Not Save Recovery Snapshot",
                     "Tunewright could not write an automatic recovery backup:\n"
                         + (error.isNotEmpty() ? error : juce::String ("Failed to write automatic recovery snapshot."))
                         + "\n\nTunewright stayed open so your session is not lost.");
        return;
    }

    if (! processor->hasUnsavedUserEditsFlag())
    {
        storeStateAndQuit();
        return;
    }

    if (! host.showMessageBox)
        return;
    quitPromptActive = true;
    host.showMessageBox (
        juce::MessageBoxOptions::makeOptionsYesNoCancel (
            juce::MessageBoxIconType::WarningIcon, "Save Changes Before Quitting?",
            "You have unsaved lyric, chord, or mix edits. Save your session before closing Tunewright?", "Save",
            "Discard", "Cancel"),
        [this, alive = alive, processor] (int result)
        {
            if (! *alive)
                return;
            quitPromptActive = false;

            if (result == saveButton)
            {
                if (processor->getCurrentSessionFile() == juce::File())
                {
                    if (host.chooseSaveFile)
                        host.chooseSaveFile ([this, alive, processor] (const juce::File& file)
                                             {
                                                 if (*alive && file != juce::File())
                                                     saveAndQuit (*processor, file);
                                             });
                    return;
                }
                const auto& presentation = processor->getPresentation();
                juce::String saveError;
                if (processor->saveToLastSessionFile (presentation.accentHue, presentation.brightness, saveError))
                    storeStateAndQuit();
                else
                    showWarning ("Could Not Save Session",
                                 saveError.isNotEmpty() ? saveError : juce::String ("Failed to write the session file."));
                return;
            }

            if (result == discardButton)
            {
                juce::String discardError;
                switch (processor->discardUserEditsForCleanRollback (discardError))
                {
                    case TunewrightAudioProcessor::CleanRollbackOutcome::failed:
                        showWarning ("Could Not Discard Edits",
                                     discardError.isNotEmpty() ? discardError
                                                               : juce::String ("Clean rollback session could not be restored."));
                        return;
                    case TunewrightAudioProcessor::CleanRollbackOutcome::restoredSession:
                        // The restored session is what the next start shows.
                        if (host.storeProcessorState)
                            host.storeProcessorState();
                        break;
                    case TunewrightAudioProcessor::CleanRollbackOutcome::resetToEmpty:
                        // Nothing was ever saved: the next start opens empty.
                        if (host.forgetProcessorState)
                            host.forgetProcessorState();
                        break;
                }
                if (host.saveSettingsIfNeeded)
                    host.saveSettingsIfNeeded();
                if (host.quit)
                    host.quit();
            }
            // Cancel, or the box was dismissed: the application stays open.
        });
}

} // namespace cvt::tunewright
