#include "audio/EngineMeters.h"

#include <algorithm>
#include <cmath>

namespace cvt::tunewright
{

EngineMeters::EngineMeters()
{
    for (int j = 0; j < ringSize; ++j)
        window[(size_t) j] = 0.5f * (1.0f - std::cos (2.0f * juce::MathConstants<float>::pi * (float) j / (float) (ringSize - 1)));
    setSampleRate (44100.0);
}

void EngineMeters::setSampleRate (double deviceRate) noexcept
{
    rate = deviceRate > 0.0 ? deviceRate : 44100.0;

    // Bands spaced evenly in log frequency from 30 Hz to min(0.45 x rate, 18 kHz).
    constexpr int bands = TransportSnapshot::spectrumBandCount;
    constexpr int lastBin = ringSize / 2;
    const double binWidth = rate / ringSize;
    const double top = std::min (0.45 * rate, 18000.0);
    for (int j = 0; j < bands; ++j)
    {
        const double low = 30.0 * std::pow (top / 30.0, (double) j / bands);
        const double high = 30.0 * std::pow (top / 30.0, (double) (j + 1) / bands);
        bandFirstBin[(size_t) j] = std::clamp ((int) std::floor (low / binWidth), 1, lastBin - 1);
        bandEndBin[(size_t) j] = std::max (std::min ((int) std::ceil (high / binWidth), lastBin), bandFirstBin[(size_t) j] + 1);
    }
}

void EngineMeters::clear() noexcept
{
    ring.fill (0.0f);
    writeIndex = 0;
    bandLevels.fill (0.0f);
    waveformLevels.fill (0.0f);
}

void EngineMeters::fallBack() noexcept
{
    for (auto& v : bandLevels)
        v *= 0.85f;
    for (auto& v : waveformLevels)
        v *= 0.85f;
}

void EngineMeters::push (const float* mono, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        ring[(size_t) writeIndex] = mono[i];
        writeIndex = (writeIndex + 1) % ringSize;
    }

    constexpr int points = TransportSnapshot::waveformPointCount;
    constexpr int stride = ringSize / points;
    for (int k = 0; k < points; ++k)
    {
        const float d = std::min (std::abs (ring[(size_t) ((writeIndex + stride * k) % ringSize)]), 1.0f);
        waveformLevels[(size_t) k] = 0.65f * waveformLevels[(size_t) k] + 0.35f * d;
    }

    for (int j = 0; j < ringSize; ++j)
        fftBuffer[(size_t) j] = window[(size_t) j] * ring[(size_t) ((writeIndex + j) % ringSize)];
    std::fill (fftBuffer.begin() + ringSize, fftBuffer.end(), 0.0f);
    fft.performFrequencyOnlyForwardTransform (fftBuffer.data(), true);

    // A full-scale sine under the Hann window peaks at 256 (a quarter of 1,024):
    // 0 dB; the bands show the top 60 dB.
    for (size_t j = 0; j < bandLevels.size(); ++j)
    {
        float peak = 0.0f;
        for (int bin = bandFirstBin[j]; bin < bandEndBin[j]; ++bin)
            peak = std::max (peak, fftBuffer[(size_t) bin]);
        const float ratio = peak / 256.0f;
        const float level = ratio <= 0.0f ? 0.0f : std::max (20.0f * std::log10 (ratio), -60.0f) + 60.0f;
        const float v = std::clamp (level / 60.0f, 0.0f, 1.0f);
        bandLevels[j] = 0.72f * bandLevels[j] + 0.28f * v;
    }
}

} // namespace cvt::tunewright
