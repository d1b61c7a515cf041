// EditorDialogs: the one door through which the main editor opens message boxes
// and file choosers. The default implementation shows JUCE's native dialogs
// asynchronously; tests install their own functions to answer them in code, so
// every prompt flow can be driven without a person at the screen.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace cvt::tunewright
{

struct ChooserRequest
{
    juce::String title;
    juce::File initialLocation;
    juce::String patterns;     // "*.wav;*.aif"
    int flags = 0;             // juce::FileBrowserComponent flags
};

struct EditorDialogs
{
    // The result is the index of the pressed button as juce::MessageBoxOptions
    // numbers them (for two buttons: 1 = first, 0 = second; for three: 1, 2, 0),
    // or 0 when the box was dismissed.
    std::function<void (const juce::MessageBoxOptions&, std::function<void (int)>)> showMessageBox;

    // An empty array means the user cancelled.
    std::function<void (const ChooserRequest&, std::function<void (const juce::Array<juce::File>&)>)> launchChooser;
};

} // namespace cvt::tunewright
