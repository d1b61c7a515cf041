// Keyboard handling of the main editor: Escape closes what is open, the
// preset's keys drive the transport, the file and edit chords act on the
// session. Keys reach here from whichever Tunewright window is in front,
// focused or not (see EditorKeyForwarder); text fields keep every key they get.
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
        case ShortcutAction::speedDown: stepSpeed (-speedKeyStep); return true;
        case ShortcutAction::speedUp: stepSpeed (speedKeyStep); return true;
        case ShortcutAction::transposeDown: stepTranspose (-transposeKeyStep); return true;
        case ShortcutAction::transposeUp: stepTranspose (transposeKeyStep); return true;
        case ShortcutAction::openSong: openLoadSongChooser(); return true;
        case ShortcutAction::showLyrics: openOrFocusLyricWindow (false); return true;
        case ShortcutAction::saveSession:
            if (processor.getCurrentSessionFile() != juce::File())
                saveSessionTo (processor.getCurrentSessionFile(), {});
            else
                openSaveSessionChooser();
            return true;
        case ShortcutAction::saveSessionAs: openSaveSessionChooser(); return true;
        case ShortcutAction::undo: processor.undoLastEdit(); return true;
        case ShortcutAction::redo: processor.redoLastEdit(); return true;
        case ShortcutAction::none: break;
    }
    return false;
}

void TunewrightAudioProcessorEditor::stepSpeed (double step)
{
    auto& engine = processor.getEngine();
    // On the key's grid, so that a few presses from 73 % land on 80 %, not 78 %;
    // whole percents, so that the session stores 0.85 and not 0.8500000000000001.
    const auto steps = std::round ((engine.getSpeed() + step) / speedKeyStep);
    const auto percent = std::round (steps * speedKeyStep * 100.0);
    const auto speed = std::clamp (percent / 100.0, PracticeEngine::minSpeed, PracticeEngine::maxSpeed);
    engine.setSpeed (speed);
    rightPanels.setSpeed (speed);
}

void TunewrightAudioProcessorEditor::stepTranspose (int semitones)
{
    auto& engine = processor.getEngine();
    engine.setTranspose (engine.getTransposeSemitones() + semitones, engine.getTransposeCents());
}

//==============================================================================
bool EditorKeyForwarder::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    return editor.keyPressed (key);
}

void TunewrightAudioProcessorEditor::parentHierarchyChanged()
{
    juce::AudioProcessorEditor::parentHierarchyChanged();
    auto* top = getTopLevelComponent();
    if (top == keyWindow.getComponent())
        return;
    if (auto* previous = keyWindow.getComponent())
        previous->removeKeyListener (&keyForwarder);
    keyWindow = top != this ? top : nullptr;
    if (auto* window = keyWindow.getComponent())
        window->addKeyListener (&keyForwarder);
}

} // namespace cvt::tunewright
