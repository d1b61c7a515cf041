// Turns the acoustic model's per-window outputs into one Emissions matrix for
// the whole vocal: the 16 kHz signal is cut into overlapping windows, each
// window is normalised and run through the model, and the frames near window
// borders are trimmed so that every frame comes from the inside of a window.
// OnnxEmitter::compute calls it with the model as the runner; tests call it
// with runners of their own.
#pragma once

#include "align/Emissions.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace cvt::tunewright::align
{

struct StitchOptions
{
    int32_t windowSeconds = 20;  // bounds the model's memory
    int32_t hopSeconds = 16;     // consecutive windows overlap by window - hop
    int32_t marginSeconds = 2;   // half of it is trimmed at inner window borders
};

// Runs the model on `count` normalised samples: fills `logits` with
// frames x kVocabSize raw scores and sets `frames`. False when it failed.
using EmissionRunner = std::function<bool (const float* samples, size_t count, std::vector<float>& logits, int& frames)>;

// Receives the fraction done; returns false to stop.
using EmissionProgress = std::function<bool (double fraction)>;

enum EmissionStatus : int32_t
{
    emissionsOk = 0,
    emissionsCancelled = 1,
    emissionsFailed = 4
};

// Fewest 16 kHz samples that give two frames (one frame is 400 samples, then
// one per 320 more).
inline constexpr size_t kMinEmissionSamples = 720;

// (n - 400) / 320 + 1 frames of log-probabilities for n >= 720 samples.
int32_t emissionFrameCount (size_t numSamples16k) noexcept;

// Status: emissionsOk, emissionsCancelled (progress said stop) or
// emissionsFailed (too few samples, no runner, or a window the runner could
// not process or answered with a shape other than frames x kVocabSize).
int32_t computeEmissions (const float* samples16k,
                          size_t numSamples,
                          const EmissionRunner& run,
                          Emissions& out,
                          const EmissionProgress& progress,
                          const StitchOptions& options = {});

} // namespace cvt::tunewright::align
