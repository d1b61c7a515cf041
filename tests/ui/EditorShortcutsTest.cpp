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

struct KeyCase
{
    const char* name;
    KeyPress key;
    A defaultAction;
    A mediaAction;
};

KeyPress letter (char c, int mods = 0) { return KeyPress ((int) c, ModifierKeys (mods), (juce::juce_wchar) c); }
KeyPress code (int keyCode, int mods = 0) { return KeyPress (keyCode, ModifierKeys (mods), 0); }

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
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (shortcutActionFor (KeyboardPreset::standard, c.key), c.defaultAction) << c.name;
        EXPECT_EQ (shortcutActionFor (KeyboardPreset::media, c.key), c.mediaAction) << c.name;
        EXPECT_EQ (shortcutActionFor (KeyboardPreset::disabled, c.key), A::none) << c.name;
    }
}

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
