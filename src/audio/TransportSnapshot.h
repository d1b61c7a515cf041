// What the practice engine publishes after every audio block: where the
// listener is, the transport and loop state, the clip flag and the meters.
// Readers on the message thread (editor, views, processor) copy it as one value
// through PracticeEngine::getSnapshot().
#pragma once

#include <array>
#include <cstdint>

namespace cvt::tunewright
{

struct TransportSnapshot
{
    static constexpr int spectrumBandCount = 64;
    static constexpr int waveformPointCount = 128;
    static constexpr int stemMeterCount = 16; // one per stem slot

    int64_t playheadSample = 0;     // what is heard now, in song samples (latency-compensated)
    int64_t numSamples = 0;         // song length; 0 without a song
    double sampleRate = 44100.0;    // the song's rate
    int64_t renderedFrames = 0;     // output frames rendered while playing, since construction
    double publishedAtMs = 0.0;     // high-resolution millisecond counter at publication
    double speed = 1.0;             // current (smoothed) speed
    double transposeSemitones = 0.0; // current (smoothed) transpose, cents included: +3.25 is 3 semitones 25 cents up
    bool formantPreserved = false;
    bool stretcherBypassed = false; // the last block played the source untouched (speed 1.0, no transpose)
    // Loop wraps since the engine was made: each time the read position went back
    // from B to A. A controller counts passes as differences of this counter.
    uint64_t loopPasses = 0;
    bool isPlaying = false;
    bool countingIn = false; // playing the count-in's clicks; the song waits at A
    bool atEnd = false;
    bool loopEnabled = false;
    int64_t loopStartSample = 0;
    int64_t loopEndSample = 0;
    uint64_t seekGeneration = 1;    // changes at every jump of the play position
    bool clipped = false;           // an output sample exceeded 0.99 since the last clear
    bool offlineBypass = false;     // the last block was non-real-time and rendered silence
    bool stemMixActive = false;     // the stem mix plays instead of the song
    bool noActiveStems = false;     // ... and no stem is audible under mute and solo
    float peakLeft = 0.0f;          // largest magnitude in the last block, after output gain
    float peakRight = 0.0f;
    // Largest magnitude each stem slot contributed (after its gain, before the
    // output gain) to the block's source frames, which the listener hears the
    // stretcher's latency later; 0 for slots that did not play.
    std::array<float, stemMeterCount> stemPeaks {};
    std::array<float, spectrumBandCount> spectrumBands {};   // 0 ... 1, low to high
    std::array<float, waveformPointCount> waveform {};       // 0 ... 1, oldest to newest
};

} // namespace cvt::tunewright
