#include "shell/StandaloneApp.h"

#include "app/CommandLineFiles.h"
#include "app/OpenRequests.h"
#include "app/PluginProcessor.h"
#include "ui/editor/PluginEditor.h"

#include <iostream>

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
    const auto files = filesFromCommandLine (getCommandLineParameterArray(), juce::File::getCurrentWorkingDirectory());
    const auto requests = openrequests::defaultFolder();
    instanceLock = std::make_unique<platform::SingleInstanceLock> (requests.getSiblingFile ("instance.lock"));
    if (! instanceLock->isHeld())
    {
        // Another copy is running on these settings: it opens the files (or
        // just comes to the front) and this start ends.
        if (! openrequests::post (requests, files))
        {
            std::cerr << "Tunewright is already running, and could not be asked to open the files (the folder "
                      << requests.getFullPathName() << " cannot be written).\n";
            setApplicationReturnValue (1);
        }
        quit();
        return;
    }
    // Requests left from before belonged to a copy that is gone; so do the
    // temporary files of writes it was killed in (this copy holds the lock).
    openrequests::takeAll (requests);
    TunewrightAudioProcessor::removeStaleTemporaryFiles();

    // Without a screen there is nothing to show; waiting for one would leave a
    // program running that nobody can see or quit.
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        std::cerr << "Tunewright needs a graphical display, and none was found (is DISPLAY set?). "
                     "Without a screen, use tunewright-cli.\n";
        setApplicationReturnValue (1);
        quit();
        return;
    }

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

    // Files given to the program ("Open with Tunewright") open once the window
    // is up, through the same questions a drop or a chooser would ask.
    if (! files.isEmpty())
        juce::MessageManager::callAsync ([window = juce::WeakReference<TunewrightStandaloneWindow> (mainWindow.get()), files]
                                         {
                                             if (auto* w = window.get())
                                                 w->openFiles (files);
                                         });
    startTimer (400);
}

void TunewrightStandaloneApp::timerCallback()
{
    if (mainWindow == nullptr)
        return;
    for (const auto& paths : openrequests::takeAll (openrequests::defaultFolder()))
    {
        mainWindow->toFront (true);
        if (! paths.isEmpty())
            mainWindow->openFiles (paths);
    }
}

void TunewrightStandaloneApp::shutdown()
{
    stopTimer();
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
