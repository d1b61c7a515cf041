// The program's central object: owns the practice engine and the song document,
// and is the one place where a song or a stem is loaded, replaced or relinked.
// Created by JUCE's standalone holder through createPluginFilter(); the editor
// holds a reference to it. Every operation runs on the message thread except
// processBlock (audio thread) and markMetadataDirty (any thread).
//
// The operations are split by subject: PluginProcessor.cpp (construction, audio
// duties, host state), ProcessorSongLoading.cpp (songs and relinking),
// ProcessorStems.cpp (stem import), ProcessorLyricFiles.cpp (lyric import/export).
#pragma once

#include "app/LyricAnalysisSource.h"
#include "app/PendingRelinkState.h"
#include "audio/PracticeEngine.h"
#include "document/SongDocument.h"
#include "persistence/SessionSnapshotData.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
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
    juce::String status { "none" };
    juce::String cacheKey;
    std::optional<int32_t> lyricAnalysisStemSlot;
};

// How the views are set up; saved with the session.
struct PresentationState
{
    juce::String selectedView { "player" };
    float lyricFontSize = 18.0f;
    bool followMode = true;
    double timelineZoom = 1.0;
    juce::String lyricWindowBounds;
    float accentHue = 0.75f;
    float brightness = 0.85f;
    bool presentationMode = false;
};

class TunewrightAudioProcessor final : public juce::AudioProcessor,
                                       private juce::Timer
{
public:
    static constexpr const char* chordAnalyserId = "chroma-viterbi-v1";

    TunewrightAudioProcessor();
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
    bool needsStemTimeline() const;

    //==========================================================================
    // Lyric files
    bool importLyricsFile (const juce::File& file, juce::String& error);
    bool exportLyricsFile (const juce::File& file, juce::String& error);

    //==========================================================================
    // Lyric analysis source
    ResolvedLyricAnalysisSource getResolvedLyricAnalysisSource() const;
    void invalidateLyricAnalysisSource();
    const LyricAnalysisRecord& getLyricAnalysisRecord() const noexcept { return lyricAnalysis; }
    uint64_t getLyricsEpoch() const noexcept { return lyricsEpoch; }
    bool isAutoLyricsEnabled() const noexcept { return autoLyricsEnabled; }

    //==========================================================================
    // Changes worth saving. Any thread.
    void markMetadataDirty (DocumentChangeKind kind);
    bool hasUnsavedUserEditsFlag() const noexcept { return hasUnsavedUserEdits.load(); }

    //==========================================================================
    PracticeEngine& getEngine() noexcept { return engine; }
    const PracticeEngine& getEngine() const noexcept { return engine; }
    SongDocument& getDocument() noexcept { return document; }
    const SongDocument& getDocument() const noexcept { return document; }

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
    void timerCallback() override {}
    void newSessionIdentity();
    void resetLyricBookkeeping();
    void importSideCarLyrics (const juce::File& songFile);
    bool startStemTimeline (const juce::File& file, const AudioFileDataPtr& record, juce::String& error);
    bool restoreOrImportStem (int slot, const juce::File& file, const AudioFileDataPtr& record);
    bool slotAwaitsRestore (int slot, const StemSet& stems) const;
    void noteLyricSourceChange (const AudioFileDataPtr& sourceBefore);

    PracticeEngine engine;
    SongDocument document;

    std::shared_ptr<std::atomic<bool>> aliveToken = std::make_shared<std::atomic<bool>> (true);
    uint64_t songGeneration = 1;
    juce::String sessionUuid;
    juce::String createdIso8601;
    LyricAnalysisRecord lyricAnalysis;
    PresentationState presentation;
    bool autoLyricsEnabled = true;

    // Lyric bookkeeping: which lyric state and source a running job belongs to.
    uint64_t lyricsEpoch = 1;
    std::optional<uint64_t> autoLyricsRevision;
    juce::String resolvedSourceMessage;
    bool autoLyricsPromptDeclined = false;

    juce::String songPath;
    PendingRelinkState pendingRelink;
    std::array<juce::String, stemSlotCount> stemPaths;
    std::array<StemSnapshot, stemSlotCount> stemSnapshots;
    juce::File currentSessionFile;

    std::atomic<uint64_t> dirtyRevision { 0 };
    std::atomic<uint64_t> savedRevision { 0 };
    std::atomic<bool> hasUnsavedUserEdits { false };
    bool suppressDirty = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunewrightAudioProcessor)
};

} // namespace cvt::tunewright

// Called by JUCE's standalone holder (and plug-in hosts) to create the processor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();
