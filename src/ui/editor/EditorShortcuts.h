// Which transport action a key press means under a keyboard preset. Kept apart
// from the editor so the tables of both presets can be tested key by key.
#pragma once

#include "app/ViewChoices.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace cvt::tunewright
{

enum class ShortcutAction
{
    none,
    togglePlayPause,
    skipBack,
    skipForward,
    setLoopA,
    setLoopB,
    toggleLoop
};

ShortcutAction shortcutActionFor (KeyboardPreset preset, const juce::KeyPress& key);

} // namespace cvt::tunewright
