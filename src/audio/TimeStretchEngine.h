// The interface of a time-stretcher that changes speed and pitch independently.
// The practice engine owns one and drives it from the audio thread; tests drive
// it directly. RubberBandStretchEngine is the implementation the program uses.
#pragma once

#include <cstdint>

namespace cvt::tunewright
{

class ITimeStretchEngine
{
public:
    virtual ~ITimeStretchEngine() = default;

    // Not on the audio thread while blocks are processed: may allocate.
    virtual void prepare (int32_t channelCount, double sampleRate) = 0;

    // Forgets all history, as after a jump of the play position. Real-time safe.
    virtual void reset() = 0;

    // What the next process() calls play: the engine's smoothed speed (on
    // average the ratio of input to output frames) and the pitch scale
    // (2^(semitones / 12)). At exactly 1 and 1 a stretcher may hand its input
    // through untouched. Real-time safe; stretchers that cannot shift pitch
    // ignore the scale.
    virtual void setSpeedAndPitch (double speed, double pitchScale) = 0;

    // Keeps the spectral envelope (the formants of a voice) where it was when
    // the pitch moves. Real-time safe.
    virtual void setFormantPreserved (bool preserved) = 0;

    // Consumes every one of `inputFrames` input frames and writes exactly
    // `outputFrames` frames; the ratio of the two is the playback speed. Real-time
    // safe: never allocates, locks or blocks.
    virtual void process (const float* const* inputs, int32_t inputFrames, float* const* outputs,
                          int32_t outputFrames) = 0;

    // Where the audio coming out stands: the first frame of the block process()
    // wrote last came from the input frame that lies inputLatencySamples() input
    // frames plus outputLatencySamples() output frames (each worth `speed` input
    // frames) before the next input frame. Valid after each process().
    virtual int32_t inputLatencySamples() const = 0;
    virtual int32_t outputLatencySamples() const = 0;

    // Whether the last block was the input handed through (see setSpeedAndPitch).
    virtual bool playedDirectly() const = 0;

    virtual const char* backendName() const = 0;
};

} // namespace cvt::tunewright
