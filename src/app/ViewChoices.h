// The view a session was left in and the keyboard preset, as the program
// holds them; the words are what the session and settings files say. A word
// this build does not know (from a later build) means the player view, or the
// standard keys, here; the caller keeps it to write it back as it was read.
#pragma once

#include <juce_core/juce_core.h>

namespace cvt::tunewright
{

enum class SelectedView
{
    player,
    lyrics,
    stems,
    unknown // a later build's view: shown as the player
};

// "player", "lyrics", "stems"; empty means the player.
SelectedView selectedViewFromText (const juce::String& word);
// Empty for unknown: the caller has the word it read.
juce::String toText (SelectedView view);

enum class KeyboardPreset
{
    standard, // Space / Left / Right / A / B / L
    media,    // K / J / L / I / O / R
    disabled
};

// "default", "media", "disabled"; empty or unknown means the standard keys.
KeyboardPreset keyboardPresetFromText (const juce::String& word);
juce::String toText (KeyboardPreset preset);

} // namespace cvt::tunewright
