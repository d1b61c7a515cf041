// The aligner's 16 kHz conversion judged as a filter: a stepped sweep of
// 44.1 kHz tones through resampleTo16k keeps every tone up to 7 kHz within
// 0.1 dB, and every tone that would fold back to 7.4 kHz or below (8.6 to
// 22 kHz) comes out at least 60 dB down.
// Pass-through, lengths, blocks and cancellation are covered with the
// resampler's own tests in tests/analysis.
#include "audio/Resample16k.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace cvt::tunewright
{
namespace
{
constexpr double sourceRate = 44100.0;
constexpr double amplitude = 0.5;

std::vector<float> convertTone (double frequency)
{
    const auto length = (int64_t) sourceRate;  // one second
    std::vector<float> tone ((size_t) length);
    for (int64_t i = 0; i < length; ++i)
        tone[(size_t) i] = (float) (amplitude * std::sin (2.0 * std::numbers::pi * frequency * (double) i / sourceRate));
    return resampleTo16k ([&tone] (int64_t start, int64_t count, std::vector<float>& out)
                          {
                              const auto end = std::min<int64_t> ((int64_t) tone.size(), start + count);
                              out.assign (tone.begin() + start, tone.begin() + end);
                              return end > start;
                          },
                          length, sourceRate, {});
}

// Amplitude of the output at `frequency`, by projection on sine and cosine over
// the middle of the signal (whole periods are not needed at this length).
double amplitudeAt (const std::vector<float>& x, double frequency)
{
    const size_t from = 1000, to = x.size() - 1000;
    double s = 0.0, c = 0.0, ss = 0.0, cc = 0.0, sc = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        const double phase = 2.0 * std::numbers::pi * frequency * (double) i / 16000.0;
        const double si = std::sin (phase), co = std::cos (phase);
        s += x[i] * si;
        c += x[i] * co;
        ss += si * si;
        cc += co * co;
        sc += si * co;
    }
    // Least squares for a sin + b cos.
    const double det = ss * cc - sc * sc;
    const double a = (s * cc - c * sc) / det, b = (c * ss - s * sc) / det;
    return std::sqrt (a * a + b * b);
}

double rmsOf (const std::vector<float>& x)
{
    double sum = 0.0;
    for (size_t i = 1000; i < x.size() - 1000; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) (x.size() - 2000));
}

double decibels (double ratio)
{
    return 20.0 * std::log10 (std::max (ratio, 1.0e-12));
}

TEST (ResampleTo16kFilter, PassbandWithinATenthOfADecibelUpToSevenKilohertz)
{
    double worst = 0.0;
    for (double f = 50.0; f <= 7000.0; f += f < 6000.0 ? 245.0 : 100.0)
    {
        const auto out = convertTone (f);
        ASSERT_EQ (out.size(), 16000u);
        const double gain = decibels (amplitudeAt (out, f) / amplitude);
        worst = std::max (worst, std::abs (gain));
        EXPECT_LE (std::abs (gain), 0.1) << f << " Hz: " << gain << " dB";
    }
    const auto out = convertTone (7000.0);
    EXPECT_LE (std::abs (decibels (amplitudeAt (out, 7000.0) / amplitude)), 0.1);
    RecordProperty ("worstPassbandDb", juce::String (worst, 4).toStdString());
}

TEST (ResampleTo16kFilter, EverythingThatWouldFoldIntoTheBandIsSixtyDecibelsDown)
{
    for (double f = 8600.0; f <= 22000.0; f += 350.0)
    {
        const auto out = convertTone (f);
        const double alias = f < 16000.0 ? 16000.0 - f : f - 16000.0;
        if (alias > 20.0)  // a fold onto 0 Hz is measured by the rms below
        {
            EXPECT_LE (decibels (amplitudeAt (out, alias) / amplitude), -60.0) << f << " Hz folding to " << alias << " Hz";
        }
        EXPECT_LE (decibels (rmsOf (out) / (amplitude / std::sqrt (2.0))), -60.0) << f << " Hz: all that is left of it";
    }
}

} // namespace
} // namespace cvt::tunewright
