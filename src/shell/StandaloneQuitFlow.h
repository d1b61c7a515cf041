// The questions the application asks before it quits: write the recovery
// snapshot, then save, discard or cancel unsaved edits. The main window owns
// one and supplies what it cannot know itself (how to store the holder's
// state, how to quit, how to show a box or a chooser) so the flow can be
// driven in tests without a window on screen.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace cvt::tunewright
{

class TunewrightAudioProcessor;

struct QuitFlowHost
{
    std::function<void()> storeProcessorState;     // the holder's savePluginState
    std::function<void()> forgetProcessorState;    // remove "filterState" so the next start is empty
    std::function<void()> saveSettingsIfNeeded;
    std::function<void()> quit;
    // Result numbers as juce::MessageBoxOptions gives them; 0 when dismissed.
    std::function<void (const juce::MessageBoxOptions&, std::function<void (int)>)> showMessageBox;
    // File() when the user cancelled.
    std::function<void (std::function<void (const juce::File&)>)> chooseSaveFile;
};

class StandaloneQuitFlow
{
public:
    explicit StandaloneQuitFlow (QuitFlowHost host) : host (std::move (host)) {}

    // processor may be null (no processor, or not ours): then quit at once.
    // While the save prompt is on screen further calls are ignored.
    void confirmAndQuit (TunewrightAudioProcessor* processor);

    bool isPromptActive() const noexcept { return quitPromptActive; }
    QuitFlowHost& getHost() noexcept { return host; }

private:
    void storeStateAndQuit();
    void saveAndQuit (TunewrightAudioProcessor& processor, const juce::File& file);
    void showWarning (const juce::String& title, const juce::String& text);

    QuitFlowHost host;
    bool quitPromptActive = false;
    // Answers can arrive after the flow is gone (the window closed first).
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

public:
    ~StandaloneQuitFlow() { *alive = false; }
};

} // namespace cvt::tunewright
