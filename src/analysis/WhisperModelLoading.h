// Opening a Whisper model file with whisper.cpp: which DTW alignment heads fit
// the model (chosen from its file name), and the three ways of loading it,
// each less demanding than the one before (GPU with DTW timestamps; CPU with
// DTW; CPU without DTW). Used by WhisperCppTranscriber; the context is freed
// by its owner on every way out.
#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

struct whisper_context;

namespace cvt::tunewright
{

// whisper.cpp's alignment-head presets (enum whisper_alignment_heads_preset).
enum class WhisperDtwPreset : int
{
    topMost = 1,
    tinyEn = 3,
    tiny = 4,
    baseEn = 5,
    base = 6,
    smallEn = 7,
    small = 8,
    mediumEn = 9,
    medium = 10,
    largeV1 = 11,
    largeV2 = 12,
    largeV3 = 13,
    largeV3Turbo = 14
};

// The preset for a model file, from its lower-cased path: the first of
// "base.en", "tiny.en", "small.en", "medium.en", "large-v3-turbo", "large-v3",
// "large-v2", "large-v1", "base", "tiny", "small", "medium" that it contains,
// else the top-most decoder layer's heads.
WhisperDtwPreset dtwPresetForModelPath (const juce::String& modelPath);

struct WhisperLoadAttempt
{
    bool useGpu = true;
    bool flashAttention = false;  // whisper.cpp turns DTW off when this is on
    bool dtwTimestamps = true;
    WhisperDtwPreset preset = WhisperDtwPreset::topMost;
};

// The attempts in the order they are tried.
std::vector<WhisperLoadAttempt> whisperLoadAttempts (const juce::String& modelPath);

struct WhisperContextDeleter
{
    void operator() (whisper_context* context) const noexcept;
};
using WhisperContextPtr = std::unique_ptr<whisper_context, WhisperContextDeleter>;

struct LoadedWhisperModel
{
    WhisperContextPtr context;  // empty when every attempt failed
    bool dtwTimestamps = false; // whether token DTW times can be read
    int attemptsMade = 0;       // 1 when the first attempt loaded it
    juce::String runtimeError;  // set when whisper.cpp has no compute device at all
};

// Loads the ggml backends if needed and tries the attempts in turn. Never
// throws; whisper.cpp's own log is kept quiet unless TUNEWRIGHT_WHISPER_LOG
// is set in the environment.
LoadedWhisperModel loadWhisperModel (const juce::String& modelPath);

} // namespace cvt::tunewright
