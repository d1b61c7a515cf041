// The practice engine's meters for the visualisers: a waveform of the last
// 1,024 output samples in 128 points and a 64-band log-spaced spectrum from a
// 1,024-point FFT, both smoothed over blocks. Fed by the engine on the audio
// thread; copied into the TransportSnapshot.
#pragma once

#include "audio/TransportSnapshot.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace cvt::tunewright
{

class EngineMeters
{
public:
    static constexpr int ringSize = 1024;

    EngineMeters();

    // Any thread while no block runs.
    void setSampleRate (double deviceRate) noexcept;
    void clear() noexcept;

    // Audio thread, allocation-free.
    void push (const float* mono, int count) noexcept;
    void fallBack() noexcept;  // nothing plays: the meters sink toward zero

    const std::array<float, TransportSnapshot::spectrumBandCount>& bands() const noexcept { return bandLevels; }
    const std::array<float, TransportSnapshot::waveformPointCount>& waveform() const noexcept { return waveformLevels; }

private:
    juce::dsp::FFT fft { 10 };
    double rate = 44100.0;
    std::array<float, ringSize> ring {};
    int writeIndex = 0;  // also the oldest sample
    std::array<float, 2 * ringSize> fftBuffer {};
    std::array<float, ringSize> window {};
    std::array<int, TransportSnapshot::spectrumBandCount> bandFirstBin {};
    std::array<int, TransportSnapshot::spectrumBandCount> bandEndBin {};
    std::array<float, TransportSnapshot::spectrumBandCount> bandLevels {};
    std::array<float, TransportSnapshot::waveformPointCount> waveformLevels {};
};

} // namespace cvt::tunewright
