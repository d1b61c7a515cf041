// What the tests of the compressed-audio readers (libmpg123, FFmpeg) share: reads
// that must write every sample, reads in playback's blocks, the largest
// difference between two reads, and a quiet tone with clicks at known samples.
#pragma once

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <vector>

namespace cvt::tunewright::test
{

// Reads [start, start + count) with the reader's own channel count, into a
// buffer holding a value no decoder gives, so that every sample must be written.
inline juce::AudioBuffer<float> readRange (juce::AudioFormatReader& reader, int64_t start, int count)
{
    juce::AudioBuffer<float> out ((int) reader.numChannels, count);
    for (int c = 0; c < out.getNumChannels(); ++c)
        juce::FloatVectorOperations::fill (out.getWritePointer (c), 7.0f, count);
    EXPECT_TRUE (reader.read (&out, 0, count, start, true, reader.numChannels > 1));
    return out;
}

// The whole file front to back in blocks that straddle codec frames, as playback does.
inline juce::AudioBuffer<float> readSequentially (juce::AudioFormatReader& reader)
{
    const int length = (int) reader.lengthInSamples;
    juce::AudioBuffer<float> all ((int) reader.numChannels, length);
    constexpr int block = 3001;
    for (int done = 0; done < length; done += block)
    {
        const int n = std::min (block, length - done);
        const auto part = readRange (reader, done, n);
        for (int c = 0; c < all.getNumChannels(); ++c)
            all.copyFrom (c, done, part, c, 0, n);
    }
    return all;
}

// Largest difference between `part` and all[start, start + part length); samples
// of `part` past the end of `all` are compared with silence.
inline float maxDifference (const juce::AudioBuffer<float>& all, int64_t start, const juce::AudioBuffer<float>& part)
{
    float worst = 0.0f;
    for (int c = 0; c < part.getNumChannels(); ++c)
        for (int i = 0; i < part.getNumSamples(); ++i)
        {
            const int64_t at = start + i;
            const float expected = at < all.getNumSamples() ? all.getSample (c, (int) at) : 0.0f;
            worst = std::max (worst, std::abs (part.getSample (c, i) - expected));
        }
    return worst;
}

// A quiet tone, so that every stretch of the file has signal to compare, with
// single-sample clicks (positive left, negative right) whose positions are known.
struct ClickSource
{
    double sampleRate;
    int64_t frames;
    std::vector<int64_t> clicks;

    float operator() (int channel, int64_t frame) const
    {
        for (auto click : clicks)
            if (frame == click)
                return channel == 0 ? 0.8f : -0.8f;
        return (float) (0.05 * std::sin (2.0 * juce::MathConstants<double>::pi * 330.0 * (double) frame / sampleRate + channel));
    }
};

// The frame of the largest magnitude within `radius` of `around` on `channel`.
inline int64_t peakNear (const juce::AudioBuffer<float>& audio, int channel, int64_t around, int64_t radius)
{
    const int64_t from = std::max<int64_t> (0, around - radius);
    const int64_t to = std::min<int64_t> (audio.getNumSamples(), around + radius + 1);
    int64_t best = from;
    for (int64_t i = from; i < to; ++i)
        if (std::abs (audio.getSample (channel, (int) i)) > std::abs (audio.getSample (channel, (int) best)))
            best = i;
    return best;
}

inline juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

} // namespace cvt::tunewright::test
