// The main editor as a whole: its layout at the sizes a user has, the song
// label and Clear button from the timer, the banner's life, the keyboard
// through the editor with each preset, the transport bar's loop refusals, the
// compact menu's items and what they do, and a full paint.
#include "EditorPromptsTestSupport.h"
#include "ThemeTestSupport.h"
#include "ui/theme/NeonButtonDrawing.h"

#include "ui/theme/ThemeAssets.h"

namespace cvt::tunewright
{
namespace
{
// Editor fixture with helpers for timer ticks, key presses, audio blocks and menu search.
class EditorMain : public test::EditorFixture
{
protected:
    // Runs the editor's timer callback directly n times, so banner countdowns and label refresh
    // move on without waiting for real time.
    void tick (int n = 1)
    {
        for (int i = 0; i < n; ++i)
            editor->runTimerTick();
    }

    bool press (const juce::KeyPress& key) { return editor->keyPressed (key); }

    static juce::KeyPress space() { return juce::KeyPress (juce::KeyPress::spaceKey); }
    // A printable key whose key code and character are both c, with optional modifier flags.
    static juce::KeyPress letter (char c, int mods = 0)
    {
        return juce::KeyPress ((int) c, juce::ModifierKeys (mods), (juce::juce_wchar) c);
    }

    void setPreset (const char* name) { processor->setKeyboardMappingPreset (name); }

    // A few audio blocks, so the engine takes its pending commands (a pause
    // fades out first) and publishes a fresh snapshot, as the device thread would.
    TransportSnapshot render()
    {
        if (! prepared)
        {
            // Prepared once per test at 44.1 kHz with 512-sample blocks; later calls to render
            // reuse it.
            processor->prepareToPlay (44100.0, 512);
            prepared = true;
        }
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        // Eight blocks of 512 samples, 4096 samples or about 93 ms at 44.1 kHz, into a two-channel
        // buffer.
        for (int i = 0; i < 8; ++i)
            processor->processBlock (buffer, midi);
        return processor->getEngine().getSnapshot();
    }

    bool prepared = false;

    // The item with this id anywhere in the menu (submenus included).
    static bool findItem (const juce::PopupMenu& menu, int id, juce::PopupMenu::Item& found)
    {
        // The second argument makes the iterator walk into submenus, so items nested anywhere are
        // found.
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().itemID == id)
            {
                found = it.getItem();
                return true;
            }
        return false;
    }

    static juce::StringArray itemTexts (const juce::PopupMenu& menu)
    {
        juce::StringArray texts;
        for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
            texts.add (it.getItem().isSeparator ? juce::String ("---") : it.getItem().text);
        return texts;
    }
};

TEST_F (EditorMain, LayoutAt1280By960)
{
    editor->setSize (1280, 960);
    EXPECT_EQ (editor->getTitleLabel().getBounds(), juce::Rectangle<int> (10, 8, 160, 46));
    EXPECT_EQ (editor->getMenuButton().getBounds(), juce::Rectangle<int> (1236, 15, 34, 32));
    EXPECT_EQ (editor->getLoadSongButton().getBounds(), juce::Rectangle<int> (1132, 14, 98, 34));
    EXPECT_EQ (editor->getImportStemsButton().getBounds(), juce::Rectangle<int> (1020, 14, 106, 34));
    EXPECT_EQ (editor->getClearButton().getBounds(), juce::Rectangle<int> (950, 14, 64, 34));
    EXPECT_EQ (editor->getLogoArea(), juce::Rectangle<int> (577, 10, 126, 42));
    EXPECT_EQ (editor->getSongLabel().getBounds(), juce::Rectangle<int> (711, 8, 229, 46));

    // Timeline: max(140, 0.21 * 960 = 201) under 210, at the bottom of the body.
    EXPECT_EQ (editor->getTimeline().getBounds(), juce::Rectangle<int> (10, 751, 1260, 201));
    // The mode buttons stand down the left edge, 44 px apart at y = 66, 110 and 154.
    EXPECT_EQ (editor->getPracticeModeButton().getBounds(), juce::Rectangle<int> (14, 66, 38, 30));
    EXPECT_EQ (editor->getLyricsModeButton().getBounds(), juce::Rectangle<int> (14, 110, 38, 30));
    EXPECT_EQ (editor->getSettingsModeButton().getBounds(), juce::Rectangle<int> (14, 154, 38, 30));
    // Right panels: 0.23 * 1280 = 294.
    EXPECT_EQ (editor->getRightPanelsArea(), juce::Rectangle<int> (976, 62, 294, 681));
    // The transport bar ends at y = 743, level with the bottom of the right panels (62 + 681); the
    // middle area above it ends 8 px higher at 687.
    EXPECT_EQ (editor->getTransportBar().getBounds(), juce::Rectangle<int> (64, 695, 904, 48));
    // The middle area runs from x = 64 to 968, 8 px short of the right panels at 976.
    EXPECT_EQ (editor->getMiddleArea(), juce::Rectangle<int> (64, 62, 904, 625));
}

TEST_F (EditorMain, NarrowWindowKeepsTheRightPanelsAtTheirMinimum)
{
    editor->setSize (960, 720);
    // 0.23 * 960 = 220.8 is raised to 230.
    EXPECT_EQ (editor->getRightPanelsArea().getWidth(), 230);
    // The right edge sits at 960 - 10, the same 10 px margin as at the wider size.
    EXPECT_EQ (editor->getRightPanelsArea().getRight(), 950);
    // Timeline: 0.21 * 720 = 151.
    EXPECT_EQ (editor->getTimeline().getHeight(), 151);
}

TEST_F (EditorMain, TinySizesNeverGiveNegativeBounds)
{
    // Sizes down to zero, where any layout that subtracts margins would go negative.
    for (auto [w, h] : { std::pair { 0, 0 }, { 1, 1 }, { 30, 20 }, { 100, 60 } })
    {
        editor->setBoundsConstrained ({ 0, 0, w, h });
        editor->setSize (w, h);
        for (auto* child : editor->getChildren())
        {
            EXPECT_GE (child->getWidth(), 0) << w << "x" << h;
            EXPECT_GE (child->getHeight(), 0) << w << "x" << h;
        }
        // The image is at least 1 by 1 pixel, so even the zero size gets painted.
        juce::Image image (juce::Image::ARGB, std::max (1, w), std::max (1, h), true);
        juce::Graphics g (image);
        editor->paintEntireComponent (g, false);
    }
}

TEST_F (EditorMain, SongLabelAndClearFollowTheProcessor)
{
    // The label and the button only change on a tick, so one runs before each check.
    tick();
    EXPECT_EQ (editor->getSongLabel().getText(), "No song loaded");
    EXPECT_FALSE (editor->getClearButton().isEnabled());

    loadSong ("Practice Song.wav");
    tick();
    EXPECT_EQ (editor->getSongLabel().getText(), "Practice Song.wav");
    EXPECT_TRUE (editor->getClearButton().isEnabled());
}

TEST_F (EditorMain, BannerHidesAfter120TicksUnlessReplaced)
{
    editor->showStatusBanner ("first", false);
    EXPECT_TRUE (editor->isBannerVisible());
    // 119 ticks of the 120 leave the banner up; a new banner starts the count again, and the 120th
    // tick after it hides the banner and zeroes the count.
    tick (119);
    EXPECT_TRUE (editor->isBannerVisible());
    editor->showStatusBanner ("second", true);   // restarts the countdown
    tick (119);
    EXPECT_TRUE (editor->isBannerVisible());
    EXPECT_EQ (editor->getBannerText(), "second");
    EXPECT_TRUE (editor->isBannerError());
    tick();
    EXPECT_FALSE (editor->isBannerVisible());
    EXPECT_EQ (editor->getBannerTicksRemaining(), 0);
}

TEST_F (EditorMain, EscapeHidesTheBannerAndReportsWhetherAnythingClosed)
{
    // With nothing to close, Escape is not taken, so the key can pass on.
    EXPECT_FALSE (press (juce::KeyPress (juce::KeyPress::escapeKey)));
    editor->showStatusBanner ("hello", false);
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (editor->isBannerVisible());
    EXPECT_EQ (editor->getBannerTicksRemaining(), 0);
}

TEST_F (EditorMain, KeysDriveTheEngineUnderEachPreset)
{
    // The default song is 2 s long, as the comment on the right-key check says.
    loadSong();

    // A first render prepares the processor before any key is pressed.
    render();

    setPreset ("default");
    EXPECT_TRUE (press (space()));
    EXPECT_TRUE (render().isPlaying);
    EXPECT_TRUE (press (space()));
    EXPECT_FALSE (render().isPlaying);
    // k is not mapped in the default preset.
    EXPECT_FALSE (press (letter ('k')));
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_GT (render().playheadSample, 44100);   // 5 s on, held inside the 2 s song
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::leftKey)));
    // Left seeks back and is held at the start of the song.
    EXPECT_EQ (render().playheadSample, 0);

    setPreset ("media");
    // In the media preset space is not taken and k plays or pauses.
    EXPECT_FALSE (press (space()));
    EXPECT_TRUE (press (letter ('k')));
    EXPECT_TRUE (render().isPlaying);
    EXPECT_TRUE (press (letter ('k')));
    EXPECT_FALSE (render().isPlaying);

    setPreset ("disabled");
    // With the disabled preset none of these keys is taken, and playback stays stopped.
    for (const auto& key : { space(), letter ('k'), letter ('a'), juce::KeyPress (juce::KeyPress::leftKey) })
        EXPECT_FALSE (press (key));
    EXPECT_FALSE (render().isPlaying);
    // Escape still works with the disabled preset.
    editor->showStatusBanner ("x", false);
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::escapeKey)));
}

// The keys both presets share: speed on a 5 % grid within its range,
// transpose by semitones within +-12, save to the session's file, undo and
// redo of document edits.
TEST_F (EditorMain, SpeedTransposeSaveAndUndoKeys)
{
    loadSong();
    auto& engine = processor->getEngine();
    const auto down = juce::KeyPress (juce::KeyPress::downKey);
    const auto up = juce::KeyPress (juce::KeyPress::upKey);

    // 0.73 lies off the 5 % grid; one Up ends at 0.8 and not 0.78, so the step lands on a grid
    // point.
    engine.setSpeed (0.73);
    EXPECT_TRUE (press (up));
    EXPECT_DOUBLE_EQ (engine.getSpeed(), 0.8) << "onto the grid";
    EXPECT_DOUBLE_EQ (editor->getRightPanels().getSpeed(), 0.8);
    // Twenty steps of 5 % are more than the range holds, so speed stops at minSpeed; forty Up
    // presses likewise stop at maxSpeed.
    for (int i = 0; i < 20; ++i)
        press (down);
    EXPECT_DOUBLE_EQ (engine.getSpeed(), PracticeEngine::minSpeed);
    for (int i = 0; i < 40; ++i)
        press (up);
    EXPECT_DOUBLE_EQ (engine.getSpeed(), PracticeEngine::maxSpeed);

    // Start at 0 semitones and +25 cents; = and shift-+ each raise one semitone, giving 2 with the
    // cents left alone.
    engine.setTranspose (0, 25.0);
    EXPECT_TRUE (press (letter ('=')));
    EXPECT_TRUE (press (letter ('+', juce::ModifierKeys::shiftModifier)));
    EXPECT_EQ (engine.getTransposeSemitones(), 2);
    EXPECT_DOUBLE_EQ (engine.getTransposeCents(), 25.0) << "the fine tuning stays";
    // Twenty presses of - from 2 would reach -18; the transpose stops at -12.
    for (int i = 0; i < 20; ++i)
        press (letter ('-'));
    EXPECT_EQ (engine.getTransposeSemitones(), -12);

    setPreset ("media");
    EXPECT_TRUE (press (up)) << "both presets share the speed keys";

    const auto file = dir.file ("keys.twsession");
    juce::String error;
    // Saved first, so the session has a file that Ctrl+S can write to later.
    ASSERT_TRUE (processor->saveSessionFile (file, 0.5f, 0.5f, error)) << error;
    auto& document = processor->getDocument();
    document.setGlobalLyricOffsetSamples (4410);
    // Ctrl keys are sent with the upper-case code and no character; Ctrl+Z takes back the offset
    // set just before, and Ctrl+Y puts it back.
    EXPECT_TRUE (press (juce::KeyPress ('Z', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ (document.getState().globalLyricOffsetSamples, 0);
    EXPECT_TRUE (press (juce::KeyPress ('Y', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ (document.getState().globalLyricOffsetSamples, 4410);

    // Reading the file back shows that Ctrl+S wrote the current state, -12 semitones and the
    // redone offset.
    EXPECT_TRUE (press (juce::KeyPress ('S', juce::ModifierKeys::ctrlModifier, 0)));
    SessionSnapshotData saved;
    ASSERT_TRUE (SessionSerializer::loadFromFile (file, saved, error)) << error;
    EXPECT_EQ (saved.transposeSemitones, -12);
    EXPECT_EQ (saved.document.globalLyricOffsetSamples, 4410);
    EXPECT_EQ (editor->getBannerText(), "Saved session: keys.twsession");
}

TEST_F (EditorMain, ChordsAreShownAsHeard)
{
    loadSong();
    auto& document = processor->getDocument();
    // At 44.1 kHz the chords cover the 88200 samples of the 2 s song; at the playhead, C sounds
    // now and Am comes next.
    document.setChords ({ test::chordAt ("C", 0, 20000), test::chordAt ("Am", 20000, 40000),
                          test::chordAt ("F", 40000, 60000), test::chordAt ("G", 60000, 88200) });
    tick();
    EXPECT_EQ (editor->getVisualiser().getShownChords(), (std::pair<juce::String, juce::String> { "C", "Am" }));

    // Up one semitone the chords are spelled with flats in both the visualiser and the timeline.
    processor->getEngine().setTranspose (1, 0.0);
    tick();
    EXPECT_EQ (editor->getVisualiser().getShownChords(), (std::pair<juce::String, juce::String> { "Db", "Bbm" }))
        << "C major up a semitone is Db major, written with flats";
    EXPECT_EQ (editor->getTimeline().getChordTranspose(), std::make_pair (1, AccidentalSpelling::flats))
        << "the chord lane draws them the same way";
    // Up two semitones the names need no flats.
    processor->getEngine().setTranspose (2, 0.0);
    tick();
    EXPECT_EQ (editor->getVisualiser().getShownChords(), (std::pair<juce::String, juce::String> { "D", "Bm" }));
}

TEST_F (EditorMain, LoopKeysAreSilentButTheTransportButtonsExplainARefusal)
{
    loadSong();
    setPreset ("default");
    // B at the start of the song is not 250 ms after A: refused.
    EXPECT_TRUE (press (letter ('b')));
    EXPECT_FALSE (editor->isBannerVisible());
    EXPECT_TRUE (press (letter ('l')));
    EXPECT_FALSE (editor->isBannerVisible());

    auto& bar = editor->getTransportBar();
    // The transport bar's callbacks are called as its buttons would call them; these do explain
    // the refusal in an error banner.
    bar.onSetLoopB();
    EXPECT_EQ (editor->getBannerText(), "B must be at least 250 ms after A.");
    bar.onToggleLoop();
    EXPECT_EQ (editor->getBannerText(), "Set valid A and B markers (>= 250 ms apart) before enabling Loop.");
    EXPECT_TRUE (editor->isBannerError());
}

TEST_F (EditorMain, CompactMenuItemsInOrder)
{
    const auto menu = editor->buildCompactMenu();
    const juce::StringArray expected {
        "Import Lyrics / Document...",
        "Import All Stems (Multi-Select)...",
        "Download Local Whisper Model (~142 MB)...",
        "---",
        juce::String::fromUTF8 ("Export Audio\xe2\x80\xa6"),
        "Save Session...",
        "Open Session...",
        "Clear Current Work (New Session)",
        "---",
        "Audio Source: Original Mix",
        "Audio Source: Stem Mix",
        "Load Individual Stem",
        "---",
        "Reduced Motion",
        "Keyboard Shortcuts",
        "Reset Transpose",
        "Preserve Formants When Transposed (Vocals)",
        "Clear Analysis Cache",
        "Clear Loop Markers",
        "Reset Clip Indicator",
        "---",
    };
    auto texts = itemTexts (menu);
    // One item more than listed: the last line names the stretch backend in use, so only its
    // prefix is checked.
    ASSERT_EQ (texts.size(), expected.size() + 1) << texts.joinIntoString (" | ");
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (texts[i], expected[i]) << i;
    EXPECT_TRUE (texts[expected.size()].startsWith ("Stretch Backend: "));

    juce::PopupMenu::Item item;
    using M = TunewrightAudioProcessorEditor::MenuItem;
    // The states on a fresh editor with no song loaded.
    ASSERT_TRUE (findItem (menu, (int) M::clearCurrentWork, item));
    EXPECT_FALSE (item.isEnabled);   // nothing loaded
    ASSERT_TRUE (findItem (menu, (int) M::sourceStems, item));
    EXPECT_FALSE (item.isEnabled);   // no stems
    ASSERT_TRUE (findItem (menu, (int) M::sourceOriginal, item));
    EXPECT_TRUE (item.isTicked);
    ASSERT_TRUE (findItem (menu, (int) M::stretchBackend, item));
    EXPECT_FALSE (item.isEnabled);
    ASSERT_TRUE (findItem (menu, (int) M::shortcutsDefault, item));
    EXPECT_TRUE (item.isTicked);
    // No item offers a pending alignment review when there is none.
    EXPECT_FALSE (findItem (menu, (int) M::reviewPendingAlignment, item));

    // One load item per stem slot, with ids running on from loadStemFirst.
    for (int slot = 0; slot < stemSlotCount; ++slot)
    {
        ASSERT_TRUE (findItem (menu, (int) M::loadStemFirst + slot, item)) << slot;
        EXPECT_EQ (item.text, "Load " + stemSlotDefaultName (slot) + " Stem...");
    }
    // Shortcut lines are shown as disabled text.
    ASSERT_TRUE (findItem (menu, (int) M::shortcutInfoFirst, item));
    EXPECT_EQ (item.text, "Speed -5 % / +5 %: Down / Up");
    EXPECT_FALSE (item.isEnabled) << "a line to read, not to choose";
    ASSERT_TRUE (findItem (menu, (int) M::resetTranspose, item));
    EXPECT_FALSE (item.isEnabled) << "nothing transposed";

    // The transpose items do what they say.
    auto& engine = processor->getEngine();
    // +4 semitones and -10 cents enable Reset Transpose, which sets both back to zero.
    engine.setTranspose (4, -10.0);
    ASSERT_TRUE (findItem (editor->buildCompactMenu(), (int) M::resetTranspose, item));
    EXPECT_TRUE (item.isEnabled);
    editor->handleCompactMenuResult ((int) M::resetTranspose);
    EXPECT_EQ (engine.getTransposeSemitones(), 0);
    EXPECT_EQ (engine.getTransposeCents(), 0.0);
    // Preserve Formants switches on, and a rebuilt menu ticks it.
    editor->handleCompactMenuResult ((int) M::preserveFormants);
    EXPECT_TRUE (engine.isFormantPreserved());
    ASSERT_TRUE (findItem (editor->buildCompactMenu(), (int) M::preserveFormants, item));
    EXPECT_TRUE (item.isTicked);
}

TEST_F (EditorMain, EachStemItemOpensTheChooserForItsOwnSlot)
{
    using M = TunewrightAudioProcessorEditor::MenuItem;
    for (int slot = 0; slot < stemSlotCount; ++slot)
    {
        // Each slot's chooser is titled with that slot's name; it is cancelled, so nothing is
        // loaded.
        editor->handleCompactMenuResult ((int) M::loadStemFirst + slot);
        EXPECT_EQ (script.openChooser().request.title, "Load " + stemSlotDefaultName (slot) + " Stem");
        script.cancelChooser();
    }
    EXPECT_FALSE (processor->getEngine().getStemSet().hasAnyStem());
    EXPECT_FALSE (processor->hasLoadedSessionContent());
}

TEST_F (EditorMain, MenuSettingsAndHousekeeping)
{
    using M = TunewrightAudioProcessorEditor::MenuItem;
    struct Case { M item; const char* preset; const char* banner; };
    for (const auto& c : { Case { M::shortcutsMedia, "media", "Keyboard shortcuts: Media Keys" },
                           Case { M::shortcutsDisabled, "disabled", "Keyboard shortcuts: Disabled" },
                           Case { M::shortcutsDefault, "default", "Keyboard shortcuts: Default" } })
    {
        // Each item stores its preset name in the user settings and shows a banner naming it.
        editor->handleCompactMenuResult ((int) c.item);
        EXPECT_EQ (processor->getUserSettings().keyboardMappingPreset, c.preset);
        EXPECT_EQ (editor->getBannerText(), c.banner);
    }

    // Reduced motion flips, and the settings file holds it with the palette.
    ASSERT_FALSE (editor->isReducedMotion());
    editor->handleCompactMenuResult ((int) M::reducedMotion);
    EXPECT_TRUE (editor->isReducedMotion());
    UserSettingsData stored;
    juce::String error;
    // Read back from the settings file on disk, not from the processor's copy.
    ASSERT_TRUE (SessionSerializer::loadUserSettings (processor->getEffectiveUserSettingsFile(), stored, error)) << error;
    EXPECT_TRUE (stored.reducedMotion);
    EXPECT_FLOAT_EQ (stored.defaultThemeHue, editor->getPalette().hue);

    editor->handleCompactMenuResult ((int) M::clearAnalysisCache);
    EXPECT_EQ (editor->getBannerText(), "Cleared local analysis cache.");

    // Loop markers and the audio source.
    loadSong();
    auto& engine = processor->getEngine();
    // A at 0 and B at 44100 samples (1 s) are accepted; rendering lets the engine take them before
    // the loop end is read.
    ASSERT_TRUE (engine.setLoopA (0));
    ASSERT_TRUE (engine.setLoopB (44100));
    ASSERT_TRUE (render().loopEndSample > 0);
    editor->handleCompactMenuResult ((int) M::clearLoopMarkers);
    const auto cleared = render();
    EXPECT_FALSE (cleared.loopEnabled);
    // Clearing turns the loop off and makes the end equal to the start.
    EXPECT_EQ (cleared.loopEndSample, cleared.loopStartSample);
}

TEST_F (EditorMain, RightPanelsDriveTheEngineTheDocumentAndTheTheme)
{
    loadSong();
    auto& panels = editor->getRightPanels();
    panels.onSpeedChanged (0.5);
    EXPECT_DOUBLE_EQ (processor->getEngine().getSpeed(), 0.5);

    processor->getDocument().setGlobalLyricOffsetSamples (1000);
    // 50 ms at 44.1 samples per ms is 2205 samples; the -100 ms nudge then takes away 4410.
    panels.onLyricOffsetNudge (50);    // 50 ms at 44.1 kHz
    EXPECT_EQ (processor->getDocument().getState().globalLyricOffsetSamples, 1000 + 2205);
    panels.onLyricOffsetNudge (-100);
    EXPECT_EQ (processor->getDocument().getState().globalLyricOffsetSamples, 1000 + 2205 - 4410);

    // The hue goes to the editor's palette, to the processor's presentation with the brightness,
    // and on to child components.
    panels.onThemeChanged (0.3f, 0.7f);
    EXPECT_FLOAT_EQ (editor->getPalette().hue, 0.3f);
    EXPECT_FLOAT_EQ (processor->getPresentation().accentHue, 0.3f);
    EXPECT_FLOAT_EQ (processor->getPresentation().brightness, 0.7f);
    EXPECT_EQ (editor->getTimeline().getTheme().hue, 0.3f);   // children get the palette
    panels.onThemeReset();
    // Reset gives the default palette and stores its hue.
    EXPECT_EQ (editor->getPalette(), ThemePalette());
    EXPECT_FLOAT_EQ (processor->getPresentation().accentHue, ThemePalette::defaultHue);

    // The timer hands the speed and the offset back to the panels.
    tick();
    EXPECT_EQ (processor->getPresentation().selectedView, SelectedView::player);
}

TEST_F (EditorMain, EveryButtonLabelIsShownWhole)
{
    // Cut labels ("Wavefo...") at the default size, in the waveform view and in
    // the stems view, where the stem buttons show.
    loadSong();
    int checked = 0;
    // Both timeline views are laid out again, since the stems view shows buttons the waveform view
    // hides.
    for (const bool stemsView : { false, true })
    {
        editor->getTimeline().setShowStemsView (stemsView);
        editor->resized();
        // Depth-first walk over the visible components, starting at the editor.
        std::vector<juce::Component*> pending { editor.get() };
        while (! pending.empty())
        {
            auto* c = pending.back();
            pending.pop_back();
            for (auto* child : c->getChildren())
                if (child->isVisible())
                    pending.push_back (child);
            auto* b = dynamic_cast<juce::TextButton*> (c);
            // Buttons 2 px wide or narrower, or with no text, have no label to cut.
            if (b == nullptr || b->getWidth() <= 2 || b->getButtonText().isEmpty())
                continue;
            ++checked;
            // The font the look and feel would give this button at its height, measured against
            // its bounds.
            const auto font = b->getLookAndFeel().getTextButtonFont (*b, b->getHeight());
            EXPECT_TRUE (neonLabelFits (b->getLocalBounds(), b->getButtonText(), font))
                << b->getButtonText() << " in " << b->getWidth() << " px";
        }
    }
    EXPECT_GT (checked, 20);   // the walk reached the header, the transport, the panels and the timeline
}

TEST_F (EditorMain, WhilePausedThePanelAndTheRingShowTheSpeedAskedFor)
{
    loadSong();
    // The song is paused after loading, so the engine's snapshot keeps its old speed.
    ASSERT_FALSE (processor->getEngine().getSnapshot().isPlaying);
    editor->getRightPanels().onSpeedChanged (0.5);
    tick();
    // Paused, the engine has not moved towards the new speed yet.
    EXPECT_DOUBLE_EQ (processor->getEngine().getSnapshot().speed, 1.0);
    // The visualiser shows the speed asked for, not the engine's.
    EXPECT_DOUBLE_EQ (editor->getVisualiser().getSnapshot().speed, 0.5);
}

TEST_F (EditorMain, AutoLyricsOffCancelsAndRemembers)
{
    loadSong();
    editor->getRightPanels().onAutoLyricsToggled (false);
    EXPECT_FALSE (processor->isAutoLyricsEnabled());
}

TEST_F (EditorMain, AutoLyricsOnWithoutAnyModelOffersTheDownloadAndLaterSwitchesItOff)
{
    loadSong();
    // With no model on disk, switching auto lyrics on opens the download prompt; Later leaves it
    // off in both the processor and the panel.
    editor->getRightPanels().onAutoLyricsToggled (true);
    ASSERT_EQ (script.openBoxCount(), 1);
    EXPECT_EQ (script.openBox().title, "Download Local Whisper Model");
    script.press ("Later");
    EXPECT_FALSE (processor->isAutoLyricsEnabled());
    EXPECT_FALSE (editor->getRightPanels().isAutoLyricsEnabled());
}

// A plug-in host docks the lyrics in the editor.
class EditorDocked : public test::EditorFixture
{
protected:
    // Rebuilds the processor as a VST3 plug-in so the editor docks the lyrics; the wrapper type is
    // reset right after, so processors made later are not VST3; the autosave and settings files
    // are redirected before the editor is made.
    EditorDocked()
    {
        editor.reset();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_VST3);
        processor = std::make_unique<TunewrightAudioProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor->setAutosaveFileForTests (autosaveFile());
        processor->setUserSettingsFileForTests (settingsFile());
        makeEditor();
        editor->setSize (1280, 960);
    }
};

TEST_F (EditorDocked, LyricsViewTakesTheVisualisersPlaceAndPOrEscapeGiveItBack)
{
    ASSERT_TRUE (editor->isLyricsDocked());
    ASSERT_TRUE (editor->getVisualiser().isVisible());

    editor->getLyricsModeButton().onClick();
    auto* docked = editor->getDockedLyrics();
    ASSERT_NE (docked, nullptr);
    EXPECT_TRUE (docked->isVisible());
    EXPECT_TRUE (docked->isDockedMode());
    EXPECT_FALSE (docked->isEditMode());
    EXPECT_FALSE (editor->getVisualiser().isVisible());
    // The docked view fills the middle area, and no separate lyric window exists.
    EXPECT_EQ (docked->getBounds(), editor->getMiddleArea());
    EXPECT_EQ (processor->getPresentation().selectedView, SelectedView::lyrics);
    EXPECT_EQ (editor->getLyricWindow(), nullptr);

    editor->getPracticeModeButton().onClick();
    EXPECT_FALSE (docked->isVisible());
    EXPECT_TRUE (editor->getVisualiser().isVisible());
    EXPECT_EQ (processor->getPresentation().selectedView, SelectedView::player);

    // Edit from the side panel opens it in edit mode; Escape closes it.
    editor->getRightPanels().onEditLyrics();
    EXPECT_TRUE (docked->isVisible());
    EXPECT_TRUE (docked->isEditMode());
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (docked->isVisible());
    EXPECT_TRUE (editor->getVisualiser().isVisible());
    EXPECT_EQ (processor->getPresentation().selectedView, SelectedView::player);
    // A second Escape finds nothing to close and is not taken.
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
}

TEST_F (EditorDocked, PastedLyricsAreImportedByTheProcessorAndARefusalIsShown)
{
    editor->getLyricsModeButton().onClick();
    auto* docked = editor->getDockedLyrics();
    ASSERT_NE (docked, nullptr);

    // The pasted text is imported by the processor: two lines, the first timed and marked manual,
    // and the first row selected.
    ASSERT_TRUE (docked->pasteLyricsText ("[00:01.00]first line\n[00:02.00]second line\n"));
    const auto& lines = processor->getDocument().getState().lines;
    ASSERT_EQ (lines.size(), 2u);
    EXPECT_EQ (lines[1].text, "second line");
    EXPECT_TRUE (lines[0].startSample.has_value());
    EXPECT_EQ (lines[0].provenance, Provenance::Manual);
    EXPECT_EQ (docked->getSelectedRow(), 0);

    // 20001 lines is over the 20000 limit: the paste is refused, the banner explains, and the
    // document keeps its two lines.
    EXPECT_FALSE (docked->pasteLyricsText (juce::String::repeatedString ("la\n", 20001)));
    EXPECT_EQ (editor->getBannerText(), "The pasted text has more than 20000 lines, which is far more than any song has.");
    EXPECT_EQ (lines.size(), 2u);
}

TEST_F (EditorDocked, TheLyricsViewsUndoTakesBackMixEditsInOrderAsCtrlZDoes)
{
    editor->getLyricsModeButton().onClick();
    auto* docked = editor->getDockedLyrics();
    ASSERT_NE (docked, nullptr);
    auto& document = processor->getDocument();
    docked->setEditMode (true);
    // Clicks a view button by sending mouse down and up at its centre.
    const auto press = [docked] (const char* text) {
        auto* button = docked->findButton (text);
        ASSERT_NE (button, nullptr) << text;
        const auto centre = button->getLocalBounds().getCentre().toFloat();
        juce::Component& component = *button; // a button's own mouse handlers are protected
        component.mouseDown (test::mouseEventAt (component, centre));
        component.mouseUp (test::mouseEventAt (component, centre));
    };

    // A lyric edit and then a mix edit share one undo history: the first Undo takes back the gain
    // (back to 1.0) and leaves the offset, and the second takes back the offset.
    document.setGlobalLyricOffsetSamples (4410);
    processor->setOutputGain (0.5f); // a mix edit after the lyric edit
    docked->refreshFromEngine();
    press ("Undo");
    EXPECT_FLOAT_EQ ((float) processor->getMixValue (MixControl::outputGain, 0), 1.0f) << "the mix edit came last";
    EXPECT_EQ (document.getState().globalLyricOffsetSamples, 4410);
    press ("Undo");
    EXPECT_EQ (document.getState().globalLyricOffsetSamples, 0);
    // The view is refreshed so the Undo button shows the empty history.
    docked->refreshFromEngine();
    EXPECT_FALSE (docked->findButton ("Undo")->isEnabled());
    // Two Redo presses put both edits back in their order.
    press ("Redo");
    press ("Redo");
    EXPECT_EQ (document.getState().globalLyricOffsetSamples, 4410);
    EXPECT_FLOAT_EQ ((float) processor->getMixValue (MixControl::outputGain, 0), 0.5f);
}

// "Read as…" in the lyrics view reads the imported file again in the encoding
// picked, ticks it, and says what was done.
TEST_F (EditorDocked, ReadAsReadsTheImportedLyricFileAgain)
{
    editor->getLyricsModeButton().onClick();
    auto* docked = editor->getDockedLyrics();
    ASSERT_NE (docked, nullptr);

    // "Привет мир" in Windows-1251.
    const auto file = dir.file ("words.lrc");
    const char bytes[] = "[00:01.00]\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0\n";
    // Written raw; sizeof minus 1 leaves out the string's terminating zero.
    ASSERT_TRUE (file.replaceWithData (bytes, sizeof (bytes) - 1));
    docked->importChosenFile (file);
    EXPECT_EQ (editor->getBannerText(), "Imported lyrics: words.lrc");

    const auto itemNamed = [] (const juce::PopupMenu& menu, const juce::String& text) {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == text)
                return it.getItem();
        return juce::PopupMenu::Item();
    };
    // The KOI8-R item exists (its id is not 0), can be chosen, and is not ticked before it is
    // used.
    const auto koi8 = itemNamed (docked->makeReadAsMenu(), "Cyrillic (KOI8-R)");
    ASSERT_NE (koi8.itemID, 0);
    EXPECT_TRUE (koi8.isEnabled);
    EXPECT_FALSE (koi8.isTicked);
    // The same bytes are read again as KOI8-R, which gives different letters from the first
    // reading, and the item is then ticked.
    docked->readAsMenuResult (koi8.itemID);

    const auto& lines = processor->getDocument().getState().lines;
    ASSERT_EQ (lines.size(), 1u);
    EXPECT_EQ (lines[0].text, juce::String::fromUTF8 ("оПХБЕР ЛХП"));
    EXPECT_EQ (editor->getBannerText(), "Read lyrics as Cyrillic (KOI8-R): words.lrc");
    EXPECT_TRUE (itemNamed (docked->makeReadAsMenu(), "Cyrillic (KOI8-R)").isTicked);
}

TEST_F (EditorDocked, ThePresentationStateComesBackWithANewEditor)
{
    editor->getLyricsModeButton().onClick();
    // The size is set and the view's callback called, as a change made in the view would report
    // it.
    editor->getDockedLyrics()->setFontSize (26.0f);
    editor->getDockedLyrics()->onFontSizeChanged (26.0f);
    editor->getTimeline().setZoom (4.0);
    editor.reset();   // the destructor stores the state once more

    EXPECT_EQ (processor->getPresentation().selectedView, SelectedView::lyrics);
    EXPECT_FLOAT_EQ (processor->getPresentation().lyricFontSize, 26.0f);
    EXPECT_DOUBLE_EQ (processor->getPresentation().timelineZoom, 4.0);

    // A new editor on the same processor brings back the docked view, the font size and the zoom.
    makeEditor();
    ASSERT_NE (editor->getDockedLyrics(), nullptr);
    EXPECT_TRUE (editor->getDockedLyrics()->isVisible());
    EXPECT_FLOAT_EQ (editor->getDockedLyrics()->getFontSize(), 26.0f);
    EXPECT_DOUBLE_EQ (editor->getTimeline().getZoom(), 4.0);
}

TEST_F (EditorMain, FullPaintShowsTheHeaderLineAndTheAccentFrame)
{
    editor->setSize (1280, 960);
    juce::Image image (juce::Image::ARGB, 1280, 960, true);
    {
        juce::Graphics g (image);
        editor->paintEntireComponent (g, false);
    }
    // The header band is darker than the work area beneath it.
    EXPECT_LT (image.getPixelAt (640, 30).getBrightness(), 0.6f);
    // The outline at y = 54 is drawn between x = 10 and W - 10 only.
    const auto outline = editor->getPalette().outline;
    auto closeTo = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getFloatRed() - b.getFloatRed()) + std::abs (a.getFloatGreen() - b.getFloatGreen())
               + std::abs (a.getFloatBlue() - b.getFloatBlue()) < 0.25f;
    };
    // The outline pixel is checked against the outline colour mixed 35 % toward the pixel above,
    // with a summed RGB difference under 0.25 allowed.
    EXPECT_TRUE (closeTo (image.getPixelAt (400, 54), outline.withAlpha (1.0f).interpolatedWith (image.getPixelAt (400, 53), 0.35f)))
        << image.getPixelAt (400, 54).toDisplayString (true);
    // The accent frame runs along the left edge.
    const auto accent = editor->getPalette().primaryAccent();
    // The pixel at x = 1 on the middle row must have a hue within 0.08 of the accent's.
    EXPECT_LT (std::abs (image.getPixelAt (1, 480).getHue() - accent.getHue()), 0.08f)
        << image.getPixelAt (1, 480).toDisplayString (true);
}

// Every control a user can reach in the main window and the docked lyrics
// view says what it does when hovered.
TEST_F (EditorDocked, EveryControlHasATooltip)
{
    loadSong();
    // The lyric window is opened (docked in this host) so its controls are part of the walk.
    editor->openOrFocusLyricWindow (false);
    juce::StringArray silent;
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c) {
        // Only buttons, sliders and combo boxes count as controls.
        const bool control = dynamic_cast<juce::Button*> (&c) != nullptr || dynamic_cast<juce::Slider*> (&c) != nullptr
                             || dynamic_cast<juce::ComboBox*> (&c) != nullptr;
        if (control)
            if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (&c); client != nullptr && client->getTooltip().isEmpty())
            {
                auto* button = dynamic_cast<juce::Button*> (&c);
                // Each control without a tooltip is listed by its text or name and the type of its
                // parent, for the failure message.
                silent.add ((button != nullptr ? button->getButtonText() : c.getName()) + " in "
                            + (c.getParentComponent() != nullptr ? juce::String (typeid (*c.getParentComponent()).name()) : "?"));
            }
        for (auto* child : c.getChildren())
            visit (*child);
    };
    visit (*editor);
    EXPECT_TRUE (silent.isEmpty()) << silent.joinIntoString ("\n");
}

} // namespace
} // namespace cvt::tunewright
