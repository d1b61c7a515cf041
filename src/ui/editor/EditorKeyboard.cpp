// Keyboard handling of the main editor: Escape closes what is open, the
// preset's keys drive the transport. Text fields keep every key they get.
#include "ui/editor/EditorShortcuts.h"
#include "ui/editor/PluginEditor.h"

namespace cvt::tunewright
{

bool TunewrightAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    if (dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent()) != nullptr)
        return false;

    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! key.getModifiers().isAnyModifierKeyDown())
    {
        bool closed = statusBanner.dismiss();
        closed = closeLyricsViewsForEscape() || closed;
        return closed;
    }

    auto& engine = processor.getEngine();
    switch (shortcutActionFor (processor.getKeyboardPreset(), key))
    {
        case ShortcutAction::togglePlayPause: engine.togglePlayPause(); return true;
        case ShortcutAction::skipBack: engine.skipSeconds (-5.0); return true;
        case ShortcutAction::skipForward: engine.skipSeconds (5.0); return true;
        // Refusals stay silent here: a banner for every stray key would nag.
        case ShortcutAction::setLoopA: engine.setLoopACurrent(); return true;
        case ShortcutAction::setLoopB: engine.setLoopB (engine.getSnapshot().playheadSample); return true;
        case ShortcutAction::toggleLoop: engine.toggleLoop(); return true;
        case ShortcutAction::none: break;
    }
    return false;
}

} // namespace cvt::tunewright
