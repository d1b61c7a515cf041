// The compact menu behind "..." and "S": imports, sessions, the audio source,
// single stems, motion and keyboard settings, and engine housekeeping.
#include "ui/editor/PluginEditor.h"

namespace cvt::tunewright
{

// Builds a new menu on every opening, so every enabled state and tick shows the engine and
// processor as they are at that moment; the ids used here are the ones handleCompactMenuResult
// switches on.
juce::PopupMenu TunewrightAudioProcessorEditor::buildCompactMenu()
{
    auto& engine = processor.getEngine();
    // Read once so the Stem Mix item's enabled state and its tick below come from the same value.
    const auto stemSet = engine.getStemSet();
    const bool stemMix = stemSet.mode == AudioSourceMode::stems;
    const bool whisperInstalled = isWhisperModelInstalled();
    const auto preset = processor.getKeyboardPreset();
    const auto& candidate = processor.getDocument().getState().analysisCandidate;

    juce::PopupMenu menu;
    menu.addItem ((int) MenuItem::importLyrics, "Import Lyrics / Document...");
    menu.addItem ((int) MenuItem::importAllStems, "Import All Stems (Multi-Select)...");
    // Once the model is installed the item is disabled and ticked, serving as a status line
    // instead of a second download.
    menu.addItem ((int) MenuItem::downloadWhisperModel,
                  whisperInstalled ? "Whisper Model Installed (Ready)" : "Download Local Whisper Model (~142 MB)...",
                  ! whisperInstalled, whisperInstalled);
    menu.addSeparator();
    const auto song = engine.getSong();
    // Export needs a loaded song with at least one sample and no export job already running.
    menu.addItem ((int) MenuItem::exportAudio, juce::String::fromUTF8 ("Export Audio\xe2\x80\xa6"),
                  song != nullptr && song->numSamples > 0 && ! exportJob.isRunning());
    menu.addItem ((int) MenuItem::saveSession, "Save Session...");
    menu.addItem ((int) MenuItem::openSession, "Open Session...");
    menu.addItem ((int) MenuItem::clearCurrentWork, "Clear Current Work (New Session)", processor.hasLoadedSessionContent());
    // The review item appears only when an analysis candidate holds at least one proposed line;
    // otherwise it is left out, not greyed.
    if (candidate.has_value() && ! candidate->proposedLines.empty())
        menu.addItem ((int) MenuItem::reviewPendingAlignment, "Review Pending Alignment...");
    menu.addSeparator();
    menu.addItem ((int) MenuItem::sourceOriginal, "Audio Source: Original Mix", true, ! stemMix);
    menu.addItem ((int) MenuItem::sourceStems, "Audio Source: Stem Mix", stemSet.hasAnyStem(), stemMix);
    juce::PopupMenu stems;
    // Each slot gets id loadStemFirst plus its index, so slot 2 answers loadStemFirst + 2 and the
    // handler recovers the slot by subtraction.
    for (int slot = 0; slot < stemSlotCount; ++slot)
        stems.addItem ((int) MenuItem::loadStemFirst + slot, "Load " + stemSlotDefaultName (slot) + " Stem...");
    menu.addSubMenu ("Load Individual Stem", stems);
    menu.addSeparator();
    menu.addItem ((int) MenuItem::reducedMotion, "Reduced Motion", true, reducedMotion);
    juce::PopupMenu keys;
    keys.addItem ((int) MenuItem::shortcutsDefault, "Default (Space / Left / Right / A / B / L)", true,
                  preset == KeyboardPreset::standard);
    keys.addItem ((int) MenuItem::shortcutsMedia, "Media Keys (K / J / L / I / O / R)", true, preset == KeyboardPreset::media);
    keys.addItem ((int) MenuItem::shortcutsDisabled, "Disabled (DAW Host Focus)", true, preset == KeyboardPreset::disabled);
    keys.addSectionHeader ("Both presets");
    // Description only: these are added disabled under ids from shortcutInfoFirst upward, cannot
    // be chosen, and must be kept in step with sharedActionFor.
    const char* shared[] = { "Speed -5 % / +5 %: Down / Up",
                             "Transpose -1 / +1 semitone: - / +",
                             "Open Song: Ctrl+O",
                             "Lyrics View: Ctrl+L",
                             "Save / Save As: Ctrl+S / Ctrl+Shift+S",
                             "Undo / Redo: Ctrl+Z / Ctrl+Shift+Z or Ctrl+Y" };
    for (int line = 0; line < (int) std::size (shared); ++line)
        keys.addItem ((int) MenuItem::shortcutInfoFirst + line, shared[line], false);
    menu.addSubMenu ("Keyboard Shortcuts", keys);
    // Reset is enabled when either the semitones or the cents differ from zero.
    const bool transposed = engine.getTransposeSemitones() != 0 || engine.getTransposeCents() != 0.0;
    menu.addItem ((int) MenuItem::resetTranspose, "Reset Transpose", transposed);
    menu.addItem ((int) MenuItem::preserveFormants, "Preserve Formants When Transposed (Vocals)", true,
                  engine.isFormantPreserved());
    menu.addItem ((int) MenuItem::clearAnalysisCache, "Clear Analysis Cache");
    menu.addItem ((int) MenuItem::clearLoopMarkers, "Clear Loop Markers");
    menu.addItem ((int) MenuItem::resetClipIndicator, "Reset Clip Indicator");
    menu.addSeparator();
    // Disabled, so it only reports the backend name the engine gives.
    menu.addItem ((int) MenuItem::stretchBackend, juce::String ("Stretch Backend: ") + engine.getStretchBackendName(), false);
    return menu;
}

void TunewrightAudioProcessorEditor::showCompactMenu()
{
    // The menu answers asynchronously, so the callback checks the editor still exists before
    // handling the choice.
    SafeEditor safe (this);
    buildCompactMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&menuButton),
                                      [safe] (int result)
                                      {
                                          if (safe != nullptr)
                                              safe->handleCompactMenuResult (result);
                                      });
}

void TunewrightAudioProcessorEditor::handleCompactMenuResult (int result)
{
    auto& engine = processor.getEngine();
    // Stem ids form a range of stemSlotCount values and are handled before the switch, which has a
    // case only for the first of them.
    if (result >= (int) MenuItem::loadStemFirst && result < (int) MenuItem::loadStemFirst + stemSlotCount)
    {
        openSingleStemChooser (result - (int) MenuItem::loadStemFirst);
        return;
    }

    // Stores the preset in the processor and confirms it with a non-error banner naming it.
    auto setPreset = [this] (KeyboardPreset preset, const char* label) {
        processor.setKeyboardPreset (preset);
        showStatusBanner (juce::String ("Keyboard shortcuts: ") + label, false);
    };

    switch ((MenuItem) result)
    {
        case MenuItem::importLyrics: openImportLyricsChooser(); break;
        case MenuItem::importAllStems: openImportAllStemsChooser(); break;
        case MenuItem::downloadWhisperModel: promptToDownloadWhisperModel (false); break;
        // The menu's Save Session always opens the chooser, unlike the Ctrl+S key, which writes to
        // the current session file when there is one.
        case MenuItem::saveSession: openSaveSessionChooser(); break;
        case MenuItem::openSession: openOpenSessionChooser(); break;
        case MenuItem::clearCurrentWork: requestClearCurrentSession(); break;
        case MenuItem::reviewPendingAlignment: openAlignmentReviewDialog(); break;
        case MenuItem::sourceOriginal: engine.setSourceMode (AudioSourceMode::original); break;
        case MenuItem::sourceStems: engine.setSourceMode (AudioSourceMode::stems); break;
        case MenuItem::reducedMotion:
        {
            // The next start opens with the theme in use now as well.
            processor.setDefaultTheme (palette.hue, palette.brightness);
            // The theme is stored before the flag is toggled, as the comment above says.
            processor.setReducedMotion (! reducedMotion);
            // Read back from the stored settings instead of negated locally, so the editor's flag
            // follows whatever the processor kept; the children then get that same value.
            reducedMotion = processor.getUserSettings().reducedMotion;
            applyReducedMotionToChildren();
            break;
        }
        case MenuItem::shortcutsDefault: setPreset (KeyboardPreset::standard, "Default"); break;
        case MenuItem::shortcutsMedia: setPreset (KeyboardPreset::media, "Media Keys"); break;
        case MenuItem::shortcutsDisabled: setPreset (KeyboardPreset::disabled, "Disabled"); break;
        case MenuItem::clearAnalysisCache:
            processor.getAnalysisCache().clearAll();
            showStatusBanner ("Cleared local analysis cache.", false);
            break;
        case MenuItem::clearLoopMarkers: engine.clearLoop(); break;
        case MenuItem::resetClipIndicator:
            engine.clearClipIndicator();
            // The timeline is told separately so its clip display drops together with the engine's
            // indicator.
            timeline.noteClipIndicatorCleared();
            break;
        case MenuItem::resetTranspose: engine.setTranspose (0, 0.0); break;
        case MenuItem::exportAudio: openExportAudioDialog(); break;
        case MenuItem::preserveFormants: engine.setFormantPreserved (! engine.isFormantPreserved()); break;
        // Listed so the switch names them but never acted on: the backend line and info lines are
        // disabled, and stem ids were handled before the switch.
        case MenuItem::stretchBackend:
        case MenuItem::loadStemFirst:
        case MenuItem::shortcutInfoFirst:
            break;
    }
}

} // namespace cvt::tunewright
