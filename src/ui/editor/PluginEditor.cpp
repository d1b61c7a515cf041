/*
 * Builds the main editor. It connects each child control to the processor and engine, lays the
 * children out by hand, and keeps the processor's stored presentation (selected view, lyrics font
 * and follow mode, zoom, lyric window place) in step with the screen. Callbacks that reach the
 * editor are wrapped by guardedBy or check a SafeEditor themselves; ones touching only the engine
 * or processor capture those directly. Stored presentation comes in once at construction through
 * applySettingsAndPresentationFromProcessor. It goes out through syncPresentationToProcessor on
 * each relevant change and once more in the destructor.
 */
#include "ui/editor/PluginEditor.h"

#include "ui/editor/EditorShortcuts.h"
#include "ui/editor/LoopsCallOut.h"

#include "ui/theme/ButtonColours.h"
#include "ui/theme/ThemeAssets.h"

namespace cvt::tunewright
{

namespace
{
// Every length the layout computes is clamped at zero so a tiny window lays
// out without negative rectangles.
int atLeastZero (int v) { return std::max (0, v); }

// Wraps `fn (editor, args...)` into a callback that does nothing once the
// editor has been closed.
auto guardedBy (SafeEditor safe)
{
    // Returns a wrapper maker. For example, guarded ([] (Editor& e, int ms) {...}) yields a
    // callable taking just the int, with the editor filled in.
    return [safe] (auto fn)
    {
        return [safe, fn] (auto&&... args)
        {
            // When safe is null the call is dropped, so wrapped callbacks can return nothing.
            if (safe != nullptr)
                fn (*safe, std::forward<decltype (args)> (args)...);
        };
    };
}

// A plug-in host keeps the lyrics inside the editor; the standalone window can
// afford a window of their own.
bool lyricsStartDocked (juce::AudioProcessor::WrapperType wrapper)
{
    // An undefined wrapper counts like standalone, so the lyrics open in their own window.
    return wrapper != juce::AudioProcessor::wrapperType_Standalone
           && wrapper != juce::AudioProcessor::wrapperType_Undefined;
}
} // namespace

TunewrightAudioProcessorEditor::TunewrightAudioProcessorEditor (TunewrightAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      lyricsViews (p.getEngine(), p.getDocument(), *this, lyricsStartDocked (p.wrapperType))
{
    installDefaultDialogs();

    setLookAndFeel (&lookAndFeel);
    // The initial 1280 x 960 size lies inside the 960 x 720 to 2560 x 1600 limits.
    setResizeLimits (960, 720, 2560, 1600);
    setResizable (true, true);
    setSize (1280, 960);
    setWantsKeyboardFocus (true);

    titleLabel.setText ("TUNEWRIGHT", juce::dontSendNotification);
    titleLabel.setFont (juce::FontOptions (13.5f));
    songLabel.setText ("No song loaded", juce::dontSendNotification);
    songLabel.setFont (juce::FontOptions (13.0f));
    songLabel.setJustificationType (juce::Justification::centredRight);

    clearButton.setTooltip ("Clear the loaded song, lyrics, and chords so you can start fresh");
    importStemsButton.setTooltip ("Import 1 stem, select all (Cmd+A) up to 16 stems, or pick a stems folder");
    menuButton.setTooltip ("Settings & Engine Info");
    practiceModeButton.setTooltip ("Practice Player");
    applyShortcutTooltips (processor.getKeyboardPreset());
    settingsModeButton.setTooltip ("Settings & Audio Info");
    loopsButton.setTooltip ("Loops: saved loops, the loop trainer and the count-in");
    addAndMakeVisible (loopsButton);
    // Clear starts enabled only when the processor already holds session content.
    clearButton.setEnabled (processor.hasLoadedSessionContent());

    for (auto* c : std::initializer_list<juce::Component*> { &titleLabel, &songLabel, &clearButton, &importStemsButton,
                                                             &loadSongButton, &menuButton, &practiceModeButton,
                                                             &lyricsModeButton, &settingsModeButton, &visualiser,
                                                             &rightPanels, &transportBar, &timeline })
        addAndMakeVisible (c);
    // The banner and the two strips start hidden; they are shown by their own show calls.
    addChildComponent (statusBanner);
    addChildComponent (loadingStrip);
    loadingStrip.onCancel = [this] { processor.getMediaPreloader().cancel(); };
    addChildComponent (exportStrip);
    exportStrip.onCancel = [this] { exportJob.cancel(); };
    exportStrip.getCancelButton().setTooltip ("Stop exporting; no file is left behind");
    visualiser.attachLyricRibbon (processor.getEngine(), processor.getDocument());

    // The host is a member: it outlives none of these calls.
    lyricsViews.windowKeys = &keyForwarder;
    lyricsViews.wireContent = [this] (LyricWindowContent& content) { wireLyricContentCallbacks (content); };
    lyricsViews.onPresentationChanged = [this] { syncPresentationToProcessor(); };
    // The docked view takes the visualiser's area, so the two swap. The docked view is added after
    // the banner and would cover it, so the banner is raised, then resized lays out again.
    lyricsViews.onDockedShowingChanged = [this] (bool dockedShowing) {
        visualiser.setVisible (! dockedShowing);
        if (dockedShowing)
            statusBanner.toFront (false);
        resized();
    };

    connectChildCallbacks();
    applySettingsAndPresentationFromProcessor();

    // A non-empty relink message from the processor appears as an error banner on opening.
    if (processor.getRelinkMessage().isNotEmpty())
        showStatusBanner (processor.getRelinkMessage(), true);

    // Stopped first thing after the final sync in the destructor.
    startTimerHz (30);
}

TunewrightAudioProcessorEditor::~TunewrightAudioProcessorEditor()
{
    // Runs first, while lyricsViews and the timeline still exist, so the last font, follow mode,
    // zoom and window place are recorded.
    syncPresentationToProcessor();
    stopTimer();
    // keyWindow yields null once that window is gone, and then nothing is removed.
    if (auto* window = keyWindow.getComponent())
        window->removeKeyListener (&keyForwarder);
    setLookAndFeel (nullptr);
    activeChooser.reset();
}

void TunewrightAudioProcessorEditor::applyShortcutTooltips (KeyboardPreset preset)
{
    // Remembers which preset the tooltips were built for.
    tooltipPreset = preset;
    transportBar.setKeyboardPreset (preset);
    lyricsModeButton.setTooltip (withShortcut ("Open Lyrics View", preset, ShortcutAction::showLyrics));
    loadSongButton.setTooltip (withShortcut ("Open a song to practise", preset, ShortcutAction::openSong));
}

void TunewrightAudioProcessorEditor::connectChildCallbacks()
{
    const auto guarded = guardedBy (SafeEditor (this));

    clearButton.onClick = guarded ([] (TunewrightAudioProcessorEditor& e) { e.requestClearCurrentSession(); });
    importStemsButton.onClick = guarded ([] (TunewrightAudioProcessorEditor& e) { e.openImportAllStemsChooser(); });
    loadSongButton.onClick = guarded ([] (TunewrightAudioProcessorEditor& e) { e.openLoadSongChooser(); });
    menuButton.onClick = guarded ([] (TunewrightAudioProcessorEditor& e) { e.showCompactMenu(); });
    // Only the docked lyrics view is hidden; a shown lyric window stays, so the view then recorded
    // is still lyrics.
    practiceModeButton.onClick = guarded ([] (TunewrightAudioProcessorEditor& e)
                                          {
                                              e.showPlayerView();
                                              e.timeline.setShowStemsView (false);
                                              e.syncPresentationToProcessor();
                                          });
    lyricsModeButton.onClick = guarded ([] (TunewrightAudioProcessorEditor& e) { e.openOrFocusLyricWindow (false); });
    // Opens the same compact menu as menuButton.
    settingsModeButton.onClick = guarded ([] (TunewrightAudioProcessorEditor& e) { e.showCompactMenu(); });
    loopsButton.onClick = guarded ([] (TunewrightAudioProcessorEditor& e) {
        showLoopsCallOut (e.loopsButton, e, e.processor,
                          [safe = SafeEditor (&e)] (const juce::String& problem) {
                              if (safe != nullptr)
                                  safe->showStatusBanner (problem, true);
                          });
    });

    auto& engine = processor.getEngine();
    // Speed goes straight to the engine; no editor is needed, so it is not guarded.
    rightPanels.onSpeedChanged = [&engine] (double speed) { engine.setSpeed (speed); };
    // The palette changes first because applyTheme pushes it to every child and triggers the
    // repaint that rebuilds the background cache.
    rightPanels.onThemeChanged = guarded ([] (TunewrightAudioProcessorEditor& e, float hue, float brightness)
                                         {
                                             e.palette.hue = hue;
                                             e.palette.brightness = brightness;
                                             e.processor.setUiAppearance (hue, brightness, false);
                                             e.applyTheme();
                                         });
    rightPanels.onThemeReset = guarded ([] (TunewrightAudioProcessorEditor& e)
                                       {
                                           // Resets the editor palette and stores the default hue
                                           // and brightness in the processor.
                                           e.palette = ThemePalette();
                                           e.processor.setUiAppearance (ThemePalette::defaultHue, ThemePalette::defaultBrightness, false);
                                           e.applyTheme();
                                       });
    rightPanels.onAutoLyricsToggled = guarded ([] (TunewrightAudioProcessorEditor& e, bool on) { e.onAutoLyricsToggled (on); });
    rightPanels.onOpenLyrics = guarded ([] (TunewrightAudioProcessorEditor& e) { e.openOrFocusLyricWindow (false); });
    rightPanels.onEditLyrics = guarded ([] (TunewrightAudioProcessorEditor& e) { e.openOrFocusLyricWindow (true); });
    rightPanels.onLyricOffsetNudge = guarded ([] (TunewrightAudioProcessorEditor& e, int ms)
                                             {
                                                 auto& document = e.processor.getDocument();
                                                 const auto& state = document.getState();
                                                 // The nudge is converted to samples and added to the
                                                 // current offset. For example, +10 ms at 48000 Hz
                                                 // adds llround (480.0) = 480 samples. With no known
                                                 // rate, 1 Hz is used and 10 ms rounds to 0.
                                                 const double rate = std::max (state.sourceSampleRate, 1.0);
                                                 document.setGlobalLyricOffsetSamples (
                                                     (int64_t) std::llround ((double) ms * 0.001 * rate) + state.globalLyricOffsetSamples);
                                             });

    // Skips are a fixed 5 seconds each way.
    transportBar.onSkipBack = [&engine] { engine.skipSeconds (-5.0); };
    transportBar.onStop = [&engine] { engine.stop(); };
    transportBar.onPlayPause = [&engine] { engine.togglePlayPause(); };
    transportBar.onSkipForward = [&engine] { engine.skipSeconds (5.0); };
    transportBar.onSetLoopA = [&engine] { engine.setLoopACurrent(); };
    // B is set at the current playhead; a refusal is shown as an error using the 250 ms rule.
    transportBar.onSetLoopB = guarded ([] (TunewrightAudioProcessorEditor& e)
                                       {
                                           auto& eng = e.processor.getEngine();
                                           if (! eng.setLoopB (eng.getSnapshot().playheadSample))
                                               e.showStatusBanner ("B must be at least 250 ms after A.", true);
                                       });
    transportBar.onToggleLoop = guarded ([] (TunewrightAudioProcessorEditor& e)
                                         {
                                             if (! e.processor.getEngine().toggleLoop())
                                                 e.showStatusBanner ("Set valid A and B markers (>= 250 ms apart) before enabling Loop.", true);
                                         });

    // Timeline positions are in samples and pass unchanged to the engine.
    timeline.onSeek = [&engine] (int64_t sample) { engine.seekToSample (sample); };
    timeline.onLoopStartMoved = [&engine] (int64_t sample) { engine.setLoopA (sample); };
    timeline.onLoopEndMoved = [&engine] (int64_t sample) { engine.setLoopB (sample); };
    timeline.onStemMuteToggled = [&p = processor] (int slot, bool muted) { p.setStemMuted (slot, muted); };
    timeline.onStemSoloToggled = [&p = processor] (int slot, bool solo) { p.setStemSolo (slot, solo); };
    // Gain drags are bracketed by begin and end gesture calls around the changes; the output gain
    // uses slot 0.
    timeline.onStemGainGestureStarted = [&p = processor] (int slot) { p.beginMixGesture (MixControl::stemGain, slot); };
    timeline.onStemGainChanged = [&p = processor] (int slot, float gain) { p.setStemGain (slot, gain); };
    timeline.onStemGainGestureEnded = [&p = processor] (int) { p.endMixGesture(); };
    timeline.onStemOffsetChosen = [&p = processor] (int slot, double ms) { p.setStemOffsetMs (slot, ms); };
    timeline.onOutputGainGestureStarted = [&p = processor] { p.beginMixGesture (MixControl::outputGain, 0); };
    timeline.onOutputGainChanged = [&p = processor] (float gain) { p.setOutputGain (gain); };
    timeline.onOutputGainGestureEnded = [&p = processor] { p.endMixGesture(); };
    timeline.onResetClipIndicator = [&engine] { engine.clearClipIndicator(); };
    timeline.onLoadStemSlot = guarded ([] (TunewrightAudioProcessorEditor& e, int slot) { e.openSingleStemChooser (slot); });
    // On success the banner names the source the processor resolved, which need not be the slot
    // label.
    timeline.onLyricSourceSlotChosen = guarded ([] (TunewrightAudioProcessorEditor& e, int slot)
                                                {
                                                    juce::String error;
                                                    if (e.processor.setLyricAnalysisStemSlot (slot, error))
                                                        e.showStatusBanner ("Lyrics source: " + e.processor.getResolvedLyricAnalysisSource().label, false);
                                                    else
                                                        e.showStatusBanner (error, true);
                                                });
    timeline.onImportAllStems = guarded ([] (TunewrightAudioProcessorEditor& e) { e.openImportAllStemsChooser(); });
    // Clears every solo and mute in the engine before confirming in a non-error banner.
    timeline.onPlayAllStems = guarded ([] (TunewrightAudioProcessorEditor& e)
                                       {
                                           e.processor.getEngine().clearAllStemSoloAndMute();
                                           e.showStatusBanner ("Playing all unmuted stems together.", false);
                                       });
    // Zoom and stems-view changes are recorded at once; the new values are read back inside the
    // sync.
    timeline.onZoomChanged = guarded ([] (TunewrightAudioProcessorEditor& e, double) { e.syncPresentationToProcessor(); });
    timeline.onStemsViewChanged = guarded ([] (TunewrightAudioProcessorEditor& e, bool) { e.syncPresentationToProcessor(); });
}

void TunewrightAudioProcessorEditor::showPlayerView()
{
    // Hides only the docked lyrics view; a separate lyric window is left as it is.
    lyricsViews.hideDocked();
}

void TunewrightAudioProcessorEditor::closeDockedLyricsPanel()
{
    showPlayerView();
}

void TunewrightAudioProcessorEditor::setAutoLyricsSwitch (bool on)
{
    rightPanels.setAutoLyricsEnabled (on);
}

void TunewrightAudioProcessorEditor::wireLyricContentCallbacks (LyricWindowContent& content)
{
    const auto guarded = guardedBy (SafeEditor (this));

    content.onImportFile = guarded ([] (TunewrightAudioProcessorEditor& e, const juce::File& file)
                                    {
                                        juce::String error;
                                        if (e.processor.importLyricsFile (file, error))
                                            e.showStatusBanner ("Imported lyrics: " + file.getFileName(), false);
                                        else
                                            e.showStatusBanner (error, true);
                                    });
    // Not guarded because it must return a menu; with the editor gone it returns an empty one.
    content.getEncodingMenu = [safe = SafeEditor (this)] {
        if (safe == nullptr)
            return LyricWindowContent::EncodingMenu {};
        const auto encodings = safe->processor.getLyricFileEncodings();
        return LyricWindowContent::EncodingMenu { encodings.names, encodings.labels, encodings.current,
                                                  encodings.file.getFileName() };
    };
    content.onReadAs = guarded ([] (TunewrightAudioProcessorEditor& e, const juce::String& encoding) {
        juce::String error;
        if (e.processor.rereadLyricsFile (encoding, error))
        {
            const auto encodings = e.processor.getLyricFileEncodings();
            // The second argument makes the match ignore case. The banner shows the matching
            // label, or the raw encoding name when none matches.
            const auto index = encodings.names.indexOf (encoding, true);
            e.showStatusBanner ("Read lyrics as " + (index >= 0 ? encodings.labels[index] : encoding)
                                    + ": " + encodings.file.getFileName(),
                                false);
        }
        else
            e.showStatusBanner (error, true);
    });
    content.onExportFile = guarded ([] (TunewrightAudioProcessorEditor& e, const juce::File& file)
                                    {
                                        juce::String error;
                                        if (e.processor.exportLyricsFile (file, error))
                                            e.showStatusBanner ("Exported lyrics: " + file.getFileName(), false);
                                        else
                                            e.showStatusBanner (error, true);
                                    });
    // Returns whether the paste was imported, so it checks safe itself. Failures show an error
    // banner; success shows none.
    content.onPasteText = [safe = SafeEditor (this)] (const juce::String& text)
    {
        if (safe == nullptr)
            return false;
        juce::String error;
        if (safe->processor.importLyricsText (text, error))
            return true;
        safe->showStatusBanner (error, true);
        return false;
    };
    content.onRealignLines = guarded ([] (TunewrightAudioProcessorEditor& e, const juce::StringArray& ids) { e.onRealignLines (ids); });
    // Font, follow-mode and edit-mode changes from either view are recorded straight away.
    content.onFontSizeChanged = guarded ([] (TunewrightAudioProcessorEditor& e, float) { e.syncPresentationToProcessor(); });
    content.onFollowModeChanged = guarded ([] (TunewrightAudioProcessorEditor& e, bool) { e.syncPresentationToProcessor(); });
    content.onEditModeChanged = guarded ([] (TunewrightAudioProcessorEditor& e, bool) { e.syncPresentationToProcessor(); });
    content.onShowPlayer = guarded ([] (TunewrightAudioProcessorEditor& e)
                                    {
                                        e.showPlayerView();
                                        e.syncPresentationToProcessor();
                                    });
    // Passes the stored presentation and current palette, so a newly made view in the other place
    // starts from them.
    content.onToggleDock = guarded ([] (TunewrightAudioProcessorEditor& e) { e.lyricsViews.toggleDock (e.processor.getPresentation(), e.palette); });
    // The processor outlives every lyrics view the editor makes.
    content.onUndoOrRedo = [&p = processor] (bool undo) { undo ? p.undoLastEdit() : p.redoLastEdit(); };
    // Undo counts as possible when either the document or the mix history can undo; redo works the
    // same way.
    content.canUndoOrRedo = [&p = processor] (bool undo) {
        return undo ? p.getDocument().canUndo() || p.getMixHistory().canUndo()
                    : p.getDocument().canRedo() || p.getMixHistory().canRedo();
    };
}

void TunewrightAudioProcessorEditor::onRealignLines (const juce::StringArray& lineIds)
{
    // The banner appears before the job starts, since its result comes back later through the
    // callback.
    showStatusBanner ("Re-aligning lyrics in background...", false);
    SafeEditor safe (this);
    processor.startSelectiveAlignment (lineIds, [safe] (bool ok, const juce::String& message, uint64_t, uint64_t,
                                                        const std::vector<LyricLine>&)
    {
        if (safe == nullptr)
            return;
        auto& e = *safe;
        // On success an optional message is shown, then the review dialog opens; the failure path
        // below runs only when ok is false.
        if (ok)
        {
            if (message.isNotEmpty())
                e.showStatusBanner (message, false);
            e.openAlignmentReviewDialog();
            return;
        }
        // The timer would show the same failure again; this one is told here.
        if (message.isNotEmpty() && message == e.processor.getResolvedSourceMessage())
            e.lastFailureSerialShown = e.processor.getLyricFailureCount();
        if (message.isNotEmpty())
            e.showStatusBanner (message, true);
    });
}

void TunewrightAudioProcessorEditor::openOrFocusLyricWindow (bool editMode)
{
    // The host decides docked or window; edit mode is what the caller asked for.
    lyricsViews.open (editMode, processor.getPresentation(), palette);
}

void TunewrightAudioProcessorEditor::onAutoLyricsToggled (bool on)
{
    // The setting is stored either way; switching off also cancels any running analysis.
    processor.setAutoLyricsEnabled (on);
    if (! on)
    {
        processor.cancelAnalysis();
        return;
    }

    // Supplied lyrics only need the alignment model; without lines (or without
    // that model) it takes the Whisper model, which may have to be fetched first.
    const bool alignOnly = ! processor.getDocument().getState().lines.empty() && isAlignmentModelInstalled();
    if (! alignOnly && ! isWhisperModelInstalled())
    {
        promptToDownloadWhisperModel (true);
        return;
    }

    // Results other than the two cases show no banner.
    switch (processor.startRequestedAutoLyrics())
    {
        case TunewrightAudioProcessor::requestedAlignment: showStatusBanner ("Auto-syncing imported lyrics to audio...", false); break;
        case TunewrightAudioProcessor::requestedTranscription: showStatusBanner ("Analysing lyrics in background...", false); break;
        default: break;
    }
}

bool TunewrightAudioProcessorEditor::isWhisperModelInstalled()
{
    return processor.getAnalysisManager().findInstalledModel().existsAsFile();
}

bool TunewrightAudioProcessorEditor::isAlignmentModelInstalled()
{
    return processor.getAnalysisManager().findAlignmentModel().existsAsFile();
}

void TunewrightAudioProcessorEditor::updateAnalysisViews (const TransportSnapshot& snapshot, bool hasSong,
                                                          const AnalysisProgress& progress, bool modelAvailable)
{
    const auto& state = processor.getDocument().getState();
    // The speed asked for, not the smoothed one: while paused the engine does
    // not move towards a new speed, and the panel would flip back to the old
    // one while the ring's "% SPEED" read-out showed another (a recovered or
    // opened session at 50 % read "100% SPEED" until Play).
    const double requestedSpeed = processor.getEngine().getSpeed();
    auto shown = snapshot;
    shown.speed = requestedSpeed;
    visualiser.setSnapshot (shown, hasSong, &processor.getDocument(), progress.state, progress.fraction, modelAvailable);
    rightPanels.setSpeed (requestedSpeed);
    rightPanels.setAnalysisProgress (progress, modelAvailable);
    // Stored samples become whole milliseconds using the snapshot's rate, clamped at 1 Hz. For
    // example, 480 samples at 48000 Hz reads 10 ms.
    const double rate = std::max (snapshot.sampleRate, 1.0);
    rightPanels.setLyricOffsetMs ((int) std::llround ((double) state.globalLyricOffsetSamples / rate * 1000.0));
}

void TunewrightAudioProcessorEditor::applyReducedMotionToChildren()
{
    visualiser.setReducedMotion (reducedMotion);
}

bool TunewrightAudioProcessorEditor::closeLyricsViewsForEscape()
{
    return lyricsViews.closeForEscape();
}

void TunewrightAudioProcessorEditor::syncPresentationToProcessor()
{
    // The view recorded follows this precedence: lyrics when any lyrics view shows, else stems
    // when the timeline shows stems, else player.
    const auto lyrics = lyricsViews.describe (processor.getPresentation());
    const auto view = lyrics.showing                  ? SelectedView::lyrics
                      : timeline.isShowingStemsView() ? SelectedView::stems
                                                      : SelectedView::player;
    processor.setPresentationState (view, lyrics.fontSize, lyrics.followMode, timeline.getZoom(), lyrics.windowBounds);
}

void TunewrightAudioProcessorEditor::applySettingsAndPresentationFromProcessor()
{
    // Read from user settings, not the stored presentation.
    reducedMotion = processor.getUserSettings().reducedMotion;
    applyReducedMotionToChildren();
    const auto& stored = processor.getPresentation();
    palette.hue = stored.accentHue;
    palette.brightness = stored.brightness;
    rightPanels.setAutoLyricsEnabled (processor.isAutoLyricsEnabled());
    timeline.setZoom (stored.timelineZoom);
    // The stems flag is set before the lyrics branch, so a stored lyrics view leaves the timeline
    // on its normal view.
    timeline.setShowStemsView (stored.selectedView == SelectedView::stems);
    applyTheme();

    // Opening goes through the host, which reports the change and so writes the presentation back
    // at once.
    if (stored.selectedView == SelectedView::lyrics)
    {
        openOrFocusLyricWindow (false);
        return;
    }
    showPlayerView();
    // Does nothing while no window exists; openWindow applies the stored values when it makes one.
    lyricsViews.applyStored (stored);
}

void TunewrightAudioProcessorEditor::applyTheme()
{
    lookAndFeel.setTheme (palette);
    titleLabel.setColour (juce::Label::textColourId, palette.textSecondary);
    songLabel.setColour (juce::Label::textColourId, juce::Colours::white);

    const auto accent = palette.primaryAccent();
    colourTextButton (clearButton, palette.accentCoral);
    colourTextButton (importStemsButton, palette.accentMagenta);
    colourTextButton (loadSongButton, palette.accentCyan);
    colourTextButton (menuButton, accent);
    colourTextButton (practiceModeButton, palette.accentCyan);
    // The practice button is set on at every theme change, whatever view shows.
    practiceModeButton.setToggleState (true, juce::dontSendNotification);
    colourTextButton (lyricsModeButton, accent);
    colourTextButton (settingsModeButton, accent);
    colourTextButton (loopsButton, accent);

    visualiser.setTheme (palette);
    rightPanels.setTheme (palette);
    transportBar.setTheme (palette);
    timeline.setTheme (palette);
    lyricsViews.setTheme (palette);
    loadingStrip.setTheme (palette);
    exportStrip.setTheme (palette);

    statusBanner.setTheme (palette);
    // The palette now differs from backgroundCachePalette, so the next paint rebuilds the cached
    // background.
    repaint();
}

void TunewrightAudioProcessorEditor::showStatusBanner (const juce::String& text, bool isError)
{
    statusBanner.show (text, isError, palette);
}

void TunewrightAudioProcessorEditor::resized()
{
    const auto bounds = getLocalBounds();
    const int x = bounds.getX(), y = bounds.getY(), W = bounds.getWidth(), H = bounds.getHeight();

    // There is a 10-pixel margin left and right and 8 pixels top and bottom. The header is at most
    // 46 pixels high.
    const int left = x + 10, top = y + 8;
    const int cw = atLeastZero (W - 20), ch = atLeastZero (H - 16);
    const int hh = std::min (ch, 46);

    const int titleWidth = std::min (cw, 160);
    titleLabel.setBounds (left, top, titleWidth, hh);

    const int contentRight = left + cw;
    const int menuWidth = std::min (34, cw);
    menuButton.setBounds (contentRight - menuWidth, top + 7, menuWidth, atLeastZero (hh - 14));

    // Right to left with 6-pixel gaps, each shrinking to what is left.
    int cursor = menuButton.getX();
    auto placeLeftwards = [&] (juce::Button& b, int width)
    {
        const int gap = std::min (6, atLeastZero (cursor - left));
        cursor -= gap;
        const int w = std::min (width, atLeastZero (cursor - left));
        cursor -= w;
        b.setBounds (cursor, top + 6, w, atLeastZero (hh - 12));
    };
    // At 1280 wide, cw is 1260 and the menu sits at x 1236. Load Song then takes x 1132 to 1230,
    // Import Stems 1020 to 1126, and Clear 950 to 1014.
    placeLeftwards (loadSongButton, 98);
    placeLeftwards (importStemsButton, 106);
    placeLeftwards (clearButton, 64);

    logoArea = { (W - 126) / 2, y + 10, 126, 42 };

    const int songLeft = std::max (logoArea.getX() + 134, left + titleWidth);
    const int songRight = clearButton.getX() - 10;
    songLabel.setBounds (songLeft, top, atLeastZero (songRight - songLeft), hh);

    // Body: below the header and an 8-pixel gap.
    const int bodyTop = std::min (top + hh + 8, top + ch);
    const int bodyHeight = atLeastZero (top + ch - bodyTop);
    // The timeline is 21 % of the height, kept within 140 to 210 and never more than the body. At
    // 960 high, 0.21 * 960 gives 201.
    const int timelineHeight = std::min ({ bodyHeight, std::max (140, (int) (0.21 * H)), 210 });
    timeline.setBounds (left, bodyTop + bodyHeight - timelineHeight, cw, timelineHeight);

    const int upperTop = bodyTop;
    const int upperHeight = atLeastZero (bodyHeight - timelineHeight - 8);

    const int stripX = x + 14;
    const int stripButtonWidth = atLeastZero (std::min (cw, 46) - 8);
    int buttonY = upperTop + 4;
    // The three mode buttons stand 44 pixels apart down the strip; each is at most 30 high and
    // shrinks to the space left. The loops button follows the third.
    for (auto* b : { &practiceModeButton, &lyricsModeButton, &settingsModeButton })
    {
        b->setBounds (stripX, buttonY, stripButtonWidth, std::min (30, atLeastZero (upperTop + upperHeight - buttonY)));
        buttonY += 44;
    }
    loopsButton.setBounds (stripX, buttonY, stripButtonWidth, std::min (30, atLeastZero (upperTop + upperHeight - buttonY)));

    const int stripRight = left + std::min (cw, 46);
    const int spaceRightOfStrip = atLeastZero (contentRight - stripRight);
    // The panels take 23 % of the width, between 230 and 300, and at most the space right of the
    // strip. At 1280 wide that is 294.
    const int panelsWidth = std::min ({ std::max ((int) (0.23 * W), 230), spaceRightOfStrip, 300 });
    rightPanelsArea = { contentRight - panelsWidth, upperTop, panelsWidth, upperHeight };
    rightPanels.setBounds (rightPanelsArea);

    const int middleX = std::min (left + 54, contentRight);
    const int middleWidth = atLeastZero (rightPanelsArea.getX() - 8 - middleX);
    const int transportHeight = std::min (upperHeight, 48);
    transportBar.setBounds (middleX, upperTop + upperHeight - transportHeight, middleWidth, transportHeight);
    const int visualHeight = atLeastZero (upperHeight - transportHeight - 8);
    middleArea = { middleX, upperTop, middleWidth, visualHeight };
    visualiser.setBounds (middleArea);
    // The docked lyrics view gets the same area as the visualiser; only one of the two is visible.
    lyricsViews.setDockedBounds (middleArea);

    // Below 241 pixels of middle width the banner is a fixed 160 wide; otherwise it is inset 40 on
    // each side. At 904 wide it is 824.
    const int bannerWidth = middleArea.getWidth() < 241 ? 160 : middleArea.getWidth() - 80;
    statusBanner.setBounds (middleArea.getX() + 40, middleArea.getY() + 10, bannerWidth, 26);
    loadingStrip.setBounds (middleArea.getX() + 40, middleArea.getY() + 42, bannerWidth, 34);
    exportStrip.setBounds (middleArea.getX() + 40, middleArea.getY() + 82, bannerWidth, 34);
}

void TunewrightAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    if (bounds.isEmpty())
        return;

    // The textured background is scaled from an image, the costliest thing in
    // a repaint; it only changes with the size and the theme, so it is drawn
    // once into a cache and copied afterwards.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The cache is sized in physical pixels; for example, 1280 logical pixels at scale 2 give
    // 2560.
    const int w = juce::roundToInt ((float) bounds.getWidth() * scale);
    const int h = juce::roundToInt ((float) bounds.getHeight() * scale);
    if (! backgroundCache.isValid() || backgroundCache.getWidth() != w || backgroundCache.getHeight() != h
        || backgroundCachePalette != palette)
    {
        // Kept at least 1 x 1 so a zero rounded size still makes a valid image.
        backgroundCache = juce::Image (juce::Image::RGB, std::max (1, w), std::max (1, h), false);
        juce::Graphics cg (backgroundCache);
        // The scale lets paintBackground draw in logical coordinates into the physical-size image.
        cg.addTransform (juce::AffineTransform::scale (scale));
        paintBackground (cg);
        backgroundCachePalette = palette;
    }
    // Drawn into the logical bounds, so the physical-size image maps back one to one.
    g.drawImage (backgroundCache, bounds.toFloat());
}

void TunewrightAudioProcessorEditor::paintBackground (juce::Graphics& g) const
{
    const auto bounds = getLocalBounds();
    g.fillAll (palette.background);
    ThemeAssets::drawWorkAreaBackground (g, bounds.toFloat(), 0.0f, palette, 0.65f, 0.44f);
    // A dark band over the top 54 pixels, with the divider line drawn at that same height below.
    g.setColour (juce::Colour (0x8804060d));
    g.fillRect (0, 0, bounds.getWidth(), 54);

    const auto logo = ThemeAssets::getBrandLogoImage();
    if (logo.isValid())
        g.drawImage (logo, logoArea.toFloat(), juce::RectanglePlacement::centred);

    g.setColour (palette.primaryAccent().withAlpha (0.65f));
    g.drawRoundedRectangle (bounds.toFloat().reduced (1.5f), 12.0f, 1.2f);

    g.setColour (palette.outline.withAlpha (0.65f));
    g.drawHorizontalLine (54, 10.0f, (float) bounds.getWidth() - 10.0f);
}

void TunewrightAudioProcessorEditor::installDefaultDialogs()
{
    SafeEditor safe (this);
    // With the editor gone nothing is shown and done is never called.
    dialogs.showMessageBox = [safe] (const juce::MessageBoxOptions& options, std::function<void (int)> done)
    {
        if (safe == nullptr)
            return;
        // Not scoped to one member: two questions can be open at once (the
        // recovery offer and the model offer on the first tick), and a new box
        // must not dismiss the one before it. Every answer checks the editor.
        juce::AlertWindow::showAsync (options, [done] (int result)
                                      {
                                          if (done)
                                              done (result);
                                      });
    };
    dialogs.launchChooser = [safe] (const ChooserRequest& request,
                                    std::function<void (const juce::Array<juce::File>&)> done)
    {
        // The chooser is parented to the editor, which also holds it in activeChooser.
        auto* editor = safe.getComponent();
        if (editor == nullptr)
            return;
        // Opening a chooser replaces (and destroys) the one before it.
        auto chooser = std::make_unique<juce::FileChooser> (request.title, request.initialLocation, request.patterns,
                                                            true, false, editor);
        // The reference is taken before ownership moves into the editor, so the launch uses the
        // chooser it now owns.
        auto& launched = *chooser;
        editor->activeChooser = std::move (chooser);
        launched.launchAsync (request.flags, [done] (const juce::FileChooser& fc)
                                          {
                                              if (done)
                                                  done (fc.getResults());
                                          });
    };
}

void TunewrightAudioProcessorEditor::runChooser (const ChooserRequest& request,
                                                 std::function<void (const juce::Array<juce::File>&)> done)
{
    SafeEditor safe (this);
    // With no launcher set nothing opens and done is never called.
    if (dialogs.launchChooser)
        dialogs.launchChooser (request, [safe, done] (const juce::Array<juce::File>& files)
                               {
                                   // Files chosen after the editor has closed are dropped.
                                   if (safe != nullptr && done)
                                       done (files);
                               });
}

} // namespace cvt::tunewright
