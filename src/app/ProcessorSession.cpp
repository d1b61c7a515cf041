// The session as a whole: turning the live state into a snapshot and back,
// emptying the workspace, asking before unsaved edits are replaced, and the
// presentation values that travel with the session. Saving, opening and
// rolling back the session's file are SessionFileOperations' forwards here.
#include "app/PluginProcessor.h"

#include "audio/AudioFileLoader.h"
#include "persistence/SessionSchemaVersion.h"

namespace cvt::tunewright
{
namespace
{
// The view values the editor reports; true when any of them changed.
bool replacePresentation (PresentationState& p, SelectedView view, const juce::String& unknownViewText,
                          float lyricFontSize, bool followMode, double timelineZoom,
                          const juce::String& lyricWindowBounds)
{
    // Floats are compared exactly, so any difference, however small, counts as a change. When all
    // six values match, nothing is written and false is returned.
    if (p.selectedView == view && p.unknownViewText == unknownViewText
        && juce::exactlyEqual (p.lyricFontSize, lyricFontSize) && p.followMode == followMode
        && juce::exactlyEqual (p.timelineZoom, timelineZoom) && p.lyricWindowBounds == lyricWindowBounds)
        return false;
    p.selectedView = view;
    p.unknownViewText = unknownViewText;
    p.lyricFontSize = lyricFontSize;
    p.followMode = followMode;
    p.timelineZoom = timelineZoom;
    p.lyricWindowBounds = lyricWindowBounds;
    return true;
}

juce::String nowIso8601()
{
    return juce::Time::getCurrentTime().toISO8601 (true);
}

juce::String fileNameOfPath (const juce::String& path)
{
    // Both separators are handled: "C:\a\b.wav" gives "b.wav", and "/x/y.flac" gives "y.flac".
    return path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
}

juce::String fileNameWithoutExtensionOfPath (const juce::String& path)
{
    const auto name = fileNameOfPath (path);
    // Only the last dot is cut: "take.final.wav" gives "take.final". A name with no dot is
    // returned whole.
    return name.containsChar ('.') ? name.upToLastOccurrenceOf (".", false, false) : name;
}

AudioLoadResult loadAudioAt (MediaPreloader& preloader, const juce::String& path)
{
    const auto file = fileFromStoredPath (path);
    // A stored path that resolves to no file yields a failed result with a message, instead of
    // asking the preloader for an empty file.
    if (file == juce::File())
    {
        AudioLoadResult missing;
        missing.error = "Audio file not found: " + path;
        return missing;
    }
    return preloader.takeOrLoad (file);
}

// The recording the session names: every identity value it recorded must match.
bool isSameRecording (const SessionSnapshotData& snapshot, const AudioFileData& record)
{
    // Each check applies only when the snapshot recorded that value, so an empty hash, a sample
    // count below 1 or a rate of zero or less is skipped. Rates match within 1 Hz: 44100 and
    // 44100.5 match, 44100 and 48000 do not.
    if (snapshot.contentHash.isNotEmpty() && snapshot.contentHash != record.contentHash)
        return false;
    if (snapshot.numSamples >= 1 && snapshot.numSamples != record.numSamples)
        return false;
    if (snapshot.sampleRate > 0.0 && std::abs (snapshot.sampleRate - record.sampleRate) > 1.0)
        return false;
    return true;
}
} // namespace

//==============================================================================
SessionSnapshotData TunewrightAudioProcessor::buildSessionSnapshot()
{
    // Each call builds a fresh snapshot, but the session id and creation time are made once and
    // then kept in the processor. Every later snapshot of the session therefore repeats them.
    SessionSnapshotData s;

    // Header
    if (sessionUuid.isEmpty())
        sessionUuid = juce::Uuid().toDashedString();
    if (createdIso8601.isEmpty())
        createdIso8601 = nowIso8601();
    s.schemaVersion = currentSessionSchemaVersion;
    s.sessionUuid = sessionUuid;
    s.createdIso8601 = createdIso8601;
    // The modified time is taken on every snapshot, unlike the creation time.
    s.modifiedIso8601 = nowIso8601();
    s.appVersion = persistence::thisTunewrightVersion();
    // This value is what shouldOfferStartupRecovery later compares against the time of state
    // restored from the host store.
    s.savedAtEpochMs = advanceMonotonicSnapshotMs();
    s.lastSavedSessionPath = sessionFiles.getCurrentFile().getFullPathName();
    // The unsaved-edits flag travels in the snapshot, so a recovered autosave can report whether
    // it held edits nobody saved.
    s.hasUnsavedUserEdits = autosave.hasUnsavedUserEdits();

    // Identity of the song: the loaded one, else what a pending relink expects.
    if (const auto song = engine.getSong())
    {
        s.contentHash = song->contentHash;
        s.originalFileName = song->fileName;
        s.sampleRate = song->sampleRate;
        s.channels = song->numChannels;
        s.numSamples = song->numSamples;
    }
    else if (pendingRelink.active)
    {
        s.contentHash = pendingRelink.contentHash;
        s.originalFileName = pendingRelink.originalFileName;
        if (pendingRelink.sampleRate > 0.0)
            s.sampleRate = pendingRelink.sampleRate;
        if (pendingRelink.numChannels > 0)
            s.channels = pendingRelink.numChannels;
        s.numSamples = pendingRelink.numSamples;
    }
    // The file name falls back to the last part of the song path when neither source supplied one.
    if (s.originalFileName.isEmpty() && songPath.isNotEmpty())
        s.originalFileName = fileNameOfPath (songPath);
    s.songPath = songPath;

    // Stems
    const auto stems = engine.getStemSet();
    // Each stem starts from the stored record, so fields the engine does not hold keep their saved
    // values. When a slot has no live audio, its hash, rate, length and valid flag also stay as
    // stored, so a missing stem's identity survives a save.
    for (size_t slot = 0; slot < sessionStemSlotCount; ++slot)
    {
        const auto& live = stems.stems[slot];
        auto stem = stemSnapshots[slot];
        stem.path = stemPaths[slot];
        stem.name = live.name.isNotEmpty() ? live.name : fileNameWithoutExtensionOfPath (stem.path);
        if (live.audio != nullptr)
        {
            stem.contentHash = live.audio->contentHash;
            stem.sourceSampleRate = live.audio->sampleRate;
            stem.numSamples = live.audio->numSamples;
            stem.valid = true;
        }
        stem.muted = live.muted;
        stem.solo = live.solo;
        stem.gain = live.gain;
        stem.sourceOffsetSamples = live.offsetSamples;
        s.stems[slot] = stem;
        // The per-slot arrays are filled with the same path, mute and solo as the stem record.
        s.stemPaths[slot] = stem.path;
        s.stemMuted[slot] = stem.muted;
        s.stemSoloed[slot] = stem.solo;
    }

    // Transport
    s.useStemMix = stems.mode == AudioSourceMode::stems;
    s.speed = engine.getSpeed();
    s.outputGain = engine.getOutputGainLinear();
    s.transposeSemitones = engine.getTransposeSemitones();
    s.transposeCents = engine.getTransposeCents();
    s.formantPreserved = engine.isFormantPreserved();
    // While a relink is pending the engine has no song, so the transport saved is the one the
    // session recorded, not the empty engine's.
    if (pendingRelink.active)
    {
        s.playheadSample = pendingRelink.playheadSample;
        s.loopStartSample = pendingRelink.loopStartSample;
        s.loopEndSample = pendingRelink.loopEndSample;
        s.loopEnabled = pendingRelink.loopEnabled;
    }
    else
    {
        const auto transport = engine.getSnapshot();
        s.playheadSample = transport.playheadSample;
        s.loopStartSample = transport.loopStartSample;
        s.loopEndSample = transport.loopEndSample;
        s.loopEnabled = transport.loopEnabled;
    }

    // Analysis bookkeeping
    s.modelId = lyricAnalysis.modelId;
    s.modelHash = lyricAnalysis.modelHash;
    s.modelVersion = lyricAnalysis.modelVersion;
    s.preprocessing = lyricAnalysis.preprocessing;
    s.textRevision = (int64_t) lyricAnalysis.textRevision;
    s.status = toText (lyricAnalysis.status);
    s.cacheKey = lyricAnalysis.cacheKey;
    s.lyricAnalysisStemSlot = lyricAnalysis.lyricAnalysisStemSlot;

    // Presentation
    s.autoLyricsEnabled = autoLyricsEnabled;
    // A view name this code does not recognise is written back as its original text, so it
    // survives the round trip unchanged.
    s.selectedView = presentation.selectedView == SelectedView::unknown ? presentation.unknownViewText
                                                                        : toText (presentation.selectedView);
    s.lyricFontSize = presentation.lyricFontSize;
    s.followMode = presentation.followMode;
    s.timelineZoom = presentation.timelineZoom;
    s.accentHue = presentation.accentHue;
    s.brightness = presentation.brightness;
    s.presentationMode = presentation.presentationMode;
    s.lyricWindowBounds = presentation.lyricWindowBounds;

    // Practice aids
    s.practice.namedLoops = namedLoops;
    s.practice.trainerPlan = loopTrainer.getPlan();
    s.practice.trainerEnabled = loopTrainer.isEnabled();
    s.practice.countIn = countIn;

    // Document (the candidate travels inside the state)
    s.document = document.getState();
    return s;
}

//==============================================================================
void TunewrightAudioProcessor::applySessionSnapshot (const SessionSnapshotData& snapshot, juce::String* error)
{
    // Changes made while applying are ignored by the autosave until endIgnoringChanges near the
    // end, so restoring does not count as an edit.
    JUCE_ASSERT_MESSAGE_THREAD
    autosave.beginIgnoringChanges();
    // A queued write of the session being replaced must not land on the disk
    // after this point, where it would overwrite what the file now stands for.
    autosave.cancelPendingWrites();
    autosave.markAllWritten();
    // Seeding with the snapshot's save time lets later snapshot times continue from the loaded
    // one.
    seedMonotonicSnapshotMs (snapshot.savedAtEpochMs);
    cancelAllAnalysis();
    ++songGeneration;
    relinkMessage.clear();
    pendingRelink = {};

    // Identity
    songPath = snapshot.songPath;
    sessionFiles.setCurrentFile (fileFromStoredPath (snapshot.lastSavedSessionPath));
    // A snapshot without an id or creation time gets a new one, so the session always has both
    // after applying.
    sessionUuid = snapshot.sessionUuid.isNotEmpty() ? snapshot.sessionUuid : juce::Uuid().toDashedString();
    createdIso8601 = snapshot.createdIso8601.isNotEmpty() ? snapshot.createdIso8601 : nowIso8601();

    // Lyric analysis record and bookkeeping
    lyricAnalysis.modelId = snapshot.modelId;
    lyricAnalysis.modelHash = snapshot.modelHash;
    lyricAnalysis.modelVersion = snapshot.modelVersion;
    // An empty preprocessing value becomes "16kHz-mono".
    lyricAnalysis.preprocessing = snapshot.preprocessing.isNotEmpty() ? snapshot.preprocessing : juce::String ("16kHz-mono");
    // A negative text revision is raised to 0 before the unsigned cast; for example, -5 becomes 0.
    lyricAnalysis.textRevision = (uint64_t) std::max<int64_t> (snapshot.textRevision, 0);
    lyricAnalysis.status = lyricAnalysisStatusFromText (snapshot.status);
    lyricAnalysis.cacheKey = snapshot.cacheKey;
    lyricAnalysis.lyricAnalysisStemSlot = snapshot.lyricAnalysisStemSlot;
    // Job bookkeeping from the previous session is started over along with the analysis record.
    lyricJobs.startOver();

    // Song
    AudioFileDataPtr song;
    if (songPath.isEmpty())
    {
        engine.setSong (nullptr, PracticeEngine::StemPolicy::clearStems);
    }
    else
    {
        auto loaded = loadAudioAt (mediaPreloader, songPath);
        // The song is used only when it loads and isSameRecording accepts it. Otherwise the engine
        // has no song and the saved transport and identity wait in pendingRelink.
        if (loaded.ok && isSameRecording (snapshot, *loaded.data))
        {
            song = loaded.data;
            engine.setSong (song, PracticeEngine::StemPolicy::clearStems);
        }
        else
        {
            engine.setSong (nullptr, PracticeEngine::StemPolicy::clearStems);
            const auto fileName = fileNameOfPath (songPath);
            pendingRelink.active = true;
            pendingRelink.playheadSample = snapshot.playheadSample;
            pendingRelink.loopStartSample = snapshot.loopStartSample;
            pendingRelink.loopEndSample = snapshot.loopEndSample;
            pendingRelink.loopEnabled = snapshot.loopEnabled;
            pendingRelink.contentHash = snapshot.contentHash;
            pendingRelink.numSamples = snapshot.numSamples;
            // A snapshot without its own rate takes the document's source rate for the relink.
            pendingRelink.sampleRate = snapshot.sampleRate > 0.0 ? snapshot.sampleRate : snapshot.document.sourceSampleRate;
            pendingRelink.numChannels = snapshot.channels;
            pendingRelink.originalFileName = snapshot.originalFileName.isNotEmpty() ? snapshot.originalFileName : fileName;
            // A file that loaded but differs gets the changed-media message. A file that failed to
            // load gets the missing-file message.
            relinkMessage = loaded.ok ? "Source media changed at saved path (" + fileName
                                            + "). Relink the original recording or load as a new song."
                                      : "Missing audio file (" + fileName + "). Lyrics & chords restored; load audio to relink.";
        }
    }

    // Stems
    for (size_t slot = 0; slot < sessionStemSlotCount; ++slot)
    {
        const auto& stem = snapshot.stems[slot];
        const int index = (int) slot;
        // The stem record's path is preferred; the per-slot array is used only when that path is
        // empty.
        stemPaths[slot] = stem.path.isNotEmpty() ? stem.path : snapshot.stemPaths[slot];
        stemSnapshots[slot] = stem;
        engine.setStemName (index, stem.name.isNotEmpty() ? stem.name : fileNameWithoutExtensionOfPath (stemPaths[slot]));

        AudioFileDataPtr audio;
        if (stemPaths[slot].isNotEmpty())
        {
            auto loaded = loadAudioAt (mediaPreloader, stemPaths[slot]);
            // Stem audio is used when no hash was recorded or the hash matches. Otherwise the slot
            // keeps its name and mix settings but gets no audio.
            if (loaded.ok && (stem.contentHash.isEmpty() || stem.contentHash == loaded.data->contentHash))
                audio = loaded.data;
        }
        engine.setStemAudio (index, audio);
        // A stem is muted or soloed if either the stem record or the per-slot array says so.
        engine.setStemMuted (index, stem.muted || snapshot.stemMuted[slot]);
        engine.setStemSolo (index, stem.solo || snapshot.stemSoloed[slot]);
        engine.setStemGain (index, stem.gain);
        engine.setStemOffsetSamples (index, stem.sourceOffsetSamples);
    }

    // Transport
    engine.setSourceMode (snapshot.useStemMix ? AudioSourceMode::stems : AudioSourceMode::original);
    engine.setSpeed (snapshot.speed);
    engine.setOutputGainLinear (snapshot.outputGain);
    engine.setTranspose (snapshot.transposeSemitones, snapshot.transposeCents);
    engine.setFormantPreserved (snapshot.formantPreserved);
    // Loop and playhead are restored only with a song. The loop is set only when its start lies
    // before its end, and a playhead of 0 or less leaves the engine at its current position.
    if (song != nullptr)
    {
        if (snapshot.loopStartSample < snapshot.loopEndSample)
        {
            engine.setLoopA (snapshot.loopStartSample);
            engine.setLoopB (snapshot.loopEndSample);
            engine.setLoopEnabled (snapshot.loopEnabled);
        }
        if (snapshot.playheadSample > 0)
            engine.seekToSample (snapshot.playheadSample);
    }
    // Playback is paused after every restore, whatever state it was in.
    engine.pause();

    // Presentation
    autoLyricsEnabled = snapshot.autoLyricsEnabled;
    presentation.selectedView = selectedViewFromText (snapshot.selectedView);
    presentation.unknownViewText = presentation.selectedView == SelectedView::unknown ? snapshot.selectedView
                                                                                      : juce::String();
    // A font size of 6 or less becomes 18, and a zoom of 0 or less becomes 1.
    presentation.lyricFontSize = snapshot.lyricFontSize > 6.0f ? snapshot.lyricFontSize : 18.0f;
    presentation.followMode = snapshot.followMode;
    presentation.timelineZoom = snapshot.timelineZoom > 0.0 ? snapshot.timelineZoom : 1.0;
    presentation.accentHue = snapshot.accentHue;
    presentation.brightness = snapshot.brightness;
    presentation.presentationMode = snapshot.presentationMode;
    presentation.lyricWindowBounds = snapshot.lyricWindowBounds;

    // Practice aids are replaced without marking dirty, as everything else here.
    applyPracticeAids (snapshot.practice);

    // Document: the saved state is the start of the history, not an edit.
    document.restoreState (snapshot.document);
    lyricsSource.clear(); // a session keeps the lines, not where they came from
    // The mix history is cleared, so undo cannot step back into the previous session's mix edits.
    startMixHistoryOver();
    // The document lives on the song's time axis. Sessions always store both at
    // one rate; only a state without a recorded rate (the older host form) can
    // differ, and then the positions follow the song.
    if (song != nullptr && std::abs (document.getState().sourceSampleRate - song->sampleRate) > 1.0)
        document.adoptSourceSampleRate (song->sampleRate);

    // Ignoring ends before everything is marked written, so the restored state is not left queued
    // as a change. The unsaved-edits flag is then taken from the snapshot.
    autosave.endIgnoringChanges();
    autosave.markAllWritten();
    autosave.setUnsavedUserEdits (snapshot.hasUnsavedUserEdits);
    if (error != nullptr)
        *error = relinkMessage;
}

//==============================================================================
bool TunewrightAudioProcessor::saveSessionFile (const juce::File& file, float accentHue, float brightness,
                                                juce::String& error)
{
    JUCE_ASSERT_MESSAGE_THREAD
    presentation.accentHue = accentHue;
    presentation.brightness = brightness;
    return sessionFiles.save (file, error);
}

bool TunewrightAudioProcessor::saveToLastSessionFile (float accentHue, float brightness, juce::String& error)
{
    // Without a file the collaborator says so; the appearance then stays as it was.
    const auto file = sessionFiles.getCurrentFile();
    // With no current file, saveToCurrentFile is called, reports the problem, and the appearance
    // passed here is not applied.
    return file == juce::File() ? sessionFiles.saveToCurrentFile (error)
                                : saveSessionFile (file, accentHue, brightness, error);
}

juce::Array<juce::File> TunewrightAudioProcessor::audioFilesNamedBy (const juce::File& sessionFile)
{
    return SessionFileOperations::audioFilesNamedBy (sessionFile);
}

bool TunewrightAudioProcessor::writeRecoverySnapshot (juce::String& error, const char* fallbackMessage)
{
    juce::String flushError;
    if (autosave.writeRecoveryNow (flushError))
        return true;
    // The fallback message is used only when writeRecoveryNow fails without giving its own text.
    error = flushError.isNotEmpty() ? flushError : juce::String (fallbackMessage);
    return false;
}

bool TunewrightAudioProcessor::canReadSessionFile (const juce::File& file, juce::String& error)
{
    return SessionFileOperations::canRead (file, error);
}

bool TunewrightAudioProcessor::loadSessionFile (const juce::File& file, float& outAccentHue, float& outBrightness,
                                                juce::String& error, bool preserveRecovery)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto session = SessionFileOperations::read (file, error);
    if (! session.has_value())
        return false;

    // Edits nobody was asked about stay in the recovery copy written here;
    // deleting it after the load would lose them.
    bool keepRecoveryCopy = false;
    // A recovery copy is written only when asked for and when there is session content. It is kept
    // only if it holds unsaved edits, and a failed write stops the load before anything is
    // replaced.
    if (preserveRecovery && hasLoadedSessionContent())
    {
        keepRecoveryCopy = autosave.hasUnsavedUserEdits();
        if (! writeRecoverySnapshot (error, "Could not preserve recovery snapshot before loading session."))
            return false;
    }

    // The appearance outputs are set before opening, from the session that was read.
    outAccentHue = session->snapshot.accentHue;
    outBrightness = session->snapshot.brightness;
    // The open's message lands in error even on success, and true is returned once the file was
    // read.
    error = sessionFiles.open (std::move (*session), file, keepRecoveryCopy);
    return true;
}

//==============================================================================
TunewrightAudioProcessor::CleanRollbackOutcome TunewrightAudioProcessor::discardUserEditsForCleanRollback (juce::String& error)
{
    // Analysis is cancelled before rolling back. The workspace is emptied only when the rollback
    // outcome asks for it.
    cancelAllAnalysis();
    const auto outcome = sessionFiles.rollBack (error);
    if (outcome == CleanRollbackOutcome::resetToEmpty)
        resetToEmptyWorkspace();
    return outcome;
}

void TunewrightAudioProcessor::resetToEmptyWorkspace()
{
    resetWorkspace (false);
}

void TunewrightAudioProcessor::resetWorkspace (bool keepAutosaveFile)
{
    JUCE_ASSERT_MESSAGE_THREAD
    // keepAutosaveFile: a recovery copy of the session being cleared was just
    // written and must survive; the empty workspace is clean either way.
    auto settleAutosave = [this, keepAutosaveFile]
    {
        if (keepAutosaveFile)
            autosave.markAllWritten();
        else
        {
            discardAutosave();
        }
    };

    // Analysis is cancelled and the song generation advanced before any state is cleared.
    cancelAllAnalysis();
    settleAutosave();
    autosave.setUnsavedUserEdits (false);
    // Changes made during the reset are ignored until endIgnoringChanges below.
    autosave.beginIgnoringChanges();
    ++songGeneration;
    newSessionIdentity();
    resetLyricBookkeeping();

    songPath.clear();
    sessionFiles.forget();
    relinkMessage.clear();
    pendingRelink = {};
    for (auto& path : stemPaths)
        path.clear();
    stemSnapshots.fill (StemSnapshot {});
    forgetNamedLoops();

    // Every engine stem slot goes back to the defaults: no name or audio, unmuted, not soloed,
    // gain 1 and offset 0.
    for (int slot = 0; slot < stemSlotCount; ++slot)
    {
        engine.setStemName (slot, {});
        engine.setStemAudio (slot, nullptr);
        engine.setStemMuted (slot, false);
        engine.setStemSolo (slot, false);
        engine.setStemGain (slot, 1.0f);
        engine.setStemOffsetSamples (slot, 0);
    }
    engine.setSourceMode (AudioSourceMode::original);
    engine.clearLoop();
    engine.pause();
    engine.setSpeed (1.0);
    engine.setTranspose (0, 0.0);
    engine.setFormantPreserved (false);
    engine.seekToSample (0);
    engine.clearClipIndicator();
    engine.setSong (nullptr, PracticeEngine::StemPolicy::clearStems);

    // The empty document starts at 44100 Hz, the same rate the mix code assumes with no song.
    document.reset (44100.0);
    startMixHistoryOver();
    // The chord analyser id is set again after the reset, so the empty document keeps it.
    document.setChordAnalyserId (chordAnalyserId);

    autosave.endIgnoringChanges();
    // The unsaved flag is cleared again once ignoring has ended, before the second settle.
    autosave.setUnsavedUserEdits (false);
    settleAutosave();
}

bool TunewrightAudioProcessor::clearCurrentSession (bool preserveRecovery, juce::String* error)
{
    JUCE_ASSERT_MESSAGE_THREAD
    bool keepRecoveryCopy = false;
    // A failed recovery write returns false with the message and leaves the workspace as it was.
    if (preserveRecovery && hasLoadedSessionContent())
    {
        keepRecoveryCopy = autosave.hasUnsavedUserEdits();
        juce::String message;
        if (! writeRecoverySnapshot (message, "Could not preserve recovery snapshot before clearing session."))
        {
            if (error != nullptr)
                *error = message;
            return false;
        }
    }
    // The autosave file is kept only when the recovery copy written above holds unsaved edits.
    resetWorkspace (keepRecoveryCopy);
    return true;
}

void TunewrightAudioProcessor::confirmUnsavedUserEditsBeforeAction (float accentHue, float brightness,
                                                                    std::function<void (bool)> proceed)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto answer = [proceed] (bool go)
    {
        if (proceed)
            proceed (go);
    };

    // With content loaded, a recovery copy is written first. If that fails, the action is refused
    // without prompting.
    if (hasLoadedSessionContent())
    {
        juce::String ignored;
        if (! writeRecoverySnapshot (ignored, "Could not preserve recovery snapshot."))
        {
            answer (false);
            return;
        }
    }
    // With no unsaved edits, or no prompt to ask with, the action proceeds at once.
    if (! autosave.hasUnsavedUserEdits() || ! unsavedEditsPrompt)
    {
        answer (true);
        return;
    }

    unsavedEditsPrompt ([this, alive = aliveToken, accentHue, brightness, answer] (UnsavedPromptChoice choice,
                                                                                    const juce::File& file)
                        {
                            // A processor whose alive token reads false is never touched, and
                            // proceed is not called.
                            if (! alive->load())
                                return;
                            switch (choice)
                            {
                                case UnsavedPromptChoice::discard:
                                    discardAutosaveAndClearUserEdits();
                                    answer (true);
                                    return;
                                case UnsavedPromptChoice::save:
                                {
                                    // The file chosen in the prompt is preferred, then the current
                                    // session file. With neither, the action is refused without
                                    // saving.
                                    const auto target = file != juce::File() ? file : sessionFiles.getCurrentFile();
                                    if (target == juce::File())
                                    {
                                        answer (false);
                                        return;
                                    }
                                    juce::String ignored;
                                    // The action proceeds only if the save succeeded; the save's
                                    // error text is dropped.
                                    answer (saveSessionFile (target, accentHue, brightness, ignored));
                                    return;
                                }
                                case UnsavedPromptChoice::cancel:
                                // Cancel, and any choice not listed, refuses the action.
                                default:
                                    answer (false);
                                    return;
                            }
                        });
}

//==============================================================================
void TunewrightAudioProcessor::setUiAppearance (float accentHue, float brightness, bool presentationMode)
{
    // Floats are compared exactly; only a change to at least one of the three values is stored and
    // marked.
    if (juce::exactlyEqual (presentation.accentHue, accentHue) && juce::exactlyEqual (presentation.brightness, brightness)
        && presentation.presentationMode == presentationMode)
        return;
    presentation.accentHue = accentHue;
    presentation.brightness = brightness;
    presentation.presentationMode = presentationMode;
    // Presentation counts as a user edit only when there is something to save.
    markMetadataDirty (hasLoadedSessionContent() ? DocumentChangeKind::UserEdit : DocumentChangeKind::AnalysisResult);
}

void TunewrightAudioProcessor::setPresentationState (const juce::String& selectedView, float lyricFontSize,
                                                     bool followMode, double timelineZoom,
                                                     const juce::String& lyricWindowBounds)
{
    const auto view = selectedViewFromText (selectedView);
    // Raw text is kept only when it names no known view, so a known view clears any earlier
    // unknown text.
    if (replacePresentation (presentation, view, view == SelectedView::unknown ? selectedView : juce::String(),
                             lyricFontSize, followMode, timelineZoom, lyricWindowBounds))
        markMetadataDirty (hasLoadedSessionContent() ? DocumentChangeKind::UserEdit : DocumentChangeKind::AnalysisResult);
}

void TunewrightAudioProcessor::setPresentationState (SelectedView selectedView, float lyricFontSize, bool followMode,
                                                     double timelineZoom, const juce::String& lyricWindowBounds)
{
    // Passing the unknown view keeps the stored unknown text, since this overload carries no text
    // of its own.
    const auto unknownText = selectedView == SelectedView::unknown ? presentation.unknownViewText : juce::String();
    if (replacePresentation (presentation, selectedView, unknownText, lyricFontSize, followMode, timelineZoom,
                             lyricWindowBounds))
        markMetadataDirty (hasLoadedSessionContent() ? DocumentChangeKind::UserEdit : DocumentChangeKind::AnalysisResult);
}

} // namespace cvt::tunewright
