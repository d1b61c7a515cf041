// One input of the audio-header fuzz target, as the program would load it:
// the header check, the decoder its facts pick (reading only what the check
// allows), the loader's checks of the decoder's figures, and reads at the
// start, the middle and the end of what it reports. Shared by the libFuzzer
// target (AudioHeaderFuzzTarget.cpp) and the regression replay in the normal
// suite (AudioHeaderFuzzRegressionTest.cpp).
#pragma once

#include "audio/AudioFormats.h"
#include "audio/AudioHeaderCheck.h"
#include "audio/SampleBounds.h"

#include <cstddef>
#include <cstdint>

namespace cvt::tunewright::fuzz
{

// What became of an input: refused with a sentence, or decoded.
struct Exercised
{
    juce::String problem;
    int64_t frames = 0;
    float boundedSum = 0.0f;  // of the samples read, so that the reads are not optimised away
};

inline Exercised exerciseAudioBytes (const uint8_t* data, size_t size)
{
    // The name only matters for MP3 files without tags; half the inputs get one.
    const juce::String name = (size % 2) != 0 ? "input.mp3" : "input.wav";
    Exercised result;
    juce::MemoryInputStream headerStream (data, size, false);
    const auto check = checkAudioHeader (headerStream, name);
    if (! check.ok())
    {
        result.problem = check.problem;
        return result;
    }

    auto reader = createCheckedReader (std::make_unique<juce::MemoryInputStream> (data, size, false), check.facts);
    if (reader == nullptr || reader->sampleRate < 8000.0 || reader->sampleRate > 384000.0 || reader->numChannels < 1
        || reader->numChannels > 2 || reader->lengthInSamples <= 0)
    {
        result.problem = "refused by the decoder";
        return result;
    }
    result.problem = lengthProblem (check.facts, reader->lengthInSamples, name);
    if (result.problem.isNotEmpty())
        return result;

    result.frames = playableFrames (check.facts, reader->lengthInSamples);
    // As a page is filled: whatever the decoder gives passes through the bound.
    constexpr int block = 65536;
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, block);
    float sum = 0.0f;
    for (const int64_t start : { (int64_t) 0, result.frames / 2, std::max<int64_t> (0, result.frames - block / 4) })
    {
        const int count = (int) std::min<int64_t> (block, result.frames - start);
        if (count > 0)
            reader->read (&buffer, 0, count, start, true, reader->numChannels > 1);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < count; ++i)
                sum += boundedSample (buffer.getSample (c, i));
    }
    result.boundedSum = sum;
    return result;
}

} // namespace cvt::tunewright::fuzz
