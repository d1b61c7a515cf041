#include "app/StandaloneApp.h"

#include "app/PluginProcessor.h"
#include "ui/PluginEditor.h"

namespace cvt::tunewright
{

TunewrightStandaloneApp::TunewrightStandaloneApp()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Tunewright";
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.folderName = {};
    properties.setStorageParameters (options);

    TunewrightAudioProcessor::setEditorFactory ([] (TunewrightAudioProcessor& processor) -> juce::AudioProcessorEditor*
                                                { return new TunewrightAudioProcessorEditor (processor); });
}

void TunewrightStandaloneApp::initialise (const juce::String&)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return;

    auto holder = std::make_unique<juce::StandalonePluginHolder> (properties.getUserSettings(), false, juce::String(),
                                                                  nullptr, juce::Array<juce::StandalonePluginHolder::PluginInOuts>(),
                                                                  false);
    mainWindow = std::make_unique<TunewrightStandaloneWindow> (
        "Tunewright",
        juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
        std::move (holder),
        [this]
        {
            if (mainWindow != nullptr)
                mainWindow->confirmAndQuit();
            else
                quit();
        });
    mainWindow->setVisible (true);
}

void TunewrightStandaloneApp::shutdown()
{
    mainWindow = nullptr;
    properties.saveIfNeeded();
}

void TunewrightStandaloneApp::systemRequestedQuit()
{
    if (mainWindow != nullptr)
        mainWindow->confirmAndQuit();
    else
        quit();
}

} // namespace cvt::tunewright

// The JUCE build is configured as a standalone plug-in with its own application
// class, for which START_JUCE_APPLICATION leaves out main().
START_JUCE_APPLICATION (cvt::tunewright::TunewrightStandaloneApp)
JUCE_MAIN_FUNCTION_DEFINITION
