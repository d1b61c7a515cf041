// The "Loops" button's call-out: the LoopsPanel wired to the processor's
// practice aids and refreshed from them ten times a second while it is open,
// so the trainer's read-out follows the passes.
#pragma once

#include "app/PluginProcessor.h"
#include "ui/editor/LoopsPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace cvt::tunewright
{

class LoopsCallOutContent final : public juce::Component, private juce::Timer
{
public:
    // `reportProblem` shows a refusal (no A-B to save) where the window shows errors.
    LoopsCallOutContent (TunewrightAudioProcessor& processor, std::function<void (const juce::String&)> reportProblem);
    ~LoopsCallOutContent() override;

    // Pushes the processor's state into the panel (the timer does it too).
    void refresh();
    LoopsPanel& getPanel() noexcept { return panel; }

    void resized() override { panel.setBounds (getLocalBounds()); }

private:
    void timerCallback() override;
    void refreshSoon();

    TunewrightAudioProcessor& processor;
    LoopsPanel panel;
};

// Opens the call-out beside `anchor`, inside `parent`.
void showLoopsCallOut (juce::Component& anchor, juce::Component& parent, TunewrightAudioProcessor& processor,
                       std::function<void (const juce::String&)> reportProblem);

} // namespace cvt::tunewright
