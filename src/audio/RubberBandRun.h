// One Rubber Band R3 stretcher (real-time mode, channels processed together)
// fed from the input history, with the FIFO that gives it the "consume m input
// frames, write exactly n output frames" contract and the map of which input
// frame each output frame came from. The RubberBandStretchEngine owns two: one
// for speed alone, cheap, and one made for pitch shifting, whose scale may move
// while it plays. Audio thread once prepared; nothing here allocates.
//
// Stereo goes in as middle and side and comes back as left and right; the side
// is remade from itself and a touch of the middle so that, over the last half
// second, the two relate as they did in the input, which keeps the image's
// width and centre.
#pragma once

#include "audio/HistoryRing.h"
#include "audio/StereoImage.h"

#include <array>
#include <memory>
#include <vector>

namespace RubberBand
{
class RubberBandStretcher;
}

namespace cvt::tunewright
{

class RubberBandRun
{
public:
    enum class Pitch
    {
        fixed,   // always 1: no resampler, the cheapest way to change speed
        shifting // any scale, moving without a step (Rubber Band's high consistency)
    };

    RubberBandRun (bool shortWindow, Pitch pitch);
    ~RubberBandRun();

    // Not on the audio thread. `history` outlives the run.
    void prepare (int channels, double sampleRate, const HistoryRing& history);

    static constexpr int fifoCapacity = 32768;

    // The run rests; the next start begins afresh.
    void stop() noexcept { running = false; }
    bool isRunning() const noexcept { return running; }

    // Starts on the input from history index `origin` (the next block's first).
    void start (int64_t origin, double speed, double pitchScale, bool formants);

    // Starts on the recent past so that the next output frame is the input frame
    // `at`; feeds the history up to what is written and fills the FIFO.
    void startAt (double at, int outputFrames, double speed, double pitchScale, bool formants);

    // Feeds the history frames [from, history.written) and writes `outputFrames`.
    void process (int64_t from, double speed, double pitchScale, bool formants, float* const* outputs, int outputFrames);

    // After startAt(): writes the block from what the FIFO holds.
    void deliverBlock (float* const* outputs, int outputFrames);

    // The input frame (history index) of the next output frame.
    double nextSource() const noexcept;

    double lastBlockSource() const noexcept { return blockSource; }
    int32_t inputLatency() const noexcept { return lastInputLatency; }
    int32_t outputLatency() const noexcept { return lastOutputLatency; }
    int64_t underrunFrames() const noexcept { return underruns; }
    int fifoTarget (int blockFrames) const noexcept;

    // Output frames of delay that Rubber Band's own counts leave out (its
    // resampler's), measured by the owner once prepared.
    void setOutputCorrection (int frames) noexcept { outputCorrection = frames; }

private:
    static constexpr int maxChannels = 2;
    static constexpr int feedChunk = 2048;
    static constexpr int mapCapacity = 128;

    struct MapPoint
    {
        int64_t output = 0; // aligned output frame index
        int64_t input = 0;  // input frame of the run it came from
    };

    void begin (double ratio, double pitchScale, bool formants);
    void applyPitchAndFormants (double pitchScale, bool formants);
    void feedSilence (int frames);
    void feedHistory (int64_t from, int64_t to);
    void retrieveAvailable();
    int64_t nextCentreOutputIndex() const noexcept;
    void recordMapPoint();
    double sourceOfOutputFrame (int64_t alignedIndex, double speed) const noexcept;
    void deliver (float* const* outputs, int frames);
    void restoreImage (float* const* outputs, int frames) noexcept;
    void finishBlock (float* const* outputs, int outputFrames);

    const bool shortWindow;
    const Pitch pitchMode;
    const HistoryRing* history = nullptr;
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
    int fifoRead = 0;
    int fifoCount = 0;

    std::array<MapPoint, mapCapacity> map {};
    int mapWrite = 0;
    int mapCount = 0;

    bool running = false;
    bool used = false; // Rubber Band has been fed since it was made or reset
    bool delivering = false;
    int64_t origin = 0;           // history index of the run's first input frame
    int64_t paddedInputFed = 0;   // into this run, including the start pad
    int64_t consumedInput = 0;    // run input index of the next analysis frame's centre
    int64_t dropRemaining = 0;    // start-delay frames still to be dropped
    int64_t alignedRetrieved = 0; // aligned frames taken from the stretcher
    int64_t alignedDelivered = 0; // aligned frames handed out (FIFO head index)
    double currentSpeed = 1.0;
    double averageLevel = 0.0;
    double ratioCorrection = 1.0;
    double appliedPitch = 1.0;
    bool appliedFormants = false;
    int outputCorrection = 0;
    int64_t underruns = 0;
    double blockSource = 0.0;
    int32_t lastInputLatency = 0;
    int32_t lastOutputLatency = 0;
};

} // namespace cvt::tunewright
