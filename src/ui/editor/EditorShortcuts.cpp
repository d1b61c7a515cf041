#include "ui/editor/EditorShortcuts.h"

namespace cvt::tunewright
{

namespace
{
bool matchesLetter (const juce::KeyPress& key, juce::juce_wchar lower)
{
    const auto upper = juce::CharacterFunctions::toUpperCase (lower);
    const auto text = key.getTextCharacter();
    if (text != 0)
        return text == lower || text == upper;

    // Some platforms deliver letters with Shift or Alt held without a text
    // character; the key code still names the letter. Command-style chords
    // belong to the menus and the host, so they never match.
    const auto mods = key.getModifiers();
    if (mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;
    const int code = key.getKeyCode();
    return code == (int) lower || code == (int) upper;
}

bool matchesPlain (const juce::KeyPress& key, int keyCode)
{
    return key.getKeyCode() == keyCode && ! key.getModifiers().isAnyModifierKeyDown();
}
} // namespace

ShortcutAction shortcutActionFor (KeyboardPreset preset, const juce::KeyPress& key)
{
    if (preset == KeyboardPreset::disabled)
        return ShortcutAction::none;

    if (preset == KeyboardPreset::media)
    {
        if (matchesLetter (key, 'k')) return ShortcutAction::togglePlayPause;
        if (matchesLetter (key, 'j')) return ShortcutAction::skipBack;
        if (matchesLetter (key, 'l')) return ShortcutAction::skipForward;
        if (matchesLetter (key, 'i')) return ShortcutAction::setLoopA;
        if (matchesLetter (key, 'o')) return ShortcutAction::setLoopB;
        if (matchesLetter (key, 'r')) return ShortcutAction::toggleLoop;
        return ShortcutAction::none;
    }

    if (matchesPlain (key, juce::KeyPress::spaceKey)) return ShortcutAction::togglePlayPause;
    if (matchesPlain (key, juce::KeyPress::leftKey)) return ShortcutAction::skipBack;
    if (matchesPlain (key, juce::KeyPress::rightKey)) return ShortcutAction::skipForward;
    if (matchesLetter (key, 'a')) return ShortcutAction::setLoopA;
    if (matchesLetter (key, 'b')) return ShortcutAction::setLoopB;
    if (matchesLetter (key, 'l')) return ShortcutAction::toggleLoop;
    return ShortcutAction::none;
}

} // namespace cvt::tunewright
