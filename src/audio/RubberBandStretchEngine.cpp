#include "audio/RubberBandStretchEngine.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace cvt::tunewright
{
namespace
{
using RubberBand::RubberBandStretcher;

// The engine's speeds are 0.25 ... 1.5; the level correction stays within 2 %.
constexpr double minTimeRatio = 1.0 / 1.6;
constexpr double maxTimeRatio = 1.0 / 0.2;
constexpr double maxCorrection = 0.02;
// A FIFO level error of one second would ask for a 40 % change: far beyond the
// clamp, so in practice the correction is proportional for errors below 20 ms.
constexpr double correctionPerSecondOfError = 0.4;
constexpr double levelSmoothing = 0.05;
// 12 semitones and 50 cents either way.
// The side's level follows the middle's over about this long.
constexpr double imageSeconds = 0.5;
const double minPitchScale = std::exp2 (-12.5 / 12.0);
const double maxPitchScale = std::exp2 (12.5 / 12.0);
} // namespace

RubberBandStretchEngine::RubberBandStretchEngine (Window w, Bypass b) : window (w), bypass (b)
{
    prepare (2, 44100.0);
}

RubberBandStretchEngine::~RubberBandStretchEngine() = default;

void RubberBandStretchEngine::prepare (int32_t channelCount, double sampleRate)
{
    channels = std::clamp<int> (channelCount < 1 ? 2 : channelCount, 1, maxChannels);
    rate = sampleRate > 0.0 ? sampleRate : 44100.0;

    // Channels together: processed apart, the two sides drift in phase and a
    // band mix sounds wider than it was recorded. High consistency: the pitch
    // scale may move while playing (and cross 1) without a step.
    RubberBandStretcher::Options options = RubberBandStretcher::OptionProcessRealTime
                                           | RubberBandStretcher::OptionEngineFiner
                                           | RubberBandStretcher::OptionThreadingNever
                                           | RubberBandStretcher::OptionChannelsTogether
                                           | RubberBandStretcher::OptionPitchHighConsistency;
    if (window == Window::shortWindow)
        options |= RubberBandStretcher::OptionWindowShort;

    stretcher = std::make_unique<RubberBandStretcher> ((size_t) std::lround (rate), (size_t) channels, options, 1.0, 1.0);
    stretcher->setMaxProcessSize (feedChunk);
    appliedPitch = 1.0;
    appliedFormants = false;

    // Before any input, the frames still required are exactly the analysis window.
    windowSourceSize = (int) stretcher->getSamplesRequired();
    startPad = (int) stretcher->getPreferredStartPad();
    startDelay = (int) stretcher->getStartDelay();
    // R3 centres its frames on the longest FFT, which the short window's source
    // exceeds by one read-ahead hop of 512 frames; the standard window's source is
    // the longest FFT itself.
    centreOffset = window == Window::shortWindow ? 256 : 0;
    // After each block the FIFO is held a block plus this guard above empty, so
    // that R3's hops (up to 640 frames at 44.1 or 48 kHz) may arrive late without
    // it running dry; measured without an underrun at every constant speed and
    // through the engine's smoothed speed changes, for blocks of 32 to 2,048.
    guardFrames = 768 * std::max (1, (int) std::lround (rate / 48000.0));

    for (int c = 0; c < maxChannels; ++c)
    {
        fifo[(size_t) c].assign ((size_t) fifoCapacity, 0.0f);
        discard[(size_t) c].assign ((size_t) fifoCapacity, 0.0f);
        history[(size_t) c].assign ((size_t) historyCapacity, 0.0f);
    }
    silence.assign ((size_t) feedChunk, 0.0f);
    for (auto& scratch : midSide)
        scratch.assign ((size_t) feedChunk, 0.0f);
    startFadeFrames = std::max (1, (int) std::lround (rate * 0.005));
    handOverFrames = std::max (1, (int) std::lround (rate * 0.02));
    calibrate();
    reset();
}

void RubberBandStretchEngine::calibrate()
{
    constexpr int n = 512;
    const float* inputs[maxChannels] = { silence.data(), silence.data() };
    float* outputs[maxChannels] = { discard[0].data(), discard[1].data() };

    // Rubber Band's resampler sizes its buffers for the pitch scales it meets
    // (two sets, swapped at every change, each growing for lower ratios and for
    // finer fractions), on the audio thread: meeting the extremes here, twice
    // each, leaves nothing to grow later.
    reset();
    for (const double scale : { minPitchScale, minPitchScale * 1.0001, maxPitchScale, maxPitchScale * 0.9999,
                                1.0 + 1.0e-7 * std::sqrt (2.0), 1.0 - 1.0e-7 * std::sqrt (3.0), 1.0 })
    {
        pitchScale = scale;
        for (const int m : { n / 5, (int) (n * 1.6) })
        {
            currentSpeed = (double) m / n;
            for (int repeat = 0; repeat < 2; ++repeat)
            {
                writeHistory (inputs, m);
                stretchBlock (m, outputs, n);
            }
        }
    }
    pitchScale = 1.0;

    // The resampler keeps the longest filter it has needed, and with it a delay
    // that Rubber Band's own counts leave out: a burst, whose energy centroid
    // survives the stretch, shows how far the output lags what the counts say.
    // The same run gives the latency at speed 1, the direct path's delay after
    // a reset, so that the first hand-over finds the stretcher's output where the
    // direct path is.
    reset();
    outputCorrection = 0;
    constexpr int calls = 64;
    constexpr int64_t burstCentre = 40 * n;
    constexpr int burstHalf = 1024;
    std::vector<float> burst ((size_t) n), out;
    std::vector<double> blockSource;
    const float* burstInputs[maxChannels] = { burst.data(), burst.data() };
    double sum = 0.0;
    int counted = 0;
    for (int call = 0; call < calls; ++call)
    {
        for (int i = 0; i < n; ++i)
        {
            const auto d = (double) (call * n + i - burstCentre);
            burst[(size_t) i] = std::abs (d) < burstHalf ? (float) ((0.5 + 0.5 * std::cos (M_PI * d / burstHalf))
                                                                    * std::sin (2.0 * M_PI * d / 44.1))
                                                         : 0.0f;
        }
        writeHistory (burstInputs, n);
        stretchBlock (n, outputs, n);
        out.insert (out.end(), outputs[0], outputs[0] + n);
        blockSource.push_back (lastBlockSource);
        if (call >= 16 && call < 32)
        {
            sum += lastInputLatency + lastOutputLatency;
            ++counted;
        }
    }
    double weight = 0.0, moment = 0.0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        weight += (double) out[i] * out[i];
        moment += (double) out[i] * out[i] * (double) i;
    }
    if (weight > 0.0)
    {
        const double centre = moment / weight;
        const auto block = std::min ((size_t) (centre / n), blockSource.size() - 1);
        const double reported = blockSource[block] + (centre - (double) block * n);
        outputCorrection = (int) std::lround (reported - (double) burstCentre);
    }
    directDelayBase = (int) std::lround (sum / counted) + outputCorrection - fifoTarget (n);
    underruns = 0;
}

void RubberBandStretchEngine::reset()
{
    fifoRead = fifoCount = 0;
    mapWrite = mapCount = 0;
    runStarted = delivering = false;
    startFadeDone = 0;
    paddedInputFed = inputFed = consumedInput = runOrigin = 0;
    dropRemaining = alignedRetrieved = alignedDelivered = 0;
    currentSpeed = 1.0;
    averageLevel = 0.0;
    ratioCorrection = 1.0;
    lastBlockSource = 0.0;
    lastInputLatency = lastOutputLatency = 0;
    freshAfterReset = true;
    directPlaced = false;
}

void RubberBandStretchEngine::setSpeedAndPitch (double speed, double scale)
{
    requestedSpeed = speed;
    pitchScale = std::isfinite (scale) && scale > 0.0 ? std::clamp (scale, minPitchScale, maxPitchScale) : 1.0;
}

void RubberBandStretchEngine::setFormantPreserved (bool preserved)
{
    formantsPreserved = preserved;
}

void RubberBandStretchEngine::applyPitchAndFormants()
{
    if (appliedPitch != pitchScale)
    {
        stretcher->setPitchScale (pitchScale);
        appliedPitch = pitchScale;
    }
    if (appliedFormants != formantsPreserved)
    {
        stretcher->setFormantOption (formantsPreserved ? RubberBandStretcher::OptionFormantPreserved
                                                       : RubberBandStretcher::OptionFormantShifted);
        appliedFormants = formantsPreserved;
    }
}

void RubberBandStretchEngine::startRun (double ratio)
{
    // Start delay and pad depend on the ratio in force, so the run starts with the
    // first block rather than at reset().
    if (stretcherUsed)
        stretcher->reset();
    stretcherUsed = true;
    fifoRead = fifoCount = 0;
    mapWrite = mapCount = 0;
    delivering = false;
    paddedInputFed = consumedInput = 0;
    alignedRetrieved = alignedDelivered = 0;
    averageLevel = 0.0;
    ratioCorrection = 1.0;
    inputImage = outputImage = {};
    sideGain = 1.0f;
    sideLeak = 0.0f;
    applyPitchAndFormants();
    stretcher->setTimeRatio (ratio);
    startDelay = (int) stretcher->getStartDelay();
    startPad = (int) stretcher->getPreferredStartPad();
    dropRemaining = startDelay;
    runStarted = true;
    feedSilence (startPad);
    paddedInputFed = startPad;
}

void RubberBandStretchEngine::writeHistory (const float* const* inputs, int frames)
{
    // A run may start in the middle of a waveform (a seek, a loop start): its
    // first frames rise from silence so that neither the stretcher's analysis
    // nor the listener meets a step. The history keeps them faded, so both paths
    // play the same thing.
    for (int c = 0; c < channels; ++c)
    {
        float* ring = history[(size_t) c].data();
        for (int i = 0; i < frames; ++i)
        {
            float v = inputs[c][i];
            if (startFadeDone + i < startFadeFrames)
                v *= (float) (startFadeDone + i + 1) / (float) (startFadeFrames + 1);
            ring[(size_t) ((inputFed + i) & (historyCapacity - 1))] = v;
        }
    }
    startFadeDone = std::min (startFadeFrames, startFadeDone + frames);
    inputFed += frames;
}

void RubberBandStretchEngine::feedSilence (int frames)
{
    const float* chunkPointers[maxChannels] { silence.data(), silence.data() };
    for (int done = 0; done < frames;)
    {
        const int count = std::min (feedChunk, frames - done);
        stretcher->process (chunkPointers, (size_t) count, false);
        done += count;
        retrieveAvailable();
    }
}

void RubberBandStretchEngine::feedHistory (int64_t from, int64_t to)
{
    // Before the first frame since reset there is only silence.
    if (from < 0)
    {
        const int64_t zeros = std::min<int64_t> (to, 0) - from;
        feedSilence ((int) zeros);
        from += zeros;
    }
    const float* chunkPointers[maxChannels] {};
    while (from < to)
    {
        const auto at = (int) (from & (historyCapacity - 1));
        const int count = (int) std::min<int64_t> ({ (int64_t) feedChunk, to - from, (int64_t) (historyCapacity - at) });
        if (channels == 2)
        {
            const float* left = history[0].data() + at;
            const float* right = history[1].data() + at;
            ImageStatistics chunk;
            for (int i = 0; i < count; ++i)
            {
                const float mid = 0.5f * (left[i] + right[i]), side = 0.5f * (left[i] - right[i]);
                midSide[0][(size_t) i] = mid;
                midSide[1][(size_t) i] = side;
                chunk.add (mid, side);
            }
            inputImage.fold (chunk, std::exp (-(double) count / (imageSeconds * rate)));
            chunkPointers[0] = midSide[0].data();
            chunkPointers[1] = midSide[1].data();
        }
        else
        {
            for (int c = 0; c < channels; ++c)
                chunkPointers[c] = history[(size_t) c].data() + at;
        }
        stretcher->process (chunkPointers, (size_t) count, false);
        from += count;
        retrieveAvailable();
    }
}

void RubberBandStretchEngine::retrieveAvailable()
{
    float* pointers[maxChannels] {};
    for (int available = stretcher->available(); available > 0; available = stretcher->available())
    {
        if (dropRemaining > 0)
        {
            const int count = (int) std::min<int64_t> ({ (int64_t) available, dropRemaining, (int64_t) fifoCapacity });
            for (int c = 0; c < channels; ++c)
                pointers[c] = discard[(size_t) c].data();
            stretcher->retrieve (pointers, (size_t) count);
            dropRemaining -= count;
            continue;
        }

        const int writePosition = (fifoRead + fifoCount) % fifoCapacity;
        const int space = fifoCapacity - fifoCount;
        if (space == 0)
        {
            // Cannot happen while the engine keeps asking for output; drop rather
            // than grow, and keep the index bookkeeping right.
            const int count = std::min (available, fifoCapacity);
            for (int c = 0; c < channels; ++c)
                pointers[c] = discard[(size_t) c].data();
            stretcher->retrieve (pointers, (size_t) count);
            alignedRetrieved += count;
            alignedDelivered += count;
            continue;
        }

        const int count = std::min ({ available, space, fifoCapacity - writePosition });
        for (int c = 0; c < channels; ++c)
            pointers[c] = fifo[(size_t) c].data() + writePosition;
        stretcher->retrieve (pointers, (size_t) count);
        fifoCount += count;
        alignedRetrieved += count;
    }
}

int64_t RubberBandStretchEngine::nextCentreOutputIndex() const noexcept
{
    return alignedRetrieved + startDelay - dropRemaining - centreOffset;
}

void RubberBandStretchEngine::recordMapPoint()
{
    // After process() and a full retrieve the stretcher holds less than one window
    // of input (window minus the frames still required). R3 centres its next
    // analysis frame half its longest FFT into that window and synthesises it
    // half the longest FFT after the frames emitted so far. Since the start pad
    // and the dropped start delay are each half the window, both centres lie
    // `centreOffset` frames before the consumed and the emitted counts.
    const int64_t required = (int64_t) stretcher->getSamplesRequired();
    const int64_t held = windowSourceSize - required;
    consumedInput = paddedInputFed - held + windowSourceSize / 2 - startPad - centreOffset;
    const MapPoint point { nextCentreOutputIndex(), consumedInput };
    if (mapCount > 0 && map[(size_t) ((mapWrite + mapCapacity - 1) % mapCapacity)].output == point.output)
        return;
    map[(size_t) mapWrite] = point;
    mapWrite = (mapWrite + 1) % mapCapacity;
    mapCount = std::min (mapCount + 1, mapCapacity);
}

double RubberBandStretchEngine::sourceOfOutputFrame (int64_t alignedIndex, double speed) const noexcept
{
    if (mapCount == 0)
        return (double) alignedIndex * speed;

    // Newest point at or before the index, interpolating toward the one after it;
    // the map is ordered by output index.
    const auto pointAt = [this] (int age) -> const MapPoint& { return map[(size_t) ((mapWrite + mapCapacity - 1 - age) % mapCapacity)]; };
    for (int age = 0; age < mapCount; ++age)
    {
        const MapPoint& point = pointAt (age);
        if (point.output > alignedIndex)
            continue;
        if (age == 0)
            return (double) point.input + (double) (alignedIndex - point.output) * speed;
        const MapPoint& after = pointAt (age - 1);
        const double slope = (double) (after.input - point.input) / (double) (after.output - point.output);
        return (double) point.input + (double) (alignedIndex - point.output) * slope;
    }
    // Older than every point: extrapolate back from the oldest.
    const MapPoint& oldest = pointAt (mapCount - 1);
    return (double) oldest.input - (double) (oldest.output - alignedIndex) * speed;
}

int RubberBandStretchEngine::fifoTarget (int blockFrames) const noexcept
{
    // Small blocks count as 256 frames: the hops still arrive 640 frames at a time.
    return std::max (blockFrames, 256) + guardFrames;
}

void RubberBandStretchEngine::deliver (float* const* outputs, int frames)
{
    if (! delivering && fifoCount >= fifoTarget (frames))
        delivering = true;

    if (! delivering)
    {
        for (int c = 0; c < channels; ++c)
            std::fill (outputs[c], outputs[c] + frames, 0.0f);
        return;
    }

    const int fromFifo = std::min (frames, fifoCount);
    for (int c = 0; c < channels; ++c)
    {
        const int first = std::min (fromFifo, fifoCapacity - fifoRead);
        const float* source = fifo[(size_t) c].data();
        std::copy (source + fifoRead, source + fifoRead + first, outputs[c]);
        std::copy (source, source + (fromFifo - first), outputs[c] + first);
        std::fill (outputs[c] + fromFifo, outputs[c] + frames, 0.0f);
    }
    if (channels == 2 && fromFifo > 0)
    {
        // Each channel's phases drift a little on their own, which shifts the
        // balance of side and middle and how they go together. The side is
        // remade from itself and a touch of the middle so that, over the last
        // half second, the two relate as they did in the input: the image
        // keeps its width and its centre.
        ImageStatistics block;
        for (int i = 0; i < fromFifo; ++i)
            block.add (outputs[0][i], outputs[1][i]);
        outputImage.fold (block, std::exp (-(double) fromFifo / (imageSeconds * rate)));
        float gainTo = 1.0f, leakTo = 0.0f;
        outputImage.sideCorrection (inputImage, gainTo, leakTo);
        const float gainStep = (gainTo - sideGain) / (float) fromFifo;
        const float leakStep = (leakTo - sideLeak) / (float) fromFifo;
        for (int i = 0; i < fromFifo; ++i)
        {
            const float mid = outputs[0][i];
            const float side = outputs[1][i] * (sideGain + gainStep * (float) (i + 1)) + mid * (sideLeak + leakStep * (float) (i + 1));
            outputs[0][i] = mid + side;
            outputs[1][i] = mid - side;
        }
        sideGain = gainTo;
        sideLeak = leakTo;
    }
    fifoRead = (fifoRead + fromFifo) % fifoCapacity;
    fifoCount -= fromFifo;
    alignedDelivered += fromFifo;
    underruns += frames - fromFifo;
}

void RubberBandStretchEngine::primeOnHistory (int outputFrames)
{
    // The stretcher starts on the recent past: enough before the direct path's
    // next frame for its output to have settled there. The frames that come
    // out before that one are dropped, found through the map of output to
    // input, so that the FIFO head plays what the direct path would have played.
    ++primes;
    const int64_t lead = windowSourceSize + outputFrames;
    runOrigin = directNext - lead;
    startRun (1.0 / currentSpeed);
    feedHistory (runOrigin, inputFed);
    paddedInputFed += inputFed - runOrigin;
    recordMapPoint();

    int64_t head = lead;
    for (int pass = 0; pass < 2; ++pass)
        head += std::llround (((double) lead - sourceOfOutputFrame (head, currentSpeed) + currentSpeed * outputCorrection)
                              / currentSpeed);
    const int drop = (int) std::clamp<int64_t> (head, 0, fifoCount);
    fifoRead = (fifoRead + drop) % fifoCapacity;
    fifoCount -= drop;
    alignedDelivered += drop;
    delivering = fifoCount >= outputFrames;
    averageLevel = fifoCount;
}

void RubberBandStretchEngine::stretchBlock (int inputFrames, float* const* outputs, int outputFrames)
{
    if (! runStarted)
    {
        runOrigin = inputFed - inputFrames;
        startRun (1.0 / currentSpeed);
    }
    applyPitchAndFormants();

    // Output per call equals n on average when the ratio is n / m; the correction
    // only absorbs the stretcher's rounding of hops so the FIFO neither drains nor grows.
    if (delivering)
    {
        const auto target = (double) fifoTarget (outputFrames);
        averageLevel += ((double) fifoCount - averageLevel) * levelSmoothing;
        ratioCorrection = 1.0 + std::clamp ((target - averageLevel) / rate * correctionPerSecondOfError,
                                            -maxCorrection, maxCorrection);
    }
    stretcher->setTimeRatio (std::clamp (ratioCorrection / currentSpeed, minTimeRatio, maxTimeRatio));

    if (inputFrames > 0)
    {
        feedHistory (inputFed - inputFrames, inputFed);
        paddedInputFed += inputFrames;
    }
    recordMapPoint();
    finishStretchedBlock (outputs, outputFrames);
}

void RubberBandStretchEngine::finishStretchedBlock (float* const* outputs, int outputFrames)
{
    if (outputFrames <= 0)
        return;

    // The first frame of this block: the FIFO head, or while still silent, as many
    // frames before the first aligned frame as remain to be waited for.
    const int64_t firstAligned = delivering || fifoCount >= fifoTarget (outputFrames)
                                     ? alignedDelivered
                                     : alignedDelivered - (fifoTarget (outputFrames) - fifoCount);
    deliver (outputs, outputFrames);

    lastBlockSource = (double) runOrigin + sourceOfOutputFrame (firstAligned, currentSpeed)
                      - currentSpeed * outputCorrection;
    lastInputLatency = (int32_t) (inputFed - runOrigin - consumedInput);
    lastOutputLatency = (int32_t) (nextCentreOutputIndex() - firstAligned) + outputCorrection;
}

void RubberBandStretchEngine::mixDirect (float* const* outputs, int frames, bool wantDirect) noexcept
{
    // The direct path: the input from its own cursor on, faded against what the
    // stretcher wrote while the hand-over runs.
    const float target = wantDirect ? 1.0f : 0.0f;
    const float step = 1.0f / (float) handOverFrames;
    const int64_t first = directNext;
    float weight = directWeight;
    for (int c = 0; c < channels; ++c)
    {
        const float* ring = history[(size_t) c].data();
        weight = directWeight;
        for (int i = 0; i < frames; ++i)
        {
            weight = wantDirect ? std::min (target, weight + step) : std::max (target, weight - step);
            const int64_t at = first + i;
            const float direct = at >= 0 ? ring[(size_t) (at & (historyCapacity - 1))] : 0.0f;
            outputs[c][i] = runStarted ? weight * direct + (1.0f - weight) * outputs[c][i] : direct;
        }
    }
    directWeight = weight;
    directNext += frames;
}

void RubberBandStretchEngine::process (const float* const* inputs, int32_t inputFrames, float* const* outputs,
                                       int32_t outputFrames)
{
    if (inputFrames > 0 && outputFrames > 0)
        currentSpeed = std::clamp ((double) inputFrames / (double) outputFrames, 1.0 / maxTimeRatio, 1.0 / minTimeRatio);
    writeHistory (inputs, std::max (inputFrames, 0));

    const bool wantDirect = bypass == Bypass::atUnity && requestedSpeed == 1.0 && pitchScale == 1.0
                            && inputFrames == outputFrames && outputFrames > 0;
    if (freshAfterReset)
    {
        freshAfterReset = false;
        directWeight = wantDirect ? 1.0f : 0.0f;
    }
    if (! directPlaced)
    {
        directNext = inputFed - (directDelayBase + fifoTarget (std::max (outputFrames, 1)));
        directPlaced = true;
    }
    // The direct path never reads ahead of the input, nor further back than the
    // history holds.
    directNext = std::clamp<int64_t> (directNext, inputFed - historyCapacity / 2, inputFed - std::max (outputFrames, 0));

    const bool handOverToDirect = wantDirect && directWeight <= 0.0f;
    const bool stretcherNeeded = ! (wantDirect && directWeight >= 1.0f);
    if (stretcherNeeded && ! runStarted && directWeight > 0.0f)
    {
        primeOnHistory (std::max (outputFrames, 0));
        finishStretchedBlock (outputs, outputFrames);
    }
    else if (stretcherNeeded)
    {
        stretchBlock (std::max (inputFrames, 0), outputs, outputFrames);
    }
    if (outputFrames <= 0)
        return;

    // Coming back to speed 1 the direct path takes over where the stretcher is,
    // so that the two play the same moment while they crossfade.
    if (handOverToDirect && runStarted)
        directNext = std::clamp<int64_t> (std::llround (lastBlockSource), inputFed - historyCapacity / 2,
                                          inputFed - outputFrames);

    const int64_t directFirst = directNext;
    if (directWeight > 0.0f || wantDirect)
        mixDirect (outputs, outputFrames, wantDirect);

    if (directWeight >= 1.0f)
    {
        // The stretcher rests until speed or pitch leave 1 again.
        runStarted = false;
        delivering = false;
        lastInputLatency = (int32_t) (inputFed - directFirst);
        lastOutputLatency = 0;
        lastBlockSource = (double) directFirst;
    }
}

int32_t RubberBandStretchEngine::inputLatencySamples() const
{
    return lastInputLatency;
}

int32_t RubberBandStretchEngine::outputLatencySamples() const
{
    return lastOutputLatency;
}

const char* RubberBandStretchEngine::backendName() const
{
    return window == Window::shortWindow ? "Rubber Band Library " RUBBERBAND_VERSION " (R3 engine, short window; GPL)"
                                         : "Rubber Band Library " RUBBERBAND_VERSION " (R3 engine; GPL)";
}

} // namespace cvt::tunewright
