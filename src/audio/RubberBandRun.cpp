#include "audio/RubberBandRun.h"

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
// The side's relation to the middle is measured over about this long.
constexpr double imageSeconds = 0.5;
} // namespace

RubberBandRun::RubberBandRun (bool shortWin, Pitch pitch) : shortWindow (shortWin), pitchMode (pitch)
{
}

RubberBandRun::~RubberBandRun() = default;

void RubberBandRun::prepare (int channelCount, double sampleRate, const HistoryRing& ring)
{
    history = &ring;
    channels = std::clamp (channelCount, 1, maxChannels);
    rate = sampleRate > 0.0 ? sampleRate : 44100.0;

    // Channels together: processed apart, the two sides drift in phase and a
    // band mix sounds wider than it was recorded. High consistency (for the run
    // that shifts pitch): the scale may move while playing, and cross 1, without
    // a step; it keeps a resampler running, which costs as much again.
    RubberBandStretcher::Options options = RubberBandStretcher::OptionProcessRealTime
                                           | RubberBandStretcher::OptionEngineFiner
                                           | RubberBandStretcher::OptionThreadingNever
                                           | RubberBandStretcher::OptionChannelsTogether;
    if (pitchMode == Pitch::shifting)
        options |= RubberBandStretcher::OptionPitchHighConsistency;
    if (shortWindow)
        options |= RubberBandStretcher::OptionWindowShort;

    stretcher = std::make_unique<RubberBandStretcher> ((size_t) std::lround (rate), (size_t) channels, options, 1.0, 1.0);
    stretcher->setMaxProcessSize (feedChunk);
    appliedPitch = 1.0;
    appliedFormants = false;
    used = running = false;

    // Before any input, the frames still required are exactly the analysis window.
    windowSourceSize = (int) stretcher->getSamplesRequired();
    startPad = (int) stretcher->getPreferredStartPad();
    startDelay = (int) stretcher->getStartDelay();
    // R3 centres its frames on the longest FFT, which the short window's source
    // exceeds by one read-ahead hop of 512 frames; the standard window's source is
    // the longest FFT itself.
    centreOffset = shortWindow ? 256 : 0;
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
    for (auto& scratch : midSide)
        scratch.assign ((size_t) feedChunk, 0.0f);
    underruns = 0;
}

void RubberBandRun::applyPitchAndFormants (double pitchScale, bool formants)
{
    const double scale = pitchMode == Pitch::shifting ? pitchScale : 1.0;
    if (appliedPitch != scale)
    {
        stretcher->setPitchScale (scale);
        appliedPitch = scale;
    }
    if (appliedFormants != formants)
    {
        stretcher->setFormantOption (formants ? RubberBandStretcher::OptionFormantPreserved
                                              : RubberBandStretcher::OptionFormantShifted);
        appliedFormants = formants;
    }
}

void RubberBandRun::begin (double ratio, double pitchScale, bool formants)
{
    // Start delay and pad depend on the ratio and scale in force, so a run starts
    // with its first block.
    if (used)
        stretcher->reset();
    used = true;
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
    applyPitchAndFormants (pitchScale, formants);
    stretcher->setTimeRatio (ratio);
    startDelay = (int) stretcher->getStartDelay();
    startPad = (int) stretcher->getPreferredStartPad();
    dropRemaining = startDelay;
    running = true;
    feedSilence (startPad);
    paddedInputFed = startPad;
}

void RubberBandRun::start (int64_t firstFrame, double speed, double pitchScale, bool formants)
{
    currentSpeed = speed;
    origin = firstFrame;
    begin (1.0 / speed, pitchScale, formants);
}

void RubberBandRun::startAt (double at, int outputFrames, double speed, double pitchScale, bool formants)
{
    // The stretcher starts on the recent past: enough before `at` for its output
    // to have settled there. The frames that come out before that one are
    // dropped, found through the map of output to input, so that the FIFO head
    // plays what the other path would have played next.
    currentSpeed = speed;
    const int64_t lead = windowSourceSize + outputFrames;
    const auto target = (int64_t) std::llround (at);
    origin = target - lead;
    begin (1.0 / speed, pitchScale, formants);
    feedHistory (origin, history->written);
    paddedInputFed += history->written - origin;
    recordMapPoint();

    int64_t head = lead;
    for (int pass = 0; pass < 2; ++pass)
        head += std::llround (((double) lead - sourceOfOutputFrame (head, speed) + speed * outputCorrection) / speed);
    const int drop = (int) std::clamp<int64_t> (head, 0, fifoCount);
    fifoRead = (fifoRead + drop) % fifoCapacity;
    fifoCount -= drop;
    alignedDelivered += drop;
    delivering = fifoCount >= outputFrames;
    averageLevel = fifoCount;
}

void RubberBandRun::process (int64_t from, double speed, double pitchScale, bool formants, float* const* outputs,
                             int outputFrames)
{
    currentSpeed = speed;
    applyPitchAndFormants (pitchScale, formants);

    // Output per call equals n on average when the ratio is n / m; the correction
    // only absorbs the stretcher's rounding of hops so the FIFO neither drains nor grows.
    if (delivering)
    {
        const auto target = (double) fifoTarget (outputFrames);
        averageLevel += ((double) fifoCount - averageLevel) * levelSmoothing;
        ratioCorrection = 1.0 + std::clamp ((target - averageLevel) / rate * correctionPerSecondOfError, -maxCorrection, maxCorrection);
    }
    stretcher->setTimeRatio (std::clamp (ratioCorrection / currentSpeed, minTimeRatio, maxTimeRatio));

    if (history->written > from)
    {
        feedHistory (from, history->written);
        paddedInputFed += history->written - from;
    }
    recordMapPoint();
    finishBlock (outputs, outputFrames);
}

void RubberBandRun::deliverBlock (float* const* outputs, int outputFrames)
{
    finishBlock (outputs, outputFrames);
}

void RubberBandRun::finishBlock (float* const* outputs, int outputFrames)
{
    if (outputFrames <= 0)
        return;

    // The first frame of this block: the FIFO head, or while still silent, as many
    // frames before the first aligned frame as remain to be waited for.
    const int64_t firstAligned = delivering || fifoCount >= fifoTarget (outputFrames)
                                     ? alignedDelivered
                                     : alignedDelivered - (fifoTarget (outputFrames) - fifoCount);
    deliver (outputs, outputFrames);

    blockSource = (double) origin + sourceOfOutputFrame (firstAligned, currentSpeed) - currentSpeed * outputCorrection;
    lastInputLatency = (int32_t) (history->written - origin - consumedInput);
    lastOutputLatency = (int32_t) (nextCentreOutputIndex() - firstAligned) + outputCorrection;
}

double RubberBandRun::nextSource() const noexcept
{
    return (double) origin + sourceOfOutputFrame (alignedDelivered, currentSpeed) - currentSpeed * outputCorrection;
}

void RubberBandRun::feedSilence (int frames)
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

void RubberBandRun::feedHistory (int64_t from, int64_t to)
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
        const int count = (int) std::min<int64_t> ({ (int64_t) feedChunk, to - from, (int64_t) HistoryRing::runLength (from) });
        if (channels == 2)
        {
            const float* left = history->contiguous (0, from);
            const float* right = history->contiguous (1, from);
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
            chunkPointers[0] = history->contiguous (0, from);
        }
        stretcher->process (chunkPointers, (size_t) count, false);
        from += count;
        retrieveAvailable();
    }
}

void RubberBandRun::retrieveAvailable()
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

int64_t RubberBandRun::nextCentreOutputIndex() const noexcept
{
    return alignedRetrieved + startDelay - dropRemaining - centreOffset;
}

void RubberBandRun::recordMapPoint()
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

double RubberBandRun::sourceOfOutputFrame (int64_t alignedIndex, double speed) const noexcept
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

int RubberBandRun::fifoTarget (int blockFrames) const noexcept
{
    // Small blocks count as 256 frames: the hops still arrive 640 frames at a time.
    return std::max (blockFrames, 256) + guardFrames;
}

void RubberBandRun::deliver (float* const* outputs, int frames)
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
        restoreImage (outputs, fromFifo);
    fifoRead = (fifoRead + fromFifo) % fifoCapacity;
    fifoCount -= fromFifo;
    alignedDelivered += fromFifo;
    underruns += frames - fromFifo;
}

void RubberBandRun::restoreImage (float* const* outputs, int frames) noexcept
{
    ImageStatistics block;
    for (int i = 0; i < frames; ++i)
        block.add (outputs[0][i], outputs[1][i]);
    outputImage.fold (block, std::exp (-(double) frames / (imageSeconds * rate)));
    float gainTo = 1.0f, leakTo = 0.0f;
    outputImage.sideCorrection (inputImage, gainTo, leakTo);
    const float gainStep = (gainTo - sideGain) / (float) frames;
    const float leakStep = (leakTo - sideLeak) / (float) frames;
    for (int i = 0; i < frames; ++i)
    {
        const float mid = outputs[0][i];
        const float side = outputs[1][i] * (sideGain + gainStep * (float) (i + 1)) + mid * (sideLeak + leakStep * (float) (i + 1));
        outputs[0][i] = mid + side;
        outputs[1][i] = mid - side;
    }
    sideGain = gainTo;
    sideLeak = leakTo;
}

} // namespace cvt::tunewright
