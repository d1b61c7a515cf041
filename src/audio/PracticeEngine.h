// The real-time practice player: one song and up to 16 stems, a transport
// (play, pause, stop, seek, skip), speed 0.25 ... 1.5 without a change of pitch,
// a transpose of -12 ... +12 semitones and -50 ... +50 cents independent of
// speed, an A-B loop with a crossfade and a count of its passes, a per-stem mix
// (mute, solo, gain, offset), an output gain, a clip indicator and meters.
// Owned by the processor.
//
// At speed 1.0 with no transpose the stretcher is bypassed and the output is
// the source sample for sample (after the latency the snapshot's playhead
// already accounts for); leaving 1.0 and coming back crossfade between the two
// paths over 20 ms. Speed and transpose glide to a new value with a 50 ms time
// constant, so changes while playing do not click.
//
// What the message thread reads back, in the TransportSnapshot: the speed and
// transpose heard now (smoothed), whether the stretcher rests, the loop passes
// counted so far (a LoopTrainer turns them into the speed to set), the output
// peaks with the clip flag (cleared by clearClipIndicator) and each stem's peak.
//
// Threads: control operations run on the message thread only; prepare, reset
// and processBlock on the audio device thread. Commands cross as atomics,
// media as shared records swapped under a spin lock that the audio thread only
// ever tries; records the audio thread drops are parked and freed by the
// message thread. The audio thread never allocates, blocks or frees media.
// Control operations live in PracticeEngine.cpp, the audio side in
// PracticeEngineAudio.cpp.
#pragma once

#include "audio/CountIn.h"
#include "audio/EngineMeters.h"
#include "audio/HeardPositionTracker.h"
#include "audio/RetiredMedia.h"
#include "audio/SourceRenderer.h"
#include "audio/StemSet.h"
#include "audio/TimeStretchEngine.h"
#include "audio/TransportSnapshot.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace cvt::tunewright
{

static_assert (TransportSnapshot::stemMeterCount == stemSlotCount);

class PracticeEngine
{
public:
    enum class StemPolicy : int32_t
    {
        clearStems = 0,  // the new song replaces everything, stems and their mix included
        keepStems = 1    // only the song changes (a moved song file relinked)
    };

    static constexpr double minSpeed = 0.25;
    static constexpr double maxSpeed = 1.5;
    static constexpr float maxOutputGain = 2.0f;
    // Stem gains are accepted up to 4.0 (sessions may hold them); the range a
    // mixer offers is silence ... +6 dB, that is 0 ... maxOfferedStemGain.
    static constexpr float maxStemGain = 4.0f;
    static constexpr float maxOfferedStemGain = 1.9952623f;
    static constexpr int maxTransposeSemitones = 12;
    static constexpr double maxTransposeCents = 50.0;

    // With the program's stretcher (Rubber Band R3, short window).
    PracticeEngine();
    // With another stretcher (tests use one that passes audio through).
    explicit PracticeEngine (std::unique_ptr<ITimeStretchEngine> stretcher);
    ~PracticeEngine();

    PracticeEngine (const PracticeEngine&) = delete;
    PracticeEngine& operator= (const PracticeEngine&) = delete;

    //==== Audio device thread ==================================================
    // While no block runs; may allocate.
    void prepare (double sampleRate, int maxBlockSize, int numOutputChannels);
    void reset();
    // Renders `numFrames` frames into `numChannels` device channels. Blocks longer
    // than the prepared size are rendered in pieces.
    void processBlock (float* const* channels, int numChannels, int numFrames, bool nonRealtime) noexcept;

    //==== Transport (message thread) ============================================
    void play();
    void pause();
    void stop();
    void togglePlayPause();
    void seekToSample (int64_t sample);
    void seekToFraction (double fraction);
    void skipSeconds (double seconds);
    void setSpeed (double speed);
    void setOutputGainLinear (float gain);
    void clearClipIndicator();
    double getSpeed() const noexcept;              // the speed asked for (not yet smoothed)

    // Transpose: semitones are clamped to -12 ... +12, cents to -50 ... +50
    // (non-finite cents are ignored); the pitch heard is 2^((semitones + cents /
    // 100) / 12) times the source's whatever the speed. The getters return what
    // was asked for; the snapshot's transposeSemitones what is heard now.
    void setTranspose (int semitones, double cents);
    int getTransposeSemitones() const noexcept;
    double getTransposeCents() const noexcept;
    // Keeps a voice's formants in place while transposed (costs some CPU).
    void setFormantPreserved (bool preserved);
    bool isFormantPreserved() const noexcept;

    float getOutputGainLinear() const noexcept;
    TransportSnapshot getSnapshot() const;
    AudioFileDataPtr getSong() const;
    const char* getStretchBackendName() const;

    //==== Loop (message thread): false when refused =============================
    bool setLoopA (int64_t sample);
    bool setLoopB (int64_t sample);
    bool setLoopACurrent();
    bool setLoopBCurrent();
    bool setLoopEnabled (bool enabled);
    bool toggleLoop();
    void clearLoop();

    //==== Count-in (message thread) =============================================
    // When on, pressing play with the loop on first plays the clicks at the
    // output rate, then starts the loop from A (wherever the playhead was) on
    // the beat after the last click. Out-of-range settings are held (inRange).
    void setCountIn (const CountInSettings& settings);
    CountInSettings getCountIn() const noexcept;
    // The song's tempo in BPM, 0 when unknown (see CountInSettings::atSongTempo).
    void setSongTempo (double bpm) noexcept;

    //==== Media and mix (message thread); slots outside 0 ... 15 are ignored =====
    void setSong (AudioFileDataPtr record, StemPolicy policy);
    void setStemAudio (int slot, AudioFileDataPtr record);
    void setStemName (int slot, const juce::String& name);
    void setStemMuted (int slot, bool muted);
    void setStemSolo (int slot, bool solo);
    void clearAllStemSoloAndMute();
    void setStemGain (int slot, float gain); // linear, 0 ... maxStemGain (see maxOfferedStemGain)
    void setStemOffsetSamples (int slot, int64_t offset);
    void setSourceMode (AudioSourceMode mode);
    StemSet getStemSet() const;

    // Called on the message thread after every change of the mix, speed, gain or
    // loop that a session should remember.
    std::function<void()> onMixChanged;

private:
    using SpinLock = juce::SpinLock;

    enum TransportCommand : int32_t
    {
        none = 0,
        playCommand = 1,
        pauseCommand = 2,
        stopCommand = 3
    };

    //==== message side helpers ====
    void notify();
    AudioFileDataPtr songCopy() const;
    double songRateOf (const AudioFileDataPtr& song) const noexcept;
    int64_t minimumLoopLength (const AudioFileDataPtr& song) const noexcept;
    void primeAllActiveSources (int64_t songSample);
    void updateLoopPrefetchAllSources (int64_t loopStart, bool enabled);
    void switchLoopOff();
    void publishLoop();
    void drainRetired (bool includingSong);

    //==== audio side ====
    double targetTranspose() const noexcept;
    void handlePendingSongSwap() noexcept;
    bool discontinuityPending() const noexcept;
    void handlePendingCommands() noexcept;
    void restartStream (double newPosition) noexcept;
    int64_t restartPosition() const noexcept;
    void renderPiece (float* const* channels, int numChannels, int offset, int frames, int blockFrames) noexcept;
    bool anyPresentStemSoloed() const noexcept;
    bool isStemAudible (int slot, bool anySolo) const noexcept;
    void gatherSources (MixSources& sources) noexcept;
    double heardPosition() const noexcept;
    void publishSnapshot (bool offline) noexcept;
    void sizeBuffers();
    void startCountInIfDue() noexcept;
    int renderCountIn (float* const* channels, int numChannels, int numFrames) noexcept;

    //==== state ====
    std::unique_ptr<ITimeStretchEngine> stretch;
    double sampleRate = 44100.0;
    int maxBlockSize = 512;

    mutable SpinLock sourceLock;
    AudioFileDataPtr audioSong;
    AudioFileDataPtr controlSong;
    AudioFileDataPtr retiredSong;
    std::atomic<bool> songSwapPending { false };
    std::array<AudioFileDataPtr, stemSlotCount> audioStems;
    std::array<AudioFileDataPtr, stemSlotCount> controlStems;
    std::array<juce::String, stemSlotCount> stemNames;
    RetiredMedia retired;

    std::array<std::atomic<bool>, stemSlotCount> stemMuted {};
    std::array<std::atomic<bool>, stemSlotCount> stemSolo {};
    std::array<std::atomic<float>, stemSlotCount> stemGain {};
    std::array<std::atomic<int64_t>, stemSlotCount> stemOffsetSamples {};
    std::atomic<int32_t> sourceMode { (int32_t) AudioSourceMode::original };
    std::atomic<bool> stemsSwapPending { false };
    bool noActiveStems = false;

    double position = 0.0;
    double inputFrameCarry = 0.0;
    bool isPlaying = false;
    bool atEnd = false;
    std::atomic<uint64_t> seekGeneration { 1 };
    bool clipped = false;

    std::atomic<double> targetSpeed { 1.0 };
    double currentSpeed = 1.0;
    std::atomic<int32_t> transposeSemitones { 0 };
    std::atomic<double> transposeCents { 0.0 };
    std::atomic<bool> formantPreserved { false };
    double currentTranspose = 0.0; // semitones, smoothed
    std::atomic<float> targetGain { 1.0f };
    float currentGain = 1.0f;

    std::atomic<int64_t> loopStartSample { 0 };
    std::atomic<int64_t> loopEndSample { 0 };
    std::atomic<bool> loopEnabled { false };

    std::atomic<int32_t> pendingTransport { none };
    std::atomic<bool> seekPending { false };
    std::atomic<int64_t> pendingSeekSample { 0 };
    std::atomic<bool> clipClearRequested { false };

    int64_t renderedFrames = 0;

    // Count-in: settings from the message thread; the one playing now, in
    // output frames from its start (-1: none).
    std::atomic<bool> countInEnabled { false };
    std::atomic<double> countInBpm { CountInSettings {}.bpm };
    std::atomic<bool> countInAtSongTempo { CountInSettings {}.atSongTempo };
    std::atomic<double> songTempoBpm { 0.0 };
    std::atomic<int32_t> countInClicks { CountInSettings {}.clicks };
    int64_t countInFrame = -1;
    int64_t countInTotal = 0;
    double countInPlayingBpm = 120.0;
    int countInPlayingClicks = 0;
    int countInBeat = 0;
    int64_t countInBeatStart = 0;

    // De-clicking: a pause, stop or seek while sound plays first fades the block
    // out and takes effect at the next block; playing again fades in.
    enum class Declick
    {
        none,
        fadeIn,
        fadeOut
    };
    Declick declick = Declick::none;
    bool commandsHeldForFade = false;

    // Scratch buffers (sized by prepare), the renderer, the meters.
    std::vector<float> inputLeft, inputRight;
    std::vector<float> outputLeft, outputRight;
    std::vector<float> monoMix;
    SourceRenderer renderer;
    HeardPositionTracker tracker;
    EngineMeters meters;
    float blockPeakLeft = 0.0f;
    float blockPeakRight = 0.0f;
    std::array<float, stemSlotCount> blockStemPeaks {};

    mutable SpinLock snapshotLock;
    TransportSnapshot snapshot;
};

} // namespace cvt::tunewright
