#include "audio/Float64PcmReader.h"

#include "audio/SampleBounds.h"

#include <array>
#include <cstring>

namespace cvt::tunewright
{
namespace
{
class Float64PcmReader final : public juce::AudioFormatReader
{
public:
    Float64PcmReader (juce::InputStream* in, const AudioHeaderFacts& facts)
        : juce::AudioFormatReader (in, facts.formatName), dataStart (facts.dataStart), bigEndian (facts.bigEndian)
    {
        sampleRate = facts.sampleRate;
        numChannels = (unsigned int) facts.numChannels;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        lengthInSamples = playableFrames (facts, facts.statedFrames);
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                           numSamples, lengthInSamples);
        if (numSamples <= 0)
            return true;

        const int channels = (int) numChannels;
        const int framesPerRead = (int) buffer.size() / (channels * 8);
        input->setPosition (dataStart + startSampleInFile * channels * 8);
        for (int done = 0; done < numSamples;)
        {
            const int frames = std::min (framesPerRead, numSamples - done);
            const int wanted = frames * channels * 8;
            const int got = std::max (0, input->read (buffer.data(), wanted));
            std::memset (buffer.data() + got, 0, (size_t) (wanted - got));

            for (int c = 0; c < numDestChannels; ++c)
            {
                if (destChannels[c] == nullptr)
                    continue;
                auto* dest = reinterpret_cast<float*> (destChannels[c]) + startOffsetInDestBuffer + done;
                const int source = std::min (c, channels - 1);
                for (int i = 0; i < frames; ++i)
                    dest[i] = narrowed (sampleAt ((size_t) ((i * channels + source) * 8)));
            }
            done += frames;
        }
        return true;
    }

private:
    // A double past float's range has no float value; bounded first, as every page is.
    static float narrowed (double value) noexcept
    {
        return std::isfinite (value) ? (float) std::clamp (value, (double) -maxSampleMagnitude, (double) maxSampleMagnitude) : 0.0f;
    }

    double sampleAt (size_t offset) const noexcept
    {
        uint64_t bits = 0;
        for (int b = 0; b < 8; ++b)
            bits |= (uint64_t) (uint8_t) buffer[offset + (size_t) (bigEndian ? 7 - b : b)] << (8 * b);
        double value = 0.0;
        std::memcpy (&value, &bits, sizeof value);
        return value;
    }

    const juce::int64 dataStart;
    const bool bigEndian;
    std::array<char, 16384> buffer {};
};
} // namespace

std::unique_ptr<juce::AudioFormatReader> createFloat64PcmReader (juce::InputStream* stream, const AudioHeaderFacts& facts)
{
    return std::make_unique<Float64PcmReader> (stream, facts);
}

} // namespace cvt::tunewright
