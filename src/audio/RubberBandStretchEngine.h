// The program's time-stretcher: gives Rubber Band's R3 engine the "consume m
// input frames, write exactly n output frames" contract of ITimeStretchEngine,
// with a pitch scale independent of speed. Owned by the PracticeEngine; tests
// and the engine benchmark also drive it directly.
//
// Three paths, one at a time: the input itself at speed 1 with no pitch
// change; a Rubber Band run for speed alone; and one made for pitch shifting,
// which costs about twice as much and so plays only while the pitch is not 1.
// Moving from one path to another, the next one starts on the recent past
// (every input frame is kept in a history ring) at the very frame the other
// one plays next, and the two crossfade over 20 ms.
//
// At speed 1 with no pitch change Rubber Band is not run at all: the output is
// the input sample for sample, delayed as the stretcher would delay it, and
// costs a copy. Each run fades in the first 5 ms after a reset (a seek, a loop
// start), pads its start with silence and drops the matching start delay, and
// plays from a FIFO held a block plus one large hop above empty; latency is
// read off the stretcher's own counts, so it stays exact whatever the speed.
#pragma once

#include "audio/HistoryRing.h"
#include "audio/RubberBandRun.h"
#include "audio/TimeStretchEngine.h"

#include <array>
#include <vector>

namespace cvt::tunewright
{

class RubberBandStretchEngine final : public ITimeStretchEngine
{
public:
    // The standard window sounds best; the short window costs about a third of
    // the CPU and has less latency.
    enum class Window
    {
        standard,
        shortWindow
    };

    // `never` keeps the stretcher running at speed 1 too (for comparisons).
    enum class Bypass
    {
        atUnity,
        never
    };

    explicit RubberBandStretchEngine (Window window = Window::shortWindow, Bypass bypass = Bypass::atUnity);
    ~RubberBandStretchEngine() override;

    void prepare (int32_t channelCount, double sampleRate) override;
    void reset() override;
    void setSpeedAndPitch (double speed, double pitchScale) override;
    void setFormantPreserved (bool preserved) override;
    void process (const float* const* inputs, int32_t inputFrames, float* const* outputs,
                  int32_t outputFrames) override;
    int32_t inputLatencySamples() const override;
    int32_t outputLatencySamples() const override;
    const char* backendName() const override;

    // For tests: output frames that had to be filled with silence after the run
    // started playing (0 when the FIFO never ran dry).
    int64_t underrunFrames() const noexcept
    {
        return plainRun.underrunFrames() + shiftingRun.underrunFrames() - underrunBaseline;
    }

    // For tests and the processor's diagnostics: the input frame (counted from the
    // first frame after the last reset) that the first frame of the last output
    // block came from; negative while the run still plays its leading silence.
    double sourceFrameOfLastBlock() const noexcept { return lastBlockSource; }

    // The last block came from the direct path alone (Rubber Band idle).
    bool playedDirectly() const override { return active == Lane::direct && fading == Lane::none; }

    // For tests: how many times the stretcher was started on the history.
    int64_t handOversToStretcher() const noexcept { return primes; }

private:
    enum class Lane
    {
        direct,   // the input, delayed
        plain,    // Rubber Band for speed alone
        shifting, // Rubber Band made for pitch shifting
        none
    };

    void writeHistory (const float* const* inputs, int frames);
    void calibrate();
    RubberBandRun& runOf (Lane lane) noexcept { return lane == Lane::shifting ? shiftingRun : plainRun; }
    double nextSourceOf (Lane lane) const noexcept;
    void startLaneAt (Lane lane, double at, int outputFrames);
    void renderLane (Lane lane, bool startedThisBlock, int inputFrames, float* const* outputs, int outputFrames);

    const Window window;
    const Bypass bypass;
    RubberBandRun plainRun;
    RubberBandRun shiftingRun;
    HistoryRing history;
    std::array<std::vector<float>, HistoryRing::maxChannels> fadeScratch;
    int channels = 2;
    double rate = 44100.0;
    int startFadeFrames = 1;
    int startFadeDone = 0;
    int handOverFrames = 882;

    double currentSpeed = 1.0;
    double requestedSpeed = 1.0;
    double pitchScale = 1.0;
    bool formantsPreserved = false;

    Lane active = Lane::direct;
    Lane fading = Lane::none;
    float activeWeight = 1.0f; // rises from 0 to 1 while a hand-over runs
    bool freshAfterReset = true;
    bool activeStartedThisBlock = false;
    int64_t directNext = 0;    // history index of the direct path's next frame
    bool directPlaced = false; // directNext chosen since reset
    int64_t directFirst = 0;   // ... and of the last block's first frame
    int directDelayBase = 0;   // the plain run's latency at speed 1 less its FIFO target
    int64_t primes = 0;
    int64_t underrunBaseline = 0;

    double lastBlockSource = 0.0;
    int32_t lastInputLatency = 0;
    int32_t lastOutputLatency = 0;
};

} // namespace cvt::tunewright
