// The program's time-stretcher: an adapter that gives Rubber Band's R3 engine
// (real-time mode, channels processed together so that the stereo image stays
// as recorded) the "consume m input frames, write exactly n output frames"
// contract of ITimeStretchEngine, with a pitch scale independent of speed.
// Owned by the PracticeEngine; tests and the engine benchmark also drive it
// directly.
//
// At speed 1 with no pitch change the input goes straight through, delayed by
// the stretcher's own latency, and Rubber Band is not run at all: the output is
// the input sample for sample and costs a copy. Every input frame is kept in a
// history ring, so that when speed or pitch leaves 1 the stretcher is started
// on the recent past, its output trimmed to line up with the direct path, and
// the two crossfade over 20 ms; coming back to 1 the direct path takes over at
// the delay the stretcher had reached, with the same crossfade.
//
// Rubber Band works push/pull with output in hop-sized chunks. The adapter fades
// in the first 5 ms of every run, pads its start with silence and drops the
// matching start delay, keeps the aligned output in a FIFO, and starts playing
// from the FIFO once it holds a block plus a guard of one large hop, so that it
// never runs dry. A slow correction of the time ratio keeps the FIFO level from
// drifting. Latency is read off the stretcher's own counts, so it stays exact
// whatever the speed.
#pragma once

#include "audio/StereoImage.h"
#include "audio/TimeStretchEngine.h"

#include <array>
#include <memory>
#include <vector>

namespace RubberBand
{
class RubberBandStretcher;
}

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
    int64_t underrunFrames() const noexcept { return underruns; }

    // For tests and the processor's diagnostics: the input frame (counted from the
    // first frame after the last reset) that the first frame of the last output
    // block came from; negative while the run still plays its leading silence.
    double sourceFrameOfLastBlock() const noexcept { return lastBlockSource; }

    // The last block came from the direct path alone (Rubber Band idle).
    bool playedDirectly() const override { return directWeight >= 1.0f && ! runStarted; }

    // For tests: how many times the stretcher was started on the history.
    int64_t handOversToStretcher() const noexcept { return primes; }

private:
    static constexpr int maxChannels = 2;
    static constexpr int feedChunk = 2048;
    static constexpr int fifoCapacity = 32768;
    static constexpr int mapCapacity = 128;
    static constexpr int historyCapacity = 1 << 15; // a power of two

    struct MapPoint
    {
        int64_t output = 0;  // aligned output frame index
        int64_t input = 0;   // input frame it came from
    };

    void startRun (double ratio);
    void applyPitchAndFormants();
    void writeHistory (const float* const* inputs, int frames);
    void feedSilence (int frames);
    void feedHistory (int64_t from, int64_t to);
    void primeOnHistory (int outputFrames);
    void stretchBlock (int inputFrames, float* const* outputs, int outputFrames);
    void finishStretchedBlock (float* const* outputs, int outputFrames);
    void mixDirect (float* const* outputs, int frames, bool wantDirect) noexcept;
    void calibrate();
    void retrieveAvailable();
    int64_t nextCentreOutputIndex() const noexcept;
    void recordMapPoint();
    double sourceOfOutputFrame (int64_t alignedIndex, double speed) const noexcept;
    int fifoTarget (int blockFrames) const noexcept;
    void deliver (float* const* outputs, int frames);

    const Window window;
    const Bypass bypass;
    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher;
    int channels = 2;
    double rate = 44100.0;
    int windowSourceSize = 0;
    int startPad = 0;
    int startDelay = 0;
    int guardFrames = 0;
    int centreOffset = 0;

    std::array<std::vector<float>, maxChannels> fifo;
    std::array<std::vector<float>, maxChannels> discard;
    std::vector<float> silence;
    std::array<std::vector<float>, maxChannels> midSide;
    ImageStatistics inputImage, outputImage;
    float sideGain = 1.0f, sideLeak = 0.0f;
    std::array<std::vector<float>, maxChannels> history;
    int startFadeFrames = 1;
    int startFadeDone = 0;
    int fifoRead = 0;
    int fifoCount = 0;

    std::array<MapPoint, mapCapacity> map {};
    int mapWrite = 0;
    int mapCount = 0;

    bool runStarted = false;
    bool delivering = false;
    int64_t paddedInputFed = 0;     // into this run, including the start pad
    int64_t inputFed = 0;           // input frames since reset (history index of the next one)
    int64_t runOrigin = 0;          // history index of the run's first input frame
    int64_t consumedInput = 0;      // real input index of the next analysis frame's centre
    int64_t dropRemaining = 0;      // start-delay frames still to be dropped
    int64_t alignedRetrieved = 0;   // aligned frames taken from the stretcher
    int64_t alignedDelivered = 0;   // aligned frames handed out (FIFO head index)
    double currentSpeed = 1.0;
    double averageLevel = 0.0;
    double ratioCorrection = 1.0;
    int64_t underruns = 0;
    double lastBlockSource = 0.0;
    int32_t lastInputLatency = 0;
    int32_t lastOutputLatency = 0;

    double requestedSpeed = 1.0;
    double pitchScale = 1.0, appliedPitch = 1.0;
    bool formantsPreserved = false, appliedFormants = false;
    bool freshAfterReset = true;
    bool stretcherUsed = false;
    float directWeight = 0.0f; // 1: the direct path alone
    int handOverFrames = 882;
    int64_t directNext = 0;    // history index of the direct path's next frame
    bool directPlaced = false; // directNext chosen since reset
    int outputCorrection = 0;  // output frames the resampler's delay adds
    int directDelayBase = 0;   // the stretcher's latency at speed 1 less its FIFO target
    int64_t primes = 0;
};

} // namespace cvt::tunewright
