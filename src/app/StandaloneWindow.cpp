#include "app/PluginProcessor.h"
#include "app/StandaloneApp.h"
#include "platform/SilentOutputDevice.h"

namespace cvt::tunewright
{

TunewrightStandaloneWindow::TunewrightStandaloneWindow (const juce::String& title, juce::Colour background,
                                                        std::unique_ptr<juce::StandalonePluginHolder> holder,
                                                        std::function<void()> closeCallback)
    : juce::StandaloneFilterWindow (title, background, std::move (holder)),
      onCloseRequested (std::move (closeCallback))
{
    juce::WeakReference<TunewrightStandaloneWindow> weak (this);
    showMessageBox = [weak] (const juce::MessageBoxOptions& options, std::function<void (int)> done)
    {
        if (auto* window = weak.get())
            window->activeMessageBox = juce::AlertWindow::showScopedAsync (options, [done] (int r) { if (done) done (r); });
    };
    chooseSaveFile = [weak] (std::function<void (const juce::File&)> done)
    {
        auto* window = weak.get();
        if (window == nullptr)
            return;
        auto chooser = std::make_unique<juce::FileChooser> (
            "Save Practice Session",
            juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("session.twsession"),
            "*.twsession", true);
        auto& launched = *chooser;
        window->saveChooser = std::move (chooser);
        launched.launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                            | juce::FileBrowserComponent::warnAboutOverwriting,
                                        [done] (const juce::FileChooser& fc) { if (done) done (fc.getResult()); });
    };

    // Without a sound card JUCE opens no device and the processor never runs;
    // the silent device keeps the audio callback going in real time.
    if (platform::silentOutputRequested())
        platform::selectSilentOutputDevice (getDeviceManager());

    if (auto* processor = getTunewrightProcessor())
        processor->setAudioDeviceConfigApplier ([weak] (const juce::String& xml)
                                                {
                                                    if (weak != nullptr)
                                                        weak->applyAudioDeviceConfigXml (xml);
                                                });
    getDeviceManager().addChangeListener (this);
}

TunewrightStandaloneWindow::~TunewrightStandaloneWindow()
{
    getDeviceManager().removeChangeListener (this);
    if (auto* processor = getTunewrightProcessor())
        processor->setAudioDeviceConfigApplier ({});
    saveChooser.reset();
}

TunewrightAudioProcessor* TunewrightStandaloneWindow::getTunewrightProcessor() const
{
    if (pluginHolder == nullptr)
        return nullptr;
    return dynamic_cast<TunewrightAudioProcessor*> (pluginHolder->processor.get());
}

void TunewrightStandaloneWindow::closeButtonPressed()
{
    if (onCloseRequested)
        onCloseRequested();
    else
        quitApplication();
}

void TunewrightStandaloneWindow::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* processor = getTunewrightProcessor();
    if (applyingDeviceConfig || source != &getDeviceManager() || processor == nullptr)
        return;
    if (auto xml = getDeviceManager().createStateXml())
        processor->setAudioDeviceConfig (xml->toString (juce::XmlElement::TextFormat().singleLine()), false);
}

void TunewrightStandaloneWindow::applyAudioDeviceConfigXml (const juce::String& xmlText)
{
    if (xmlText.isEmpty() || applyingDeviceConfig)
        return;
    auto xml = juce::parseXML (xmlText);
    if (xml == nullptr)
        return;

    const juce::ScopedValueSetter<bool> applying (applyingDeviceConfig, true);
    // A device that cannot be opened falls back to the default one; the text
    // JUCE returns says nothing the user could act on here.
    getDeviceManager().initialise (0, 2, xml.get(), true, juce::String(), nullptr);
}

void TunewrightStandaloneWindow::storeStateAndQuit()
{
    if (pluginHolder != nullptr)
    {
        pluginHolder->savePluginState();
        if (auto* settings = dynamic_cast<juce::PropertiesFile*> (pluginHolder->settings.get()))
            settings->saveIfNeeded();
    }
    quitApplication();
}

void TunewrightStandaloneWindow::showSaveFailure (const juce::String& error, const juce::String& fallback)
{
    if (showMessageBox)
        showMessageBox (juce::MessageBoxOptions::makeOptionsOk (juce::MessageBoxIconType::WarningIcon,
                                                                "Could Not Save Session",
                                                                error.isNotEmpty() ? error : fallback, "OK", this),
                        {});
}

void TunewrightStandaloneWindow::saveAndQuit (const juce::File& file)
{
    auto* processor = getTunewrightProcessor();
    if (processor == nullptr)
        return;
    const auto& presentation = processor->getPresentation();
    juce::String error;
    if (processor->saveSessionFile (file, presentation.accentHue, presentation.brightness, error))
        storeStateAndQuit();
    else
        showSaveFailure (error, "Failed to save session to " + file.getFileName());
}

void TunewrightStandaloneWindow::confirmAndQuit()
{
    auto* processor = getTunewrightProcessor();
    if (processor == nullptr)
    {
        quitApplication();
        return;
    }
    if (quitPromptActive)
        return;

    juce::String error;
    if (! processor->preserveRecoverySnapshotNow (error))
    {
        if (showMessageBox)
            showMessageBox (juce::MessageBoxOptions::makeOptionsOk (
                                juce::MessageBoxIconType::WarningIcon, "Could Not Save Recovery Snapshot",
                                "Tunewright could not write an automatic recovery backup:\n"
                                    + (error.isNotEmpty() ? error : juce::String ("Failed to write automatic recovery snapshot."))
                                    + "\n\nTunewright stayed open so your session is not lost.",
                                "OK", this),
                            {});
        return;
    }

    if (! processor->hasUnsavedUserEditsFlag())
    {
        storeStateAndQuit();
        return;
    }

    quitPromptActive = true;
    juce::WeakReference<TunewrightStandaloneWindow> weak (this);
    if (! showMessageBox)
        return;
    showMessageBox (juce::MessageBoxOptions::makeOptionsYesNoCancel (
                        juce::MessageBoxIconType::WarningIcon, "Save Changes Before Quitting?",
                        "You have unsaved lyric, chord, or mix edits. Save your session before closing Tunewright?",
                        "Save", "Discard", "Cancel", this),
                    [weak] (int result)
                    {
                        if (weak == nullptr)
                            return;
                        auto& window = *weak;
                        window.quitPromptActive = false;
                        auto* p = window.getTunewrightProcessor();
                        if (p == nullptr)
                            return;

                        if (result == 1)   // Save
                        {
                            if (p->getCurrentSessionFile() == juce::File())
                            {
                                if (window.chooseSaveFile)
                                    window.chooseSaveFile ([weak] (const juce::File& file)
                                                           {
                                                               if (weak != nullptr && file != juce::File())
                                                                   weak->saveAndQuit (file);
                                                           });
                                return;
                            }
                            const auto& presentation = p->getPresentation();
                            juce::String saveError;
                            if (p->saveToLastSessionFile (presentation.accentHue, presentation.brightness, saveError))
                                window.storeStateAndQuit();
                            else
                                window.showSaveFailure (saveError, "Failed to write the session file.");
                            return;
                        }

                        if (result == 2)   // Discard
                        {
                            juce::String discardError;
                            const auto outcome = p->discardUserEditsForCleanRollback (discardError);
                            if (outcome == TunewrightAudioProcessor::CleanRollbackOutcome::failed)
                            {
                                if (window.showMessageBox)
                                    window.showMessageBox (juce::MessageBoxOptions::makeOptionsOk (
                                                               juce::MessageBoxIconType::WarningIcon, "Could Not Discard Edits",
                                                               discardError.isNotEmpty() ? discardError
                                                                                         : juce::String ("Clean rollback session could not be restored."),
                                                               "OK", &window),
                                                           {});
                                return;
                            }
                            if (outcome == TunewrightAudioProcessor::CleanRollbackOutcome::resetToEmpty)
                            {
                                // The next start should open empty, not with the discarded work.
                                if (window.pluginHolder != nullptr && window.pluginHolder->settings != nullptr)
                                {
                                    window.pluginHolder->settings->removeValue ("filterState");
                                    if (auto* file = dynamic_cast<juce::PropertiesFile*> (window.pluginHolder->settings.get()))
                                        file->saveIfNeeded();
                                }
                                window.quitApplication();
                                return;
                            }
                            window.storeStateAndQuit();
                        }
                        // Cancel or dismissed: stay open.
                    });
}

} // namespace cvt::tunewright
