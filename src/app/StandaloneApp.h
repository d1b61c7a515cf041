// The application object and the main window around JUCE's standalone holder.
// The holder creates the processor through createPluginFilter() and plays it
// through the audio device; the window shows the processor's editor.
#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace cvt::tunewright
{

class TunewrightStandaloneWindow final : public juce::StandaloneFilterWindow
{
public:
    TunewrightStandaloneWindow (const juce::String& title, juce::Colour background,
                                std::unique_ptr<juce::StandalonePluginHolder> holder,
                                std::function<void()> closeCallback);

    void closeButtonPressed() override;

    std::function<void()> onCloseRequested;
};

class TunewrightStandaloneApp final : public juce::JUCEApplication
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
    juce::ApplicationProperties properties;
    std::unique_ptr<TunewrightStandaloneWindow> mainWindow;
};

} // namespace cvt::tunewright
