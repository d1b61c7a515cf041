#include "audio/RubberBandStretchEngine.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>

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
} // namespace

RubberBandStretchEngine::RubberBandStretchEngine (Window w) : window (w)
{
    prepare (2, 44100.0);
}

RubberBandStretchEngine::~RubberBandStretchEngine() = default;

void RubberBandStretchEngine::prepare (int32_t channelCount, double sampleRate)
{
    channels = std::clamp<int> (channelCount < 1 ? 2 : channelCount, 1, maxChannels);
    rate = sampleRate > 0.0 ? sampleRate : 44100.0;

    RubberBandStretcher::Options options = RubberBandStretcher::OptionProcessRealTime
                                           | RubberBandStretcher::OptionEngineFiner
                                           | RubberBandStretcher::OptionThreadingNever;
    if (window == Window::shortWindow)
        options |= RubberBandStretcher::OptionWindowShort;

    stretcher = std::make_unique<RubberBandStretcher> ((size_t) std::lround (rate), (size_t) channels, options, 1.0, 1.0);
    stretcher->setMaxProcessSize (feedChunk);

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
    }
    silence.assign ((size_t) feedChunk, 0.0f);
    startFadeFrames = std::max (1, (int) std::lround (rate * 0.005));
    for (auto& scratch : fadeScratch)
        scratch.assign ((size_t) startFadeFrames, 0.0f);
    reset();
}

void RubberBandStretchEngine::reset()
{
    stretcher->reset();
    fifoRead = fifoCount = 0;
    mapWrite = mapCount = 0;
    runStarted = delivering = false;
    startFadeDone = 0;
    paddedInputFed = inputFed = consumedInput = 0;
    dropRemaining = alignedRetrieved = alignedDelivered = 0;
    currentSpeed = 1.0;
    averageLevel = 0.0;
    ratioCorrection = 1.0;
    lastBlockSource = 0.0;
    lastInputLatency = lastOutputLatency = 0;
}

void RubberBandStretchEngine::startRun (double ratio)
{
    // Start delay and pad depend on the ratio in force, so the run starts with the
    // first block rather than at reset().
    stretcher->setTimeRatio (ratio);
    startDelay = (int) stretcher->getStartDelay();
    dropRemaining = startDelay;
    runStarted = true;
    feed (nullptr, startPad, true);
    paddedInputFed = startPad;
}

void RubberBandStretchEngine::feed (const float* const* inputs, int frames, bool isSilence)
{
    const float* chunkPointers[maxChannels] {};
    for (int done = 0; done < frames;)
    {
        int count = std::min (feedChunk, frames - done);
        if (! isSilence && startFadeDone < startFadeFrames)
        {
            // A run may start in the middle of a waveform (a seek, a loop start):
            // the first frames rise from silence so that neither the stretcher's
            // analysis nor the listener meets a step.
            count = std::min (count, startFadeFrames - startFadeDone);
            for (int c = 0; c < channels; ++c)
            {
                for (int i = 0; i < count; ++i)
                    fadeScratch[(size_t) c][(size_t) i] = inputs[c][done + i] * (float) (startFadeDone + i + 1) / (float) (startFadeFrames + 1);
                chunkPointers[c] = fadeScratch[(size_t) c].data();
            }
            startFadeDone += count;
        }
        else
        {
            for (int c = 0; c < channels; ++c)
                chunkPointers[c] = isSilence ? silence.data() : inputs[c] + done;
        }
        stretcher->process (chunkPointers, (size_t) count, false);
        done += count;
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
    fifoRead = (fifoRead + fromFifo) % fifoCapacity;
    fifoCount -= fromFifo;
    alignedDelivered += fromFifo;
    underruns += frames - fromFifo;
}

void RubberBandStretchEngine::process (const float* const* inputs, int32_t inputFrames, float* const* outputs,
                                       int32_t outputFrames)
{
    if (inputFrames > 0 && outputFrames > 0)
        currentSpeed = std::clamp ((double) inputFrames / (double) outputFrames, 1.0 / maxTimeRatio, 1.0 / minTimeRatio);

    if (! runStarted)
        startRun (1.0 / currentSpeed);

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
        feed (inputs, inputFrames, false);
        paddedInputFed += inputFrames;
        inputFed += inputFrames;
    }
    recordMapPoint();
    if (outputFrames <= 0)
        return;

    // The first frame of this block: the FIFO head, or while still silent, as many
    // frames before the first aligned frame as remain to be waited for.
    const int64_t firstAligned = delivering || fifoCount >= fifoTarget (outputFrames)
                                     ? alignedDelivered
                                     : alignedDelivered - (fifoTarget (outputFrames) - fifoCount);
    deliver (outputs, outputFrames);

    lastBlockSource = sourceOfOutputFrame (firstAligned, currentSpeed);
    lastInputLatency = (int32_t) (inputFed - consumedInput);
    lastOutputLatency = (int32_t) (nextCentreOutputIndex() - firstAligned);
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
