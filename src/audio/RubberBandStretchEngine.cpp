#include "audio/RubberBandStretchEngine.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace cvt::tunewright
{
namespace
{
// 12 semitones and 50 cents either way.
const double minPitchScale = std::exp2 (-12.5 / 12.0);
const double maxPitchScale = std::exp2 (12.5 / 12.0);
// The longest block a hand-over crossfades; longer ones switch at once.
constexpr int fadeScratchFrames = 16384;
} // namespace

RubberBandStretchEngine::RubberBandStretchEngine (Window w, Bypass b)
    : window (w),
      bypass (b),
      plainRun (w == Window::shortWindow, RubberBandRun::Pitch::fixed),
      shiftingRun (w == Window::shortWindow, RubberBandRun::Pitch::shifting)
{
    prepare (2, 44100.0);
}

RubberBandStretchEngine::~RubberBandStretchEngine() = default;

void RubberBandStretchEngine::prepare (int32_t channelCount, double sampleRate)
{
    channels = std::clamp<int> (channelCount < 1 ? 2 : channelCount, 1, HistoryRing::maxChannels);
    rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    history.prepare (channels);
    plainRun.prepare (channels, rate, history);
    shiftingRun.prepare (channels, rate, history);
    for (auto& scratch : fadeScratch)
        scratch.assign ((size_t) fadeScratchFrames, 0.0f);
    startFadeFrames = std::max (1, (int) std::lround (rate * 0.005));
    handOverFrames = std::max (1, (int) std::lround (rate * 0.02));
    calibrate();
    reset();
}

void RubberBandStretchEngine::calibrate()
{
    constexpr int n = 512;
    std::vector<float> zeros ((size_t) (2 * n), 0.0f), out ((size_t) n), out2 ((size_t) n);
    float* outputs[2] = { out.data(), out2.data() };
    const auto feedBlock = [&] (RubberBandRun& run, const float* const* inputs, int m, double scale) {
        writeHistory (inputs, m);
        const int64_t from = history.written - m;
        if (! run.isRunning())
            run.start (from, (double) m / n, scale, false);
        run.process (from, (double) m / n, scale, false, outputs, n);
    };
    const auto restart = [&] {
        history.written = 0;
        startFadeDone = 0;
        plainRun.stop();
        shiftingRun.stop();
    };

    // Rubber Band's resampler sizes its buffers for the pitch scales it meets
    // (two sets, swapped at every change, each growing for lower ratios and for
    // finer fractions), on the audio thread: meeting the extremes here, twice
    // each, leaves nothing to grow later.
    const float* silent[2] = { zeros.data(), zeros.data() };
    restart();
    for (const double scale : { minPitchScale, minPitchScale * 1.0001, maxPitchScale, maxPitchScale * 0.9999,
                                1.0 + 1.0e-7 * std::sqrt (2.0), 1.0 - 1.0e-7 * std::sqrt (3.0), 1.0 })
        for (const int m : { n / 5, (int) (n * 1.6) })
            for (int repeat = 0; repeat < 2; ++repeat)
                feedBlock (shiftingRun, silent, m, scale);

    // Each run's resampler (the shifting one keeps the longest filter it has
    // needed) adds a delay that Rubber Band's own counts leave out: a burst,
    // whose energy centroid survives the stretch, shows how far the output lags
    // what the counts say. The plain run's latency at speed 1 is the direct
    // path's delay after a reset, so that the first hand-over finds the
    // stretcher's output where the direct path is.
    for (RubberBandRun* run : { &shiftingRun, &plainRun })
    {
        restart();
        run->setOutputCorrection (0);
        constexpr int calls = 64;
        constexpr int64_t burstCentre = 40 * n;
        constexpr int burstHalf = 1024;
        std::vector<float> burst ((size_t) n), heard;
        std::vector<double> blockSource;
        const float* burstInputs[2] = { burst.data(), burst.data() };
        double sum = 0.0;
        int counted = 0;
        for (int call = 0; call < calls; ++call)
        {
            for (int i = 0; i < n; ++i)
            {
                const auto d = (double) (call * n + i - burstCentre);
                burst[(size_t) i] = std::abs (d) < burstHalf
                                        ? (float) ((0.5 + 0.5 * std::cos (M_PI * d / burstHalf)) * std::sin (2.0 * M_PI * d / 44.1))
                                        : 0.0f;
            }
            feedBlock (*run, burstInputs, n, 1.0);
            heard.insert (heard.end(), out.begin(), out.end());
            blockSource.push_back (run->lastBlockSource());
            if (call >= 16 && call < 32)
            {
                sum += run->inputLatency() + run->outputLatency();
                ++counted;
            }
        }
        double weight = 0.0, moment = 0.0;
        for (size_t i = 0; i < heard.size(); ++i)
        {
            weight += (double) heard[i] * heard[i];
            moment += (double) heard[i] * heard[i] * (double) i;
        }
        int correction = 0;
        if (weight > 0.0)
        {
            const double centre = moment / weight;
            const auto block = std::min ((size_t) (centre / n), blockSource.size() - 1);
            const double reported = blockSource[block] + (centre - (double) block * n);
            correction = (int) std::lround (reported - (double) burstCentre);
        }
        run->setOutputCorrection (correction);
        directDelayBase = (int) std::lround (sum / counted) + correction - run->fifoTarget (n);
    }
    restart();
    underrunBaseline = plainRun.underrunFrames() + shiftingRun.underrunFrames();
}

void RubberBandStretchEngine::reset()
{
    history.written = 0;
    startFadeDone = 0;
    plainRun.stop();
    shiftingRun.stop();
    currentSpeed = 1.0;
    fading = Lane::none;
    activeWeight = 1.0f;
    freshAfterReset = true;
    directPlaced = false;
    lastBlockSource = 0.0;
    lastInputLatency = lastOutputLatency = 0;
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

void RubberBandStretchEngine::writeHistory (const float* const* inputs, int frames)
{
    // A run may start in the middle of a waveform (a seek, a loop start): its
    // first frames rise from silence so that neither the stretcher's analysis
    // nor the listener meets a step. The history keeps them faded, so every
    // path plays the same thing.
    for (int c = 0; c < channels; ++c)
    {
        float* ring = history.samples[(size_t) c].data();
        for (int i = 0; i < frames; ++i)
        {
            float v = inputs[c][i];
            if (startFadeDone + i < startFadeFrames)
                v *= (float) (startFadeDone + i + 1) / (float) (startFadeFrames + 1);
            ring[(size_t) ((history.written + i) & (HistoryRing::capacity - 1))] = v;
        }
    }
    startFadeDone = std::min (startFadeFrames, startFadeDone + frames);
    history.written += frames;
}

double RubberBandStretchEngine::nextSourceOf (Lane lane) const noexcept
{
    if (lane == Lane::plain && plainRun.isRunning())
        return plainRun.nextSource();
    if (lane == Lane::shifting && shiftingRun.isRunning())
        return shiftingRun.nextSource();
    return (double) directNext;
}

void RubberBandStretchEngine::startLaneAt (Lane lane, double at, int outputFrames)
{
    if (lane == Lane::direct)
    {
        directNext = std::llround (at);
        return;
    }
    ++primes;
    runOf (lane).startAt (at, outputFrames, currentSpeed, pitchScale, formantsPreserved);
}

void RubberBandStretchEngine::renderLane (Lane lane, bool startedThisBlock, int inputFrames, float* const* outputs,
                                          int outputFrames)
{
    if (lane == Lane::direct)
    {
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < outputFrames; ++i)
                outputs[c][i] = history.at (c, directNext + i);
        directNext += outputFrames;
        return;
    }
    auto& run = runOf (lane);
    if (startedThisBlock)
    {
        run.deliverBlock (outputs, outputFrames);
        return;
    }
    const int64_t from = history.written - inputFrames;
    if (! run.isRunning())
        run.start (from, currentSpeed, pitchScale, formantsPreserved);
    run.process (from, currentSpeed, pitchScale, formantsPreserved, outputs, outputFrames);
}

void RubberBandStretchEngine::process (const float* const* inputs, int32_t inputFrames, float* const* outputs,
                                       int32_t outputFrames)
{
    if (inputFrames > 0 && outputFrames > 0)
        currentSpeed = std::clamp ((double) inputFrames / (double) outputFrames, 0.2, 1.6);
    inputFrames = std::max (inputFrames, 0);
    writeHistory (inputs, inputFrames);
    if (outputFrames <= 0)
        return;

    const bool unity = requestedSpeed == 1.0 && inputFrames == outputFrames;
    const Lane target = pitchScale != 1.0 ? Lane::shifting
                                          : (bypass == Bypass::atUnity && unity ? Lane::direct : Lane::plain);
    if (! directPlaced)
    {
        directNext = history.written - (directDelayBase + plainRun.fifoTarget (outputFrames));
        directPlaced = true;
    }
    // The direct path never reads ahead of the input, nor further back than the
    // history holds.
    directNext = std::clamp<int64_t> (directNext, history.written - HistoryRing::capacity / 2,
                                      history.written - outputFrames);

    bool activeStarted = false;
    if (freshAfterReset)
    {
        freshAfterReset = false;
        active = target;
        fading = Lane::none;
        activeWeight = 1.0f;
    }
    else if (target != active)
    {
        if (fading == Lane::none)
        {
            // The next path starts at the very frame the current one plays next.
            const double at = nextSourceOf (active);
            fading = active;
            active = target;
            activeWeight = 0.0f;
            startLaneAt (active, at, outputFrames);
            activeStarted = active != Lane::direct;
        }
        else if (target == fading)
        {
            std::swap (active, fading);
            activeWeight = 1.0f - activeWeight;
        }
        // A third path waits until the hand-over under way has finished.
    }
    if (fading != Lane::none && outputFrames > fadeScratchFrames)
    {
        if (fading != Lane::direct)
            runOf (fading).stop();
        fading = Lane::none;
        activeWeight = 1.0f;
    }

    directFirst = directNext;
    renderLane (active, activeStarted, inputFrames, outputs, outputFrames);

    if (fading != Lane::none)
    {
        float* faded[2] = { fadeScratch[0].data(), fadeScratch[1].data() };
        renderLane (fading, false, inputFrames, faded, outputFrames);
        const float step = 1.0f / (float) handOverFrames;
        float weight = activeWeight;
        for (int c = 0; c < channels; ++c)
        {
            weight = activeWeight;
            for (int i = 0; i < outputFrames; ++i)
            {
                weight = std::min (1.0f, weight + step);
                outputs[c][i] = weight * outputs[c][i] + (1.0f - weight) * faded[c][i];
            }
        }
        activeWeight = weight;
        if (activeWeight >= 1.0f)
        {
            if (fading != Lane::direct)
                runOf (fading).stop();
            fading = Lane::none;
        }
    }
    // Paths that play no part rest.
    if (active != Lane::plain && fading != Lane::plain)
        plainRun.stop();
    if (active != Lane::shifting && fading != Lane::shifting)
        shiftingRun.stop();

    if (active == Lane::direct)
    {
        lastBlockSource = (double) directFirst;
        lastInputLatency = (int32_t) (history.written - directFirst);
        lastOutputLatency = 0;
    }
    else
    {
        const auto& run = runOf (active);
        lastBlockSource = run.lastBlockSource();
        lastInputLatency = run.inputLatency();
        lastOutputLatency = run.outputLatency();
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
