// Which transport action a key press means under a keyboard preset. Kept apart
// from the editor so the tables of both presets can be tested key by key.
#pragma once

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

// preset: "default" (or anything unknown, or empty), "media" or "disabled".
ShortcutAction shortcutActionFor (const juce::String& preset, const juce::KeyPress& key);

} // namespace cvt::tunewright
