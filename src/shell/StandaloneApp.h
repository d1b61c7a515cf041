// The application object and the main window around JUCE's standalone holder.
// The holder creates the processor through createPluginFilter() and plays it
// through the audio device; the window shows the processor's editor, keeps the
// audio device settings and the processor's user settings in step, and asks
// about unsaved edits before the application quits.
#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "shell/StandaloneQuitFlow.h"
#include "platform/SingleInstanceLock.h"

namespace cvt::tunewright
{

class TunewrightAudioProcessor;

class TunewrightStandaloneWindow final : public juce::StandaloneFilterWindow,
                                         public juce::ChangeListener
{
public:
    TunewrightStandaloneWindow (const juce::String& title, juce::Colour background,
                                std::unique_ptr<juce::StandalonePluginHolder> holder,
                                std::function<void()> closeCallback);
    ~TunewrightStandaloneWindow() override;

    void closeButtonPressed() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void applyAudioDeviceConfigXml (const juce::String& xmlText);

    // Asks about unsaved edits (once at a time) and quits when they are dealt
    // with; every failure keeps the application open and says why.
    void confirmAndQuit();
    // Opens files named on the command line in the editor, as the user would.
    void openFiles (const juce::StringArray& paths);

    bool isQuitPromptActive() const noexcept { return quitFlow.isPromptActive(); }

    std::function<void()> onCloseRequested;

private:
    TunewrightAudioProcessor* getTunewrightProcessor() const;

    StandaloneQuitFlow quitFlow { {} };
    std::unique_ptr<juce::FileChooser> saveChooser;
    juce::ScopedMessageBox activeMessageBox;
    bool applyingDeviceConfig = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TunewrightStandaloneWindow)
};

// One copy runs per settings folder: a second start hands its files to the
// running copy (OpenRequests) and ends.
class TunewrightStandaloneApp final : public juce::JUCEApplication,
                                      private juce::Timer
{
public:
    TunewrightStandaloneApp();

    const juce::String getApplicationName() override { return "Tunewright"; }
    const juce::String getApplicationVersion() override { return "0.2.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

private:
    void timerCallback() override;

    juce::ApplicationProperties properties;
    std::unique_ptr<platform::SingleInstanceLock> instanceLock;
    std::unique_ptr<TunewrightStandaloneWindow> mainWindow;
};

} // namespace cvt::tunewright
