/*
 * Maps key presses to actions under a keyboard preset and names those keys for tooltips and menus.
 * Four private matchers each test one kind of key (a bare letter, a plain non-text key, a command
 * chord, a typed symbol) and refuse modifiers that would give the press another meaning.
 * sharedActionFor holds the keys both presets have and is asked before the preset's own table, so
 * a shared key always wins. shortcutKeyText repeats the same tables as readable text, and
 * withShortcut appends that text to a tooltip.
 */
#include "ui/editor/EditorShortcuts.h"

namespace cvt::tunewright
{

namespace
{
// Shift is allowed, so both 'a' and 'A' match the letter 'a', while any Ctrl, Alt or Command press
// is refused.
bool matchesLetter (const juce::KeyPress& key, juce::juce_wchar lower)
{
    const auto upper = juce::CharacterFunctions::toUpperCase (lower);
    const auto text = key.getTextCharacter();
    const auto mods = key.getModifiers();
    // Command-style chords belong to the menus and the host, never to a letter key.
    if (mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;
    if (text != 0)
        return text == lower || text == upper;

    // Some platforms deliver letters with Shift held without a text character;
    // the key code still names the letter.
    const int code = key.getKeyCode();
    return code == (int) lower || code == (int) upper;
}

// Any modifier at all refuses the match, so Shift+Space or Ctrl+Left never reach the transport.
bool matchesPlain (const juce::KeyPress& key, int keyCode)
{
    return key.getKeyCode() == keyCode && ! key.getModifiers().isAnyModifierKeyDown();
}

// Ctrl (Cmd on a Mac) with a letter, Shift as given, nothing else.
bool matchesCommand (const juce::KeyPress& key, juce::juce_wchar upperLetter, bool shift)
{
    const auto mods = key.getModifiers();
    // Shift must match exactly, which is what tells Ctrl+S (save) from Ctrl+Shift+S (save as) and
    // Ctrl+Z (undo) from Ctrl+Shift+Z (redo).
    if (! mods.isCommandDown() || mods.isAltDown() || mods.isShiftDown() != shift)
        return false;
    const int code = key.getKeyCode();
    return code == (int) upperLetter || code == (int) juce::CharacterFunctions::toLowerCase (upperLetter);
}

// A symbol key, told by the character it types (Shift may be needed to type it).
bool matchesSymbol (const juce::KeyPress& key, std::initializer_list<juce::juce_wchar> symbols)
{
    const auto mods = key.getModifiers();
    if (mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
        return false;
    // The key code is used only when the press carries no text character, so a typed '+' counts by
    // its character even if its key code differs.
    for (const auto symbol : symbols)
        if (key.getTextCharacter() == symbol || (key.getTextCharacter() == 0 && key.getKeyCode() == (int) symbol))
            return true;
    return false;
}

// Command chords are tested first; because matchesLetter refuses Command, Ctrl+L opens the lyrics
// and never reaches the standard preset's L loop toggle. '-' with '_' and '=' with '+' pair the
// two characters one key can type.
ShortcutAction sharedActionFor (const juce::KeyPress& key)
{
    if (matchesCommand (key, 'O', false))
        return ShortcutAction::openSong;
    if (matchesCommand (key, 'L', false))
        return ShortcutAction::showLyrics;
    if (matchesCommand (key, 'S', false))
        return ShortcutAction::saveSession;
    if (matchesCommand (key, 'S', true))
        return ShortcutAction::saveSessionAs;
    if (matchesCommand (key, 'Z', false))
        return ShortcutAction::undo;
    if (matchesCommand (key, 'Z', true) || matchesCommand (key, 'Y', false))
        return ShortcutAction::redo;
    if (matchesPlain (key, juce::KeyPress::downKey))
        return ShortcutAction::speedDown;
    if (matchesPlain (key, juce::KeyPress::upKey))
        return ShortcutAction::speedUp;
    if (matchesSymbol (key, { '-', '_' }))
        return ShortcutAction::transposeDown;
    if (matchesSymbol (key, { '=', '+' }))
        return ShortcutAction::transposeUp;
    return ShortcutAction::none;
}
} // namespace

ShortcutAction shortcutActionFor (KeyboardPreset preset, const juce::KeyPress& key)
{
    // Disabled returns before the shared table, so even the file and edit chords go to the host.
    if (preset == KeyboardPreset::disabled)
        return ShortcutAction::none;

    if (const auto shared = sharedActionFor (key); shared != ShortcutAction::none)
        return shared;

    // The media table ends here, so Space and the Left and Right arrows do nothing in this preset;
    // its L skips forward where the standard preset's L toggles the loop.
    if (preset == KeyboardPreset::media)
    {
        if (matchesLetter (key, 'k'))
            return ShortcutAction::togglePlayPause;
        if (matchesLetter (key, 'j'))
            return ShortcutAction::skipBack;
        if (matchesLetter (key, 'l'))
            return ShortcutAction::skipForward;
        if (matchesLetter (key, 'i'))
            return ShortcutAction::setLoopA;
        if (matchesLetter (key, 'o'))
            return ShortcutAction::setLoopB;
        if (matchesLetter (key, 'r'))
            return ShortcutAction::toggleLoop;
        return ShortcutAction::none;
    }

    if (matchesPlain (key, juce::KeyPress::spaceKey))
        return ShortcutAction::togglePlayPause;
    if (matchesPlain (key, juce::KeyPress::leftKey))
        return ShortcutAction::skipBack;
    if (matchesPlain (key, juce::KeyPress::rightKey))
        return ShortcutAction::skipForward;
    if (matchesLetter (key, 'a'))
        return ShortcutAction::setLoopA;
    if (matchesLetter (key, 'b'))
        return ShortcutAction::setLoopB;
    if (matchesLetter (key, 'l'))
        return ShortcutAction::toggleLoop;
    return ShortcutAction::none;
}

juce::String shortcutKeyText (KeyboardPreset preset, ShortcutAction action)
{
    using A = ShortcutAction;
    // Mirrors shortcutActionFor: a disabled preset names no key for any action.
    if (preset == KeyboardPreset::disabled)
        return {};

    // Shared keys read the same in both presets; redo is shown as Ctrl+Shift+Z only, although
    // Ctrl+Y also maps to it.
    switch (action)
    {
        case A::openSong: return "Ctrl+O";
        case A::showLyrics: return "Ctrl+L";
        case A::saveSession: return "Ctrl+S";
        case A::saveSessionAs: return "Ctrl+Shift+S";
        case A::undo: return "Ctrl+Z";
        case A::redo: return "Ctrl+Shift+Z";
        case A::speedDown: return "Down";
        case A::speedUp: return "Up";
        case A::transposeDown: return "-";
        case A::transposeUp: return "+";
        case A::none: return {};
        default: break;
    }

    const bool media = preset == KeyboardPreset::media;
    switch (action)
    {
        case A::togglePlayPause: return media ? "K" : "Space";
        case A::skipBack: return media ? "J" : "Left";
        case A::skipForward: return media ? "L" : "Right";
        case A::setLoopA: return media ? "I" : "A";
        case A::setLoopB: return media ? "O" : "B";
        case A::toggleLoop: return media ? "R" : "L";
        default: return {};
    }
}

// For example "Play / Pause" under the media preset becomes "Play / Pause (K)"; under the disabled
// preset the tip comes back unchanged.
juce::String withShortcut (const juce::String& tip, KeyboardPreset preset, ShortcutAction action)
{
    const auto key = shortcutKeyText (preset, action);
    return key.isEmpty() ? tip : tip + " (" + key + ")";
}

} // namespace cvt::tunewright
