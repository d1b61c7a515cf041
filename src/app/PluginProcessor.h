// The program's central object: owns the song and everything that works on it,
// and is the one place where a song is loaded, replaced or relinked. Created by
// JUCE's standalone holder through createPluginFilter(); the editor holds a
// reference to it. Every operation runs on the message thread except processBlock.
#pragma once

#include "app/PendingRelinkState.h"
#include "audio/AudioFileData.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

namespace cvt::tunewright
{

class TunewrightAudioProcessor final : public juce::AudioProcessor,
                                       private juce::Timer
{
public:
    static constexpr int stemSlotCount = 16;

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
    // Song operations
    bool loadSongFile (const juce::File& file, juce::String& error, bool preserveRecovery = true);

    enum RelinkResult : int32_t { relinked = 0, couldNotLoad = 1, notExpectedRecording = 2 };
    int32_t relinkSongFileChecked (const juce::File& file, juce::String& error);
    bool relinkSongFile (const juce::File& file, juce::String& error);

    juce::String getCurrentSongName() const;
    AudioFileDataPtr getCurrentSong() const { return currentSong; }
    bool hasLoadedSessionContent() const;

    juce::String getSongPath() const { return songPath; }
    uint64_t getSongGeneration() const noexcept { return songGeneration; }
    juce::String getSessionUuid() const { return sessionUuid; }
    juce::String getCreatedIso8601() const { return createdIso8601; }
    const PendingRelinkState& getPendingRelink() const noexcept { return pendingRelink; }
    void setPendingRelink (const PendingRelinkState& state) { pendingRelink = state; }

    // Called on the message thread whenever the song changes.
    std::function<void()> onSongChanged;

private:
    void timerCallback() override {}
    void newSessionIdentity();

    std::shared_ptr<std::atomic<bool>> aliveToken = std::make_shared<std::atomic<bool>> (true);
    uint64_t songGeneration = 1;
    juce::String sessionUuid;
    juce::String createdIso8601;
    juce::String songPath;
    PendingRelinkState pendingRelink;
    std::array<juce::String, stemSlotCount> stemPaths;
    juce::File currentSessionFile;

    uint64_t dirtyRevision = 0;
    uint64_t savedRevision = 0;
    std::atomic<bool> hasUnsavedUserEdits { false };

    // Until the practice engine lands the processor holds the song itself.
    AudioFileDataPtr currentSong;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunewrightAudioProcessor)
};

} // namespace cvt::tunewright

// Called by JUCE's standalone holder (and plug-in hosts) to create the processor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();
