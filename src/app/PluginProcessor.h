// The program's central object: owns the practice engine and the song document,
// and is the one place where a song or a stem is loaded, replaced or relinked.
// Created by JUCE's standalone holder through createPluginFilter(); the editor
// holds a reference to it. Every operation runs on the message thread except
// processBlock (audio thread) and markMetadataDirty (any thread).
//
// The operations are split by subject: PluginProcessor.cpp (construction, audio
// duties, host state), ProcessorSongLoading.cpp (songs and relinking),
// ProcessorStems.cpp (stem import), ProcessorLyricFiles.cpp (lyric import/export),
// ProcessorSession.cpp (session snapshot, reset; SessionFileOperations saves,
// opens and rolls back the session's file),
// ProcessorAutosave.cpp (change tracking, autosave, startup recovery),
// ProcessorUserSettings.cpp (what the user settings change; UserSettingsStore
// keeps them and their file), ProcessorAnalysis*.cpp
// (when chord, transcription and alignment jobs start and what their results do).
#pragma once

#include "analysis/AnalysisManager.h"
#include "app/LoopTrainerController.h"
#include "app/LyricAnalysisSource.h"
#include "app/LyricAnalysisStatus.h"
#include "app/LyricJobBookkeeping.h"
#include "app/MediaPreloader.h"
#include "app/MixHistory.h"
#include "app/PendingRelinkState.h"
#include "app/SessionAutosave.h"
#include "app/SessionFileOperations.h"
#include "app/UserSettingsStore.h"
#include "app/ViewChoices.h"
#include "audio/PracticeEngine.h"
#include "document/SongDocument.h"
#include "persistence/AnalysisCache.h"
#include "persistence/PracticeAidsData.h"
#include "persistence/SessionSnapshotData.h"
#include "persistence/UserSettingsData.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace cvt::tunewright
{

// What the session remembers about lyric analysis.
struct LyricAnalysisRecord
{
    juce::String modelId;
    juce::String modelHash;
    juce::String modelVersion;
    juce::String preprocessing { "16kHz-mono" };
    uint64_t textRevision = 0;
    LyricAnalysisStatus status = LyricAnalysisStatus::none;
    juce::String cacheKey;
    std::optional<int32_t> lyricAnalysisStemSlot;
};

// How the views are set up; saved with the session.
struct PresentationState
{
    SelectedView selectedView = SelectedView::player;
    juce::String unknownViewText; // what the session said, for an unknown view: written back as read
    float lyricFontSize = 18.0f;
    bool followMode = true;
    double timelineZoom = 1.0;
    juce::String lyricWindowBounds;
    float accentHue = 0.75f;
    float brightness = 0.85f;
    bool presentationMode = false;
};

class TunewrightAudioProcessor final : public juce::AudioProcessor
{
public:
    static constexpr const char* chordAnalyserId = "chroma-viterbi-v1";

    // An empty transcriber means the application's own, the forced aligner
    // (CtcLyricTranscriber); an empty recogniser means the chroma chord
    // recogniser (tests pass their own).
    explicit TunewrightAudioProcessor (std::unique_ptr<ILyricTranscriber> transcriber = {},
                                       std::unique_ptr<ChromaChordRecogniser> chordRecogniser = {});
    ~TunewrightAudioProcessor() override;

    // The user interface lives above this library; the application installs the
    // function that makes the editor before the first processor asks for one.
    using EditorFactory = std::function<juce::AudioProcessorEditor* (TunewrightAudioProcessor&)>;
    static void setEditorFactory (EditorFactory factory);

    //==========================================================================
    // Audio processor duties
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return "Tunewright"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==========================================================================
    // Songs
    bool loadSongFile (const juce::File& file, juce::String& error, bool preserveRecovery = true);

    enum RelinkResult : int32_t { relinked = 0, couldNotLoad = 1, notExpectedRecording = 2 };
    int32_t relinkSongFileChecked (const juce::File& file, juce::String& error);
    bool relinkSongFile (const juce::File& file, juce::String& error);

    juce::String getCurrentSongName() const;
    bool hasLoadedSessionContent() const;

    //==========================================================================
    // Stems
    bool loadStemFile (int slot, const juce::File& file, juce::String& error);
    bool loadStemFiles (const juce::Array<juce::File>& files, juce::String& error, int* outCount = nullptr);
    // The audio files loadStemFiles would read for these files and folders.
    static juce::Array<juce::File> stemFilesToImport (const juce::Array<juce::File>& filesAndFolders);

    // Reads audio ahead of the loads above, off the message thread (MediaPreloader.h).
    MediaPreloader& getMediaPreloader() noexcept { return mediaPreloader; }
    // The song and stems a session file names that are there to be read.
    static juce::Array<juce::File> audioFilesNamedBy (const juce::File& sessionFile);
    bool needsStemTimeline() const;

    //==========================================================================
    // Lyric files and pasted lyrics (ProcessorLyricFiles.cpp). Both imports
    // replace the lines in one undoable step and, with automatic lyrics on,
    // start placing untimed lines on the vocal at once.
    // encoding names the encoding to read a lyric text file in (empty: as
    // the file's bytes show; documents always say their own).
    bool importLyricsFile (const juce::File& file, juce::String& error, const juce::String& encoding = {});
    // "Read as…": the encodings a lyric text file can be read in, and the file
    // the lines came from with the encoding it was read in (both empty when
    // the lines came from no text file: a document, pasted text, the analysis).
    struct LyricFileEncodings
    {
        juce::StringArray names;  // what rereadLyricsFile takes
        juce::StringArray labels; // for the user, in the same order
        juce::File file;
        juce::String current;
    };
    LyricFileEncodings getLyricFileEncodings() const;
    // Reads the lyric text file the lines came from again, in encoding.
    bool rereadLyricsFile (const juce::String& encoding, juce::String& error);
    // Plain text or timed LRC, SRT or WebVTT, told apart by content; the lines
    // count as the user's own.
    bool importLyricsText (const juce::String& text, juce::String& error);
    bool exportLyricsFile (const juce::File& file, juce::String& error);
    // What the lyric import reads: an existing file (or package folder) with a
    // lyric or document extension; an extension in any spelling (".PDF", "pdf").
    static bool isLyricFile (const juce::File& file);
    static bool isLyricFileExtension (const juce::String& extension);

    //==========================================================================
    // Lyric analysis source (ProcessorAnalysisSource.cpp)
    ResolvedLyricAnalysisSource getResolvedLyricAnalysisSource() const;
    // As above; also records the source's error as the source message and,
    // when the source is not usable, counts a failure and sets the status "failed".
    ResolvedLyricAnalysisSource resolveCurrentLyricAnalysisSource();
    // Cancels the lyric job and invalidates whatever a running one would deliver.
    void invalidateLyricAnalysisSource();
    // An empty slot means the automatic choice.
    bool setLyricAnalysisStemSlot (std::optional<int32_t> slot, juce::String& error);
    void setAutoLyricsEnabled (bool on);
    const LyricAnalysisRecord& getLyricAnalysisRecord() const noexcept { return lyricAnalysis; }
    uint64_t getLyricsEpoch() const noexcept { return lyricJobs.epoch; }
    bool isAutoLyricsEnabled() const noexcept { return autoLyricsEnabled; }

    //==========================================================================
    // Analysis orchestration (ProcessorAnalysisChords.cpp, ProcessorAnalysisLyrics.cpp,
    // ProcessorAnalysisAlignment.cpp). Results arrive on the message thread and
    // are applied only while the song generation, the lyrics epoch and (where
    // it matters) the document's revisions are still those the job started with.
    enum RequestedLyricsJob : int32_t { requestedNothing = 0, requestedTranscription = 1, requestedAlignment = 2 };

    // ok, message (a sentence; may be empty on success), the song generation
    // and document revision the job started with, the proposed lines.
    using SelectiveAlignmentDone = std::function<void (bool ok, const juce::String& message, uint64_t songToken,
                                                       uint64_t textToken, const std::vector<LyricLine>& lines)>;
    using ModelDownloadDone = std::function<void (bool ok, const juce::String& error)>;

    void startChordAnalysis();
    void applyChordAnalysis (const juce::String& cacheKey, const std::vector<ChordSegment>& segments);
    void applySongTempo (double bpm);
    // True when a transcription started or a cached one was applied.
    bool startAutoLyricsIfReady();
    // True when an alignment started.
    bool startAutoAlignUntimedLinesIfReady (bool replaceFullMixResult);
    // The editor's timer asks; true when an alignment started.
    bool maybeStartAutoAlign();
    // The user asks for lyrics: a RequestedLyricsJob value.
    int32_t startRequestedAutoLyrics();
    // Re-sync of the lines with these ids (all lines when empty); the result
    // becomes the document's alignment candidate. onDone is called once,
    // unless the processor is destroyed or the job fails or is cancelled.
    bool startSelectiveAlignment (const juce::StringArray& lineIds, SelectiveAlignmentDone onDone);
    // Downloads the catalog's first model; onDone only while the processor lives.
    void startDefaultModelDownload (ModelDownloadDone onDone);
    // How big that download is, as the catalog puts it ("~142 MB" without a catalog).
    static juce::String getDefaultModelSizeLabel();
    void cancelAnalysis();
    bool needsWhisperModelPrompt() const;

    // The last message about the lyric source or a failed result, and how many
    // such failures there were (the editor shows the message when the count moves).
    juce::String getResolvedSourceMessage() const { return lyricJobs.sourceMessage; }
    uint64_t getLyricFailureCount() const noexcept { return lyricJobs.failureCount; }
    bool isAutoLyricsPromptDeclined() const noexcept { return lyricJobs.promptDeclined; }
    void setAutoLyricsPromptDeclined (bool declined) noexcept { lyricJobs.promptDeclined = declined; }
    std::optional<uint64_t> getAutoLyricsRevision() const noexcept { return lyricJobs.autoLyricsRevision; }
    uint64_t getFullMixResultRevision() const noexcept { return lyricJobs.fullMixResultRevision; }

    // Where the processor's lines for the alignment log go; the constructor
    // installs the application's log, tests may catch the lines instead.
    std::function<void (const juce::String&)> alignmentLogWriter;

    //==========================================================================
    // Session snapshot, save and load (ProcessorSession.cpp)
    enum class UnsavedPromptChoice : int32_t { cancel = 0, save = 1, discard = 2 };
    using CleanRollbackOutcome = SessionFileOperations::RollbackOutcome;

    // Installed by the user interface: asks the user what to do with unsaved
    // edits and calls the decision, now or later. With save, the file is where
    // to save (empty: the current session file).
    using UnsavedPromptDecision = std::function<void (UnsavedPromptChoice, const juce::File&)>;
    std::function<void (UnsavedPromptDecision)> unsavedEditsPrompt;

    SessionSnapshotData buildSessionSnapshot();
    // error (may be null) receives the relink message, empty when the song came back.
    void applySessionSnapshot (const SessionSnapshotData& snapshot, juce::String* error);
    bool saveSessionFile (const juce::File& file, float accentHue, float brightness, juce::String& error);
    bool saveToLastSessionFile (float accentHue, float brightness, juce::String& error);
    // Reads the file (or its backup) without applying it, so that a file that
    // cannot be opened is reported before any question about unsaved edits.
    static bool canReadSessionFile (const juce::File& file, juce::String& error);
    // On success error may still hold a notice (the song must be relinked, or
    // the backup was used).
    bool loadSessionFile (const juce::File& file, float& outAccentHue, float& outBrightness, juce::String& error,
                          bool preserveRecovery = true);
    CleanRollbackOutcome discardUserEditsForCleanRollback (juce::String& error);
    void resetToEmptyWorkspace();
    bool clearCurrentSession (bool preserveRecovery, juce::String* error = nullptr);
    // proceed (true) when the action may replace the session, now or later.
    void confirmUnsavedUserEditsBeforeAction (float accentHue, float brightness, std::function<void (bool)> proceed);

    void setUiAppearance (float accentHue, float brightness, bool presentationMode);
    void setPresentationState (SelectedView selectedView, float lyricFontSize, bool followMode, double timelineZoom,
                               const juce::String& lyricWindowBounds);
    // As above, with the view as the session file names it.
    void setPresentationState (const juce::String& selectedView, float lyricFontSize, bool followMode,
                               double timelineZoom, const juce::String& lyricWindowBounds);

    juce::File getCurrentSessionFile() const { return sessionFiles.getCurrentFile(); }
    juce::String getRelinkMessage() const { return relinkMessage; }
    const std::optional<SessionSnapshotData>& getCleanBaseline() const noexcept { return sessionFiles.getCleanBaseline(); }

    //==========================================================================
    // Changes worth saving, autosave and startup recovery (ProcessorAutosave.cpp)

    // Any thread.
    void markMetadataDirty (DocumentChangeKind kind);
    bool hasUnsavedUserEditsFlag() const noexcept { return autosave.hasUnsavedUserEdits(); }

    // Writes the autosave file now, on the calling thread, when there are
    // unwritten changes; false when there were none or the write failed (then
    // error, when given, says why).
    bool flushAutosaveIfNeeded (juce::String* error = nullptr);
    // Always writes when there is session content; true at once when there is none.
    bool preserveRecoverySnapshotNow (juce::String& error);
    void discardAutosave();
    void discardAutosaveAndClearUserEdits();

    // Strictly increasing "savedAtEpochMs" values, whatever the wall clock does.
    int64_t advanceMonotonicSnapshotMs();
    void seedMonotonicSnapshotMs (int64_t t);

    // Installed by the user interface: asks whether to recover and calls the
    // decision with true (recover) or false (discard the autosave).
    std::function<void (std::function<void (bool accept)>)> startupRecoveryPrompt;

    bool hasRecoverableAutosave() const;
    bool shouldOfferStartupRecovery();
    // False when recovery is not offered; otherwise onDone (ok, message) follows
    // the user's decision.
    bool runStartupRecoveryFlow (std::function<void (bool ok, const juce::String& message)> onDone);
    bool recoverFromAutosave (juce::String& error);
    bool wasStartupRecoveryOffered() const noexcept { return startupRecoveryOffered; }

    // Until the start-up question about the autosave is answered, nothing may
    // write over the autosave or its backup: a file opened meanwhile (from the
    // command line, or handed over by a second start) would otherwise replace
    // the crash's session within one debounce. While held, changes stay due
    // and are written once the hold is released.
    // Removes what writes killed before this run left of the autosave and the
    // settings (their ".tmp." files); for the one copy that holds the lock.
    static void removeStaleTemporaryFiles();

    void holdAutosaveForStartupRecovery();
    void releaseAutosaveHold();
    bool isAutosaveHeldForStartupRecovery() const noexcept { return autosave.isHeld(); }
    // The two answers to the start-up question; both release the hold.
    bool acceptStartupRecovery (juce::String& message);
    void declineStartupRecovery();

    void setAutosaveDebounceMs (int ms);  // at least 10
    int getAutosaveDebounceMs() const noexcept { return autosave.getDebounceMs(); }
    void setAutosaveFileForTests (const juce::File& file);
    juce::File getEffectiveAutosaveFile() const;

    uint64_t getDirtyRevision() const noexcept { return autosave.getDirtyRevision(); }
    uint64_t getSavedRevision() const noexcept { return autosave.getSavedRevision(); }
    // Autosave files written since construction (in the background or not).
    uint64_t getAutosaveWriteCount() const noexcept { return autosave.getWriteCount(); }
    // A change waits for the timer, or a background write is queued or running.
    bool isAutosavePending() const;

    //==========================================================================
    // User settings (ProcessorUserSettings.cpp)
    void loadUserSettings (const juce::File& file);
    void applyUserSettings();
    bool saveUserSettings (const juce::File& file, juce::String& error);
    void setModelDirectory (const juce::String& path);
    void setCacheBudgetMb (int32_t mb);
    void setKeyboardMappingPreset (const juce::String& name);
    void setKeyboardPreset (KeyboardPreset preset) { setKeyboardMappingPreset (toText (preset)); }
    KeyboardPreset getKeyboardPreset() const { return keyboardPresetFromText (getUserSettings().keyboardMappingPreset); }
    // Stores the device setup; with applyNow the installed applier gets it too.
    void setAudioDeviceConfig (const juce::String& xml, bool applyNow);
    // Called with a stored device setup; installing one applies the stored setup at once.
    void setAudioDeviceConfigApplier (std::function<void (const juce::String&)> applier);
    void setReducedMotion (bool on);
    // The theme the next start opens with.
    void setDefaultTheme (float hue, float brightness);
    void setUserSettingsFileForTests (const juce::File& file);
    juce::File getEffectiveUserSettingsFile() const;
    const UserSettingsData& getUserSettings() const noexcept { return settingsStore.get(); }
    juce::String getLastAudioDeviceConfig() const { return settingsStore.getLastAudioDeviceConfig(); }

    //==========================================================================
    // The mix as the user changes it (ProcessorMix.cpp): each change is one
    // undoable user edit. Between beginMixGesture and endMixGesture the changes
    // of that one control are heard at once and become one edit at the end
    // (none when the control came back to where it started). Slots outside
    // 0 ... 15 are ignored.
    void beginMixGesture (MixControl control, int slot);
    void endMixGesture();
    void setStemGain (int slot, float gain);
    void setStemOffsetMs (int slot, double ms); // within +-maxStemOffsetMs
    void setStemMuted (int slot, bool muted);
    void setStemSolo (int slot, bool solo);
    void setOutputGain (float gain);
    double getMixValue (MixControl control, int slot) const;
    // Take back or make again whichever came last, a document edit or a mix
    // edit; false when there was nothing to undo or redo.
    bool undoLastEdit();
    bool redoLastEdit();
    const MixHistory& getMixHistory() const noexcept { return mixHistory; }

    //==========================================================================
    // Practice aids (ProcessorPracticeAids.cpp): the song's named loops, the
    // loop trainer and the count-in; every change is a user edit of the session.
    const std::vector<NamedLoop>& getNamedLoops() const noexcept { return namedLoops; }
    // Saves the A-B loop now set under the next "Loop N" name; false, with a
    // sentence, when no loop is set.
    bool addNamedLoop (juce::String& error);
    bool renameNamedLoop (int index, const juce::String& name);
    // Sets A and B to the loop's, switches the loop on and, when the playhead
    // is outside it, moves the playhead to A.
    bool recallNamedLoop (int index);
    bool deleteNamedLoop (int index);

    void setLoopTrainerPlan (const LoopTrainerPlan& plan);
    // The sentence of a plan that cannot run, empty when switched.
    juce::String setLoopTrainerEnabled (bool on);
    const LoopTrainerController& getLoopTrainer() const noexcept { return loopTrainer; }
    // Runs the trainer's step; a timer calls it about 30 times a second while
    // the trainer is on.
    void tickLoopTrainer();

    void setCountIn (const CountInSettings& settings);
    const CountInSettings& getCountIn() const noexcept { return countIn; }
    // The loaded song's tempo found with its chords; 0 until then, or when it has no steady beat.
    double getSongTempo() const noexcept { return songTempoBpm; }
    // Where the lyric lines came from, as the lyrics view says it ("Lyrics from
    // song.lrc", "Lyrics from the song's tags (ID3v2 USLT)"); empty when unknown.
    const juce::String& getLyricsSource() const noexcept { return lyricsSource; }
    static constexpr const char* transcribedLyricsSource = "Lyrics transcribed from the song";

    //==========================================================================
    PracticeEngine& getEngine() noexcept { return engine; }
    const PracticeEngine& getEngine() const noexcept { return engine; }
    SongDocument& getDocument() noexcept { return document; }
    const SongDocument& getDocument() const noexcept { return document; }
    AnalysisCache& getAnalysisCache() noexcept { return analysisCache; }
    AnalysisManager& getAnalysisManager() noexcept { return analysisManager; }

    juce::String getSongPath() const { return songPath; }
    uint64_t getSongGeneration() const noexcept { return songGeneration; }
    juce::String getSessionUuid() const { return sessionUuid; }
    juce::String getCreatedIso8601() const { return createdIso8601; }
    const PendingRelinkState& getPendingRelink() const noexcept { return pendingRelink; }
    void setPendingRelink (const PendingRelinkState& state) { pendingRelink = state; }
    const std::array<juce::String, stemSlotCount>& getStemPaths() const noexcept { return stemPaths; }
    const std::array<StemSnapshot, stemSlotCount>& getStemSnapshots() const noexcept { return stemSnapshots; }
    const PresentationState& getPresentation() const noexcept { return presentation; }

private:
    void newSessionIdentity();
    void resetLyricBookkeeping();
    void importSideCarLyrics (const juce::File& songFile);
    void takeImportedLyrics (std::vector<LyricLine> lines);
    bool startStemTimeline (const juce::File& file, const AudioFileDataPtr& record, juce::String& error);
    bool restoreOrImportStem (int slot, const juce::File& file, const AudioFileDataPtr& record);
    bool slotAwaitsRestore (int slot, const StemSet& stems) const;
    void noteLyricSourceChange (const AudioFileDataPtr& sourceBefore);

    // Analysis helpers (ProcessorAnalysis*.cpp).
    static std::function<void (const juce::String&)> defaultAlignmentLogWriter();
    void appendAlignmentLog (const juce::String& text);
    void markLyricSettingChanged();
    void noteLyricFailure (const juce::String& message);
    void applyTranscriptionDelivery (AnalysisManager::TranscriptionDelivery delivery, std::vector<LyricLine> lines,
                                     const std::shared_ptr<uint64_t>& lyricsRevisionSeen, const juce::String& cacheKey,
                                     uint64_t cacheClearEpoch, double scale, int64_t offset);
    struct AlignmentJobContext;
    void applyAutoAlignment (const AlignmentJobContext& job, uint64_t songToken, uint64_t lyricsRevisionToken,
                             std::vector<LyricLine> lines);
    void finishSelectiveAlignment (const AlignmentJobContext& job, uint64_t songToken, uint64_t revisionToken,
                                   std::vector<LyricLine> lines, const SelectiveAlignmentDone& onDone);

    // Session and autosave helpers.
    void cancelAllAnalysis();
    bool writeRecoverySnapshot (juce::String& error, const char* fallbackMessage);
    void resetWorkspace (bool keepAutosaveFile);
    void noteHostStateRestore (int64_t savedAtEpochMs);
    void forgetNamedLoops();
    void applyPracticeAids (const PracticeAidsData& practice);

    // Mix helpers (ProcessorMix.cpp).
    void applyMixValue (MixControl control, int slot, double value);
    void changeMix (MixControl control, int slot, double value);
    void startMixHistoryOver();

    PracticeEngine engine;
    SongDocument document;
    // Mix edits beside the document's history, and the gesture being made.
    MixHistory mixHistory;
    std::optional<MixEdit> openMixGesture;

    AnalysisCache analysisCache;
    AnalysisManager analysisManager;

    std::shared_ptr<std::atomic<bool>> aliveToken = std::make_shared<std::atomic<bool>> (true);
    uint64_t songGeneration = 1;
    juce::String sessionUuid;
    juce::String createdIso8601;
    LyricAnalysisRecord lyricAnalysis;
    // The lyric text file the lines came from and the encoding it was read in.
    juce::File lyricTextFile;
    juce::String lyricTextEncoding;
    PresentationState presentation;
    bool autoLyricsEnabled = true;

    // Which lyric state and source a running job belongs to, and what the
    // automatic jobs have done with it.
    LyricJobBookkeeping lyricJobs;

    juce::String songPath;
    PendingRelinkState pendingRelink;
    std::array<juce::String, stemSlotCount> stemPaths;
    std::array<StemSnapshot, stemSlotCount> stemSnapshots;
    juce::String relinkMessage;

    UserSettingsStore settingsStore;

    std::vector<NamedLoop> namedLoops;
    LoopTrainerController loopTrainer;
    juce::TimedCallback loopTrainerTicks { [this] { tickLoopTrainer(); } };
    CountInSettings countIn;
    double songTempoBpm = 0.0;
    juce::String lyricsSource;

    // What startup recovery weighs (setStateInformation sets the host flags).
    bool startupRecoveryOffered = false;
    bool hostStateApplied = false;
    bool restoredFromHostStore = false;
    int64_t restoredSnapshotSavedAtMs = 0;

    // Changes worth saving, the autosave and its writer thread, which the
    // destructor's last write stops while everything a snapshot reads is alive.
    SessionAutosave autosave { [this] { return buildSessionSnapshot(); } };
    // The session's own file and the clean state it holds.
    SessionFileOperations sessionFiles { autosave, [this] { return buildSessionSnapshot(); },
                                         [this] (const SessionSnapshotData& snapshot, juce::String* error) { applySessionSnapshot (snapshot, error); } };
    MediaPreloader mediaPreloader;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunewrightAudioProcessor)
};

} // namespace cvt::tunewright

// Called by JUCE's standalone holder (and plug-in hosts) to create the processor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();
