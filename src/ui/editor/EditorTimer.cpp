// The editor's 30 Hz refresh: copies the engine snapshot, the document and the
// analysis progress into the children, asks for automatic analysis, turns
// lyric-analysis failures into banners and counts the banner down.
#include "ui/editor/PluginEditor.h"

namespace cvt::tunewright
{

void TunewrightAudioProcessorEditor::timerCallback()
{
    if (! recoveryOfferChecked && isShowing())
    {
        recoveryOfferChecked = true;
        offerStartupRecoveryIfNeeded();
    }

    if (auto& preloader = processor.getMediaPreloader(); preloader.isReading())
        loadingStrip.show (preloader.getCurrentFileName(), preloader.getProgress());
    else if (loadingStrip.isVisible())
        loadingStrip.setVisible (false);
    updateExportStrip();

    auto& engine = processor.getEngine();
    const auto song = engine.getSong();
    const bool hasSong = song != nullptr && song->numSamples > 0;
    const auto snapshot = engine.getSnapshot();
    auto& analysis = processor.getAnalysisManager();
    const auto progress = analysis.getProgress();
    // Cheap on every tick: the model manager re-hashes a model file only when
    // the file itself changed.
    const bool whisperInstalled = analysis.findInstalledModel().existsAsFile();
    const bool modelAvailable = whisperInstalled || analysis.findAlignmentModel().existsAsFile();

    if (hasSong)
    {
        const bool autoLyrics = processor.isAutoLyricsEnabled();
        if (autoLyrics && processor.maybeStartAutoAlign())
            showStatusBanner ("Syncing lyrics to the vocal...", false);

        if (autoLyrics && processor.getDocument().getState().lines.empty()
            && processor.getLyricAnalysisRecord().status == LyricAnalysisStatus::none)
        {
            if (progress.state != AnalysisState::Idle || ! whisperInstalled)
            {
                if (isShowing() && ! downloadPromptOpen && processor.needsWhisperModelPrompt())
                {
                    // The automatic offer is made once; the menu keeps it at hand.
                    processor.setAutoLyricsPromptDeclined (true);
                    promptToDownloadWhisperModel (false);
                }
            }
            else if (processor.startAutoLyricsIfReady())
            {
                showStatusBanner ("Analysing lyrics in background...", false);
            }
        }
    }
    songLabel.setText (hasSong ? song->fileName : juce::String ("No song loaded"), juce::dontSendNotification);
    clearButton.setEnabled (processor.hasLoadedSessionContent());

    updateAnalysisViews (snapshot, hasSong, progress, modelAvailable);
    transportBar.setSnapshot (snapshot, hasSong);
    if (const auto preset = processor.getKeyboardPreset(); preset != tooltipPreset)
    {
        tooltipPreset = preset;
        applyShortcutTooltips (preset);
    }
    rightPanels.setTranspose (engine.getTransposeSemitones(), engine.getTransposeCents());
    {
        // The key is weighed again only when the chords or the transpose change.
        const auto semitones = engine.getTransposeSemitones();
        const auto revision = processor.getDocument().getRevision();
        if (semitones != chordSpelling.semitones || revision != chordSpelling.documentRevision)
        {
            chordSpelling = { semitones, revision,
                              spellingForTransposedKey (processor.getDocument().getState().chords, semitones) };
            visualiser.setChordTranspose (semitones, chordSpelling.spelling);
            timeline.setChordTranspose (semitones, chordSpelling.spelling);
        }
    }

    const auto& documentState = processor.getDocument().getState();
    timeline.setSong (song);
    timeline.setDocument (&documentState);
    timeline.setStemSet (engine.getStemSet());
    timeline.setSnapshot (snapshot);
    timeline.setOutputGain (engine.getOutputGainLinear());
    {
        const auto source = processor.getResolvedLyricAnalysisSource();
        timeline.setLyricAnalysisSource (source.stemSlot, source.label, source.isUsable());
    }

    lyricsViews.setLyricsSource (processor.getLyricsSource());
    lyricsViews.refreshShowing();

    if (snapshot.offlineBypass)
        showStatusBanner ("Host offline bounce is not supported in v1; outputting silence.", false);

    // A failure is shown once per count; the count is only taken over while
    // the status says "failed", so a later failure still gets its banner.
    const auto failures = processor.getLyricFailureCount();
    if (failures != lastFailureSerialShown && processor.getLyricAnalysisRecord().status == LyricAnalysisStatus::failed
        && processor.getResolvedSourceMessage().isNotEmpty())
    {
        lastFailureSerialShown = failures;
        showStatusBanner (processor.getResolvedSourceMessage(), true);
    }

    statusBanner.tick();
}

} // namespace cvt::tunewright
