// The keyboard presets key by key: what each key means under "default",
// "media" and "disabled", with and without modifiers.
#include "ui/editor/EditorShortcuts.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
using A = ShortcutAction;
using juce::KeyPress;
using juce::ModifierKeys;

// One row of the table: a label streamed on failure, the key press, and the action expected under
// the standard and the media preset; the disabled preset needs no column because every row must
// map to none there.
struct KeyCase
{
    const char* name;
    KeyPress key;
    A defaultAction;
    A mediaAction;
};

// Builds a key press as typing gives it, whose text character equals its key code; for example
// letter ('A', shift) carries key code 65, shift held and the character 'A', and is expected to
// act like a bare 'a'.
KeyPress letter (char c, int mods = 0) { return KeyPress ((int) c, ModifierKeys (mods), (juce::juce_wchar) c); }
// Builds a key press with no text character (0), so lookup must go by key code alone; used for
// named keys and for letters held with modifiers.
KeyPress code (int keyCode, int mods = 0) { return KeyPress (keyCode, ModifierKeys (mods), 0); }

// Each row is checked against all three presets, so adding a key means filling both action
// columns. The rows with and without modifiers pin down which modifiers are ignored: shift on 'A'
// still sets loop A, while ctrl on 'b' or alt on 'K' gives none.
TEST (EditorShortcuts, EveryKeyOfBothPresets)
{
    const KeyCase cases[] = {
        { "space", code (KeyPress::spaceKey), A::togglePlayPause, A::none },
        { "left", code (KeyPress::leftKey), A::skipBack, A::none },
        { "right", code (KeyPress::rightKey), A::skipForward, A::none },
        { "a", letter ('a'), A::setLoopA, A::none },
        { "A", letter ('A', ModifierKeys::shiftModifier), A::setLoopA, A::none },
        { "b", letter ('b'), A::setLoopB, A::none },
        { "l", letter ('l'), A::toggleLoop, A::skipForward },
        { "L", letter ('L'), A::toggleLoop, A::skipForward },
        { "k", letter ('k'), A::none, A::togglePlayPause },
        { "j", letter ('j'), A::none, A::skipBack },
        { "i", letter ('i'), A::none, A::setLoopA },
        { "o", letter ('o'), A::none, A::setLoopB },
        { "r", letter ('r'), A::none, A::toggleLoop },
        { "x", letter ('x'), A::none, A::none },
        // Space and arrows only count bare; a held modifier belongs to someone else.
        { "shift+space", code (KeyPress::spaceKey, ModifierKeys::shiftModifier), A::none, A::none },
        { "ctrl+left", code (KeyPress::leftKey, ModifierKeys::ctrlModifier), A::none, A::none },
        { "alt+right", code (KeyPress::rightKey, ModifierKeys::altModifier), A::none, A::none },
        // A letter without a text character counts by its key code, unless a
        // command-style modifier is held.
        { "a by key code", code ('A'), A::setLoopA, A::none },
        { "shift+b by key code", code ('B', ModifierKeys::shiftModifier), A::setLoopB, A::none },
        { "ctrl+a by key code", code ('A', ModifierKeys::ctrlModifier), A::none, A::none },
        { "alt+k by key code", code ('K', ModifierKeys::altModifier), A::none, A::none },
        { "escape", code (KeyPress::escapeKey), A::none, A::none },
        // Shared by both presets.
        { "down", code (KeyPress::downKey), A::speedDown, A::speedDown },
        { "up", code (KeyPress::upKey), A::speedUp, A::speedUp },
        { "shift+up", code (KeyPress::upKey, ModifierKeys::shiftModifier), A::none, A::none },
        { "minus", letter ('-'), A::transposeDown, A::transposeDown },
        { "equals", letter ('='), A::transposeUp, A::transposeUp },
        { "plus", letter ('+', ModifierKeys::shiftModifier), A::transposeUp, A::transposeUp },
        { "ctrl+minus", letter ('-', ModifierKeys::ctrlModifier), A::none, A::none },
        { "ctrl+o", code ('O', ModifierKeys::ctrlModifier), A::openSong, A::openSong },
        { "ctrl+l", code ('L', ModifierKeys::ctrlModifier), A::showLyrics, A::showLyrics },
        { "ctrl+s", code ('S', ModifierKeys::ctrlModifier), A::saveSession, A::saveSession },
        { "ctrl+shift+s", code ('S', ModifierKeys::ctrlModifier | ModifierKeys::shiftModifier), A::saveSessionAs,
          A::saveSessionAs },
        { "ctrl+z", code ('Z', ModifierKeys::ctrlModifier), A::undo, A::undo },
        { "ctrl+shift+z", code ('Z', ModifierKeys::ctrlModifier | ModifierKeys::shiftModifier), A::redo, A::redo },
        { "ctrl+y", code ('Y', ModifierKeys::ctrlModifier), A::redo, A::redo },
        { "ctrl+alt+s", code ('S', ModifierKeys::ctrlModifier | ModifierKeys::altModifier), A::none, A::none },
        { "ctrl+b is no loop key", letter ('b', ModifierKeys::ctrlModifier), A::none, A::none },
    };

    // The row's name is streamed with each expectation so a failure shows which key and which
    // preset disagreed.
    for (const auto& c : cases)
    {
        EXPECT_EQ (shortcutActionFor (KeyboardPreset::standard, c.key), c.defaultAction) << c.name;
        EXPECT_EQ (shortcutActionFor (KeyboardPreset::media, c.key), c.mediaAction) << c.name;
        // Disabled gives none even for the ctrl shortcuts that both other presets share.
        EXPECT_EQ (shortcutActionFor (KeyboardPreset::disabled, c.key), A::none) << c.name;
    }
}

// withShortcut appends the key the preset gives the action, in parentheses; under disabled, or for
// none, the text comes back unchanged, so one action shows "Space" under standard and "K" under
// media.
TEST (EditorShortcuts, TooltipsNameTheKeyOfThePreset)
{
    EXPECT_EQ (withShortcut ("Play / Pause", KeyboardPreset::standard, A::togglePlayPause), "Play / Pause (Space)");
    EXPECT_EQ (withShortcut ("Play / Pause", KeyboardPreset::media, A::togglePlayPause), "Play / Pause (K)");
    EXPECT_EQ (withShortcut ("Play / Pause", KeyboardPreset::disabled, A::togglePlayPause), "Play / Pause");
    EXPECT_EQ (withShortcut ("Save", KeyboardPreset::media, A::saveSession), "Save (Ctrl+S)");
    EXPECT_EQ (withShortcut ("Nothing", KeyboardPreset::standard, A::none), "Nothing");
}

// Any text that names no preset falls back to the standard one: the two keys tell standard from
// media, since space plays only under standard and 'k' acts only under media.
TEST (EditorShortcuts, EmptyOrUnknownPresetMeansDefault)
{
    for (const char* preset : { "", "something else" })
    {
        EXPECT_EQ (shortcutActionFor (keyboardPresetFromText (preset), code (KeyPress::spaceKey)), A::togglePlayPause) << preset;
        EXPECT_EQ (shortcutActionFor (keyboardPresetFromText (preset), letter ('k')), A::none) << preset;
    }
}

} // namespace
} // namespace cvt::tunewright
