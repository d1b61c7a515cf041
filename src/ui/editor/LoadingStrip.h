// The strip shown while audio is read off the message thread: which file, how
// far, and a Cancel button. The editor places it over the top of the work
// area and feeds it the preloader's progress on each timer tick.
#pragma once

#include "ui/theme/ThemePalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace cvt::tunewright
{

class LoadingStrip : public juce::Component
{
public:
    LoadingStrip();

    // "Reading NAME… 40 %" (or another verb: "Exporting").
    void show (const juce::String& fileName, float progress, const juce::String& verb = "Reading"); // progress 0..1
    void setTheme (const ThemePalette& palette);

    std::function<void()> onCancel;

    juce::String getText() const { return text; }
    float getProgress() const noexcept { return progress; }
    juce::TextButton& getCancelButton() noexcept { return cancelButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::TextButton cancelButton { "Cancel" };
    juce::String text;
    float progress = 0.0f;
    juce::Colour background { juce::Colours::black }, bar { juce::Colours::cyan }, ink { juce::Colours::white };
};

} // namespace cvt::tunewright
