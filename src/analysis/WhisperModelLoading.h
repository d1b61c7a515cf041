// Opening a Whisper model file with whisper.cpp: which DTW alignment heads fit
// the model (chosen from its file name), and the three ways of loading it,
// each less demanding than the one before (GPU with DTW timestamps; CPU with
// DTW; CPU without DTW). Used by WhisperCppTranscriber; the context is freed
// by its owner on every way out.
#pragma once

#include "analysis/WhisperModelFile.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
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

// The decoder's size as the model file's header gives it.
struct WhisperTextDecoderShape
{
    int layers = 0;
    int heads = 0;
};

// Read from the first 48 bytes; nothing when the file is not a ggml Whisper model.
std::optional<WhisperTextDecoderShape> readWhisperDecoderShape (const juce::File& modelFile);

// Whether the preset's alignment heads exist in a decoder of that shape.
// whisper.cpp checks only the layers of a preset and writes past its masks
// for a head number the model does not have, so a model whose file name
// promises more than it holds must not be loaded with DTW at all.
bool dtwPresetFits (WhisperDtwPreset preset, const WhisperTextDecoderShape& shape);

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
    int attemptUsed = 0;        // 1-based index of the attempt that loaded it; 0 when none did
    juce::String runtimeError;  // set when whisper.cpp has no compute device at all
};

// Loads the ggml backends if needed, checks the file (whisperModelFileProblem)
// and tries the attempts in turn, leaving out those with DTW when the file's
// decoder lacks the preset's heads. Never throws; whisper.cpp's own log, and
// why a file was refused, stay quiet unless TUNEWRIGHT_WHISPER_LOG is set in
// the environment.
LoadedWhisperModel loadWhisperModel (const juce::String& modelPath);

} // namespace cvt::tunewright
