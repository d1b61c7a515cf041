#include "app/PluginProcessor.h"
#include "shell/StandaloneApp.h"
#include "platform/SilentOutputDevice.h"
#include "ui/editor/PluginEditor.h"

namespace cvt::tunewright
{

TunewrightStandaloneWindow::TunewrightStandaloneWindow (const juce::String& title, juce::Colour background,
                                                        std::unique_ptr<juce::StandalonePluginHolder> holder,
                                                        std::function<void()> closeCallback)
    : juce::StandaloneFilterWindow (title, background, std::move (holder)),
      onCloseRequested (std::move (closeCallback))
{
    juce::WeakReference<TunewrightStandaloneWindow> weak (this);
    auto& host = quitFlow.getHost();
    host.storeProcessorState = [weak]
    {
        if (auto* window = weak.get(); window != nullptr && window->pluginHolder != nullptr)
            window->pluginHolder->savePluginState();
    };
    host.forgetProcessorState = [weak]
    {
        if (auto* window = weak.get(); window != nullptr && window->pluginHolder != nullptr && window->pluginHolder->settings != nullptr)
            window->pluginHolder->settings->removeValue ("filterState");
    };
    host.saveSettingsIfNeeded = [weak]
    {
        if (auto* window = weak.get(); window != nullptr && window->pluginHolder != nullptr)
            if (auto* file = dynamic_cast<juce::PropertiesFile*> (window->pluginHolder->settings.get()))
                file->saveIfNeeded();
    };
    host.quit = [] { juce::JUCEApplication::quit(); };
    host.showMessageBox = [weak] (const juce::MessageBoxOptions& options, std::function<void (int)> done)
    {
        if (auto* window = weak.get())
            window->activeMessageBox = juce::AlertWindow::showScopedAsync (options, [done] (int r) { if (done) done (r); });
    };
    host.chooseSaveFile = [weak] (std::function<void (const juce::File&)> done)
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

    // A previous run's autosave stays as it is until the window has asked
    // whether to recover it; files given on the command line wait for that.
    if (auto* processor = getTunewrightProcessor(); processor != nullptr && processor->hasRecoverableAutosave())
        processor->holdAutosaveForStartupRecovery();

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

void TunewrightStandaloneWindow::openFiles (const juce::StringArray& paths)
{
    auto* processor = getTunewrightProcessor();
    if (processor == nullptr || paths.isEmpty())
        return;
    if (auto* editor = dynamic_cast<TunewrightAudioProcessorEditor*> (processor->getActiveEditor()))
        editor->openFiles (paths);
}

void TunewrightStandaloneWindow::closeButtonPressed()
{
    if (onCloseRequested)
        onCloseRequested();
    else
        juce::JUCEApplication::quit();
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

void TunewrightStandaloneWindow::confirmAndQuit()
{
    quitFlow.confirmAndQuit (getTunewrightProcessor());
}

} // namespace cvt::tunewright
