// Conversion to 16 kHz for the speech models: exact pass-through at 16 kHz,
// lengths, a tone in the passband kept and one above 8 kHz removed (no
// aliasing into the speech band), block-wise reading, read failures and
// cancellation.
#include "audio/Resample16k.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace cvt::tunewright
{
namespace
{
// A fake sample source that records every (start, count) request, so tests can check block sizes
// and read order. It can also be told to fail or to return short reads.
struct Source
{
    std::vector<float> samples;
    std::vector<std::pair<int64_t, int64_t>> reads;
    int failAfterReads = -1;  // the read with this index fails
    bool shortReads = false;   // returns one sample fewer than asked

    MonoRangeReader reader()
    {
        return [this] (int64_t start, int64_t count, std::vector<float>& out)
        {
            reads.emplace_back (start, count);
            // The request is recorded before this check, so failed reads appear in `reads` too.
            // With failAfterReads = 1, the first read succeeds (size 1) and the second fails (size
            // 2 > 1).
            if (failAfterReads >= 0 && (int) reads.size() > failAfterReads)
                return false;
            // The end is clipped to the sample count and, for short reads, pulled back by one.
            const int64_t end = std::min<int64_t> ((int64_t) samples.size(), start + count) - (shortReads ? 1 : 0);
            // std::max keeps the copied range from going negative when start lies at or past the
            // clipped end.
            out.assign (samples.begin() + start, samples.begin() + std::max (start, end));
            return true;
        };
    }
};

// The default amplitude of 0.5 gives an RMS of 0.5/√2 ≈ 0.354, which the alias test below scales
// from.
Source tone (double frequency, double sampleRate, int64_t length, float amplitude = 0.5f)
{
    Source source;
    source.samples.resize ((size_t) length);
    for (int64_t i = 0; i < length; ++i)
        source.samples[(size_t) i] = amplitude * (float) std::sin (2.0 * std::numbers::pi * frequency * (double) i / sampleRate);
    return source;
}

// Mean square over [from, to); callers pass from < to.
double rms (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) (to - from));
}

TEST (Resample16k, SixteenKilohertzPassesThroughUnchanged)
{
    Source source;
    // A fixed seed makes the 50,000 random samples the same on every run.
    juce::Random random (3);
    for (int i = 0; i < 50000; ++i)
        source.samples.push_back (random.nextFloat() * 2.0f - 1.0f);
    const auto out = resampleTo16k (source.reader(), 50000, 16000.0, {});
    EXPECT_EQ (out, source.samples);
    // Pass-through must read the whole source in one request, starting at 0.
    ASSERT_EQ (source.reads.size(), 1u);
    EXPECT_EQ (source.reads[0], (std::pair<int64_t, int64_t> (0, 50000)));
}

TEST (Resample16k, OutputLengthFollowsTheRateRatio)
{
    // Expected lengths round to nearest. 48001 at 48 kHz gives 16000.33, so 16000. 1001 at 22.05
    // kHz gives 726.35, so 726. 7 at 96 kHz gives 1.17, so 1. A single sample at 44.1 kHz gives
    // 0.36, so an empty output.
    const std::pair<double, int64_t> cases[] = { { 44100.0, 44100 }, { 48000.0, 48001 }, { 22050.0, 1001 },
                                                 { 8000.0, 8000 },   { 96000.0, 7 },    { 44100.0, 1 } };
    for (const auto& [sampleRate, length] : cases)
    {
        auto source = tone (440.0, sampleRate, length);
        const auto out = resampleTo16k (source.reader(), length, sampleRate, {});
        EXPECT_EQ ((int64_t) out.size(), (int64_t) std::llround ((double) length * 16000.0 / sampleRate))
            << sampleRate << " " << length;
    }
}

TEST (Resample16k, KeepsThePassbandAndRemovesWhatWouldAlias)
{
    for (const double sampleRate : { 44100.0, 48000.0, 22050.0 })
    {
        SCOPED_TRACE (sampleRate);
        // Two seconds at each rate converts to exactly 32000 output samples, which the ASSERT
        // below relies on.
        const auto length = (int64_t) sampleRate * 2;

        auto speech = tone (1000.0, sampleRate, length);
        const auto kept = resampleTo16k (speech.reader(), length, sampleRate, {});
        ASSERT_EQ (kept.size(), 32000u);
        double worst = 0.0;
        // The first and last 200 output samples are left out, so effects at the edges of the
        // conversion are not judged.
        for (size_t i = 200; i < kept.size() - 200; ++i)
            worst = std::max (worst, std::abs (kept[i] - 0.5 * std::sin (2.0 * std::numbers::pi * 1000.0 * (double) i / 16000.0)));
        EXPECT_LT (worst, 2.0e-3);

        // 10 kHz would fold to 6 kHz with plain interpolation.
        auto high = tone (10000.0, sampleRate, length);
        const auto removed = resampleTo16k (high.reader(), length, sampleRate, {});
        // The limit is one thousandth of the input tone's RMS, about 3.5e-4, so the 10 kHz tone
        // must come out about 60 dB down.
        EXPECT_LT (rms (removed, 200, removed.size() - 200), 0.5 / std::sqrt (2.0) * 1.0e-3);

        // A constant 0.25 checks that the gain at 0 Hz is one. Every 97th sample is sampled rather
        // than all of them.
        Source constant;
        constant.samples.assign ((size_t) length, 0.25f);
        const auto dc = resampleTo16k (constant.reader(), length, sampleRate, {});
        for (size_t i = 200; i < dc.size() - 200; i += 97)
            EXPECT_NEAR (dc[i], 0.25f, 1.0e-5f) << i;
    }
}

TEST (Resample16k, ReadsTheSourceOnceInLargeBlocks)
{
    const int64_t length = 3000000;
    auto source = tone (300.0, 44100.0, length);
    const auto out = resampleTo16k (source.reader(), length, 44100.0, {});
    // 3,000,000 × 16000 / 44100 = 1088435.4, so the output has 1,088,435 samples.
    EXPECT_EQ (out.size(), (size_t) std::llround (length * 16000.0 / 44100.0));
    // With blocks of at least 1,048,576 samples, 3,000,000 needs three blocks, the last one
    // 902,848 long. The test allows up to four.
    ASSERT_GE (source.reads.size(), 3u);
    ASSERT_LE (source.reads.size(), 4u);
    int64_t previousStart = -1;
    for (const auto& [start, count] : source.reads)
    {
        EXPECT_GT (start, previousStart);
        // Each block is at least 1,048,576 samples unless it reaches the end of the source.
        EXPECT_TRUE (count >= 1048576 || start + count == length) << start << " " << count;
        previousStart = start;
    }
}

TEST (Resample16k, NothingWhenThereIsNothingToReadOrAReadFails)
{
    auto source = tone (300.0, 44100.0, 3000000);
    // Zero length, a zero, negative or NaN rate, and an empty reader function each give an empty
    // result.
    EXPECT_TRUE (resampleTo16k (source.reader(), 0, 44100.0, {}).empty());
    EXPECT_TRUE (resampleTo16k (source.reader(), 1000, 0.0, {}).empty());
    EXPECT_TRUE (resampleTo16k (source.reader(), 1000, -44100.0, {}).empty());
    EXPECT_TRUE (resampleTo16k (source.reader(), 1000, std::nan (""), {}).empty());
    EXPECT_TRUE (resampleTo16k ({}, 1000, 44100.0, {}).empty());

    // The first block is read and the second fails, and the whole result is empty rather than the
    // part already converted.
    source.failAfterReads = 1;  // the second block cannot be read
    EXPECT_TRUE (resampleTo16k (source.reader(), 3000000, 44100.0, {}).empty());

    // Short reads are caught both on the pass-through path and on the converting path, and either
    // one empties the result.
    auto passThrough = tone (300.0, 16000.0, 1000);
    passThrough.shortReads = true;
    EXPECT_TRUE (resampleTo16k (passThrough.reader(), 1000, 16000.0, {}).empty());
    auto converted = tone (300.0, 44100.0, 1000);
    converted.shortReads = true;
    EXPECT_TRUE (resampleTo16k (converted.reader(), 1000, 44100.0, {}).empty());
}

TEST (Resample16k, AsksWhetherToStopEvery262144OutputSamples)
{
    const int64_t length = 1800000;  // 653061 output samples: asked at 0, 262144 and 524288
    auto source = tone (300.0, 44100.0, length);
    int asked = 0;
    const auto out = resampleTo16k (source.reader(), length, 44100.0, [&asked] { ++asked; return false; });
    EXPECT_EQ (out.size(), 653061u);
    EXPECT_EQ (asked, 3);

    asked = 0;
    // The stop callback answers true on its second ask, at output 262144. Nothing is returned, and
    // no further ask follows.
    const auto stopped = resampleTo16k (source.reader(), length, 44100.0, [&asked] { return ++asked == 2; });
    EXPECT_TRUE (stopped.empty());
    EXPECT_EQ (asked, 2);

    auto passThrough = tone (300.0, 16000.0, 1000);
    // Pass-through also asks before its single read, and a stop there gives an empty result.
    EXPECT_TRUE (resampleTo16k (passThrough.reader(), 1000, 16000.0, [] { return true; }).empty());
}

} // namespace
} // namespace cvt::tunewright
