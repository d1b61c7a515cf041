/*
 * Builds one log-probability matrix on a fixed grid of 320-sample frames for the whole signal,
 * from model runs on long overlapping windows. Each window is normalised, handed to the runner,
 * and its rows are log-softmaxed straight into the output at the window's frame offset. A
 * per-frame flag lets the first window that writes a frame keep it, so later windows only fill
 * frames not yet written. Frames that no window wrote end up with the same low value for every
 * symbol.
 */
#include "align/EmissionStitching.h"

#include <algorithm>
#include <cmath>

namespace cvt::tunewright::align
{
namespace
{
constexpr size_t samplesPerFrame = 320;  // 20 ms at 16 kHz
constexpr size_t frameWindow = 400;      // 25 ms of receptive field per frame
constexpr size_t shortestWindow = 4000;  // a quarter second: too little for the model to hear anything
constexpr float neverHeard = -18.420681f;  // ln 1e-8 for every symbol

// Zero mean, unit (population) variance: what the model was trained on.
void normaliseWindow (const float* in, size_t count, std::vector<float>& out)
{
    // Resized rather than reallocated, so the caller's buffer is reused from window to window.
    out.resize (count);
    double sum = 0.0;
    for (size_t i = 0; i < count; ++i)
        sum += in[i];
    const double mean = sum / (double) count;
    double squares = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        const double d = in[i] - mean;
        squares += d * d;
    }
    // The 1e-7 keeps the division finite on a silent window: with all samples equal, squares is 0
    // and every output is 0 rather than NaN.
    const double scale = 1.0 / std::sqrt (squares / (double) count + 1.0e-7);
    for (size_t i = 0; i < count; ++i)
        out[i] = (float) ((in[i] - mean) * scale);
}

// Subtracts the largest logit before exponentiating so exp cannot overflow. Each output is logit
// minus (max + log Σ exp(logit − max)), which is the log-softmax, and each row's exp sums to 1.
void logSoftmaxInto (const float* logits, float* row)
{
    float highest = logits[0];
    for (int k = 1; k < kVocabSize; ++k)
        highest = std::max (highest, logits[k]);
    double sum = 0.0;
    for (int k = 0; k < kVocabSize; ++k)
        sum += std::exp ((double) logits[k] - highest);
    const double norm = highest + std::log (sum);
    for (int k = 0; k < kVocabSize; ++k)
        row[k] = (float) (logits[k] - norm);
}
} // namespace

int32_t emissionFrameCount (size_t numSamples16k) noexcept
{
    if (numSamples16k < kMinEmissionSamples)
        return 0;
    // Example: 16000 samples give (16000 − 400) / 320 + 1 = 48 + 1 = 49 frames, with the remainder
    // 240 dropped by integer division.
    return (int32_t) ((numSamples16k - frameWindow) / samplesPerFrame + 1);
}

int32_t computeEmissions (const float* samples16k,
                          size_t numSamples,
                          const EmissionRunner& run,
                          Emissions& out,
                          const EmissionProgress& progress,
                          const StitchOptions& options)
{
    // Reset first, so the early failure below leaves `out` empty.
    out = {};
    if (samples16k == nullptr || numSamples < kMinEmissionSamples || ! run)
        return emissionsFailed;

    const int32_t totalFrames = emissionFrameCount (numSamples);
    out.numFrames = totalFrames;
    out.vocabSize = kVocabSize;
    // Sized for the whole signal up front. Each window writes into its slice in place.
    out.logProbs.assign ((size_t) totalFrames * (size_t) kVocabSize, 0.0f);
    std::vector<uint8_t> filled ((size_t) totalFrames, 0);

    const size_t windowLength = (size_t) std::max (1, options.windowSeconds) * 16000;
    const size_t hop = (size_t) std::max (1, options.hopSeconds) * 16000;
    const size_t margin = (size_t) std::max (0, options.marginSeconds) * 16000;
    // With the default 2 s margin, 32000 samples / 640 gives 50 frames, which is one second cut
    // from each inner border.
    const int trim = (int) (margin / 640);  // half the margin, in frames
    // A window starting this late would only repeat what the one before heard.
    const size_t lastUsefulStart = margin >= numSamples ? 1 : numSamples - margin;

    std::vector<float> window;
    std::vector<float> logits;
    for (size_t start = 0;; start += hop)
    {
        if (progress && ! progress ((double) start / (double) numSamples))
            return emissionsCancelled;

        // No underflow: the start is 0, or it passed the `start + hop < lastUsefulStart <=
        // numSamples` check of the previous round.
        const size_t length = std::min (numSamples - start, windowLength);
        const bool reachesEnd = start + length >= numSamples;
        // Windows shorter than shortestWindow are never run. Their frames stay unfilled and get
        // the fallback row below, which is also what happens to a whole signal under 4000 samples.
        if (length >= shortestWindow)
        {
            normaliseWindow (samples16k + start, length, window);
            int frames = 0;
            logits.clear();
            if (! run (window.data(), length, logits, frames) || frames <= 0
                || logits.size() != (size_t) frames * (size_t) kVocabSize)
                return emissionsFailed;

            // The first window keeps its leading frames and the window that reaches the end keeps
            // its trailing ones, because no other window covers those frames.
            const int first = start == 0 ? 0 : trim;
            const int last = reachesEnd ? frames : frames - trim;
            // Starts are multiples of 16000 (whole seconds), which is 50 × 320, so this division
            // is exact. A window at 16 s starts at frame 800.
            const int64_t offset = (int64_t) (start / samplesPerFrame);
            for (int j = first; j < last; ++j)
            {
                const int64_t global = offset + j;
                if (global < 0 || global >= totalFrames || filled[(size_t) global] != 0)
                    continue;  // the earlier window heard this frame with more context before it
                logSoftmaxInto (logits.data() + (size_t) j * kVocabSize,
                                out.logProbs.data() + (size_t) global * kVocabSize);
                filled[(size_t) global] = 1;
            }
        }

        if (reachesEnd || start + hop >= lastUsefulStart)
            break;
    }

    // Any frame left unwritten gets the same log-probability for every symbol.
    for (int32_t f = 0; f < totalFrames; ++f)
        if (filled[(size_t) f] == 0)
            std::fill_n (out.logProbs.begin() + (ptrdiff_t) f * kVocabSize, kVocabSize, neverHeard);

    // The final report's return value is ignored, because the work is already complete.
    if (progress)
        progress (1.0);
    return emissionsOk;
}

} // namespace cvt::tunewright::align
