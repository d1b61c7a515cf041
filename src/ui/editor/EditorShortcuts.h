// Which action a key press means under a keyboard preset, and how a tooltip or
// a menu names that key. Kept apart from the editor so the tables of both
// presets can be tested key by key.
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
    toggleLoop,
    speedDown,
    speedUp,
    transposeDown,
    transposeUp,
    openSong,
    showLyrics,
    saveSession,
    saveSessionAs,
    undo,
    redo
};

// Both presets share the file, edit, speed and transpose keys; "disabled"
// leaves every key to the host.
ShortcutAction shortcutActionFor (KeyboardPreset preset, const juce::KeyPress& key);

// The key as a user reads it ("Space", "K", "Ctrl+S"); empty when the preset
// gives the action no key.
juce::String shortcutKeyText (KeyboardPreset preset, ShortcutAction action);

// A tooltip that names the key when there is one: "Play / Pause (Space)".
juce::String withShortcut (const juce::String& tip, KeyboardPreset preset, ShortcutAction action);

// How much one speed or transpose key moves.
inline constexpr double speedKeyStep = 0.05;
inline constexpr int transposeKeyStep = 1;

} // namespace cvt::tunewright
