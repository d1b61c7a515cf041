// The random-weight Whisper model that tests and benchmarks run the real
// whisper.cpp pipeline with, written by tools/make_tiny_whisper_model.py
// once per test program into a temporary folder, and test songs in memory.
#pragma once

#include "analysis/WhisperChunkInference.h"
#include "audio/AudioFileLoader.h"
#include "support/TestAudio.h"

#include <cmath>
#include <map>
#include <mutex>
#include <numbers>

namespace cvt::tunewright::test
{

inline juce::File tinyWhisperModelTool()
{
    return juce::File (TUNEWRIGHT_TEST_TOOLS_DIR).getParentDirectory().getParentDirectory().getChildFile (
        "tools/make_tiny_whisper_model.py");
}

// The model under `fileName` (the name chooses its DTW preset), made with the
// tool's `options` the first time that name is asked for; an empty File when
// the tool failed, with the reason in `error`.
inline juce::File tinyWhisperModel (const juce::String& fileName, juce::String& error, const juce::StringArray& options = {})
{
    static std::mutex lock;
    static TempDir folder;  // removed when the program ends
    static std::map<juce::String, juce::File> made;
    const std::scoped_lock hold (lock);
    if (auto found = made.find (fileName); found != made.end())
        return found->second;

    const auto file = folder.file (fileName);
    juce::StringArray command { "/usr/bin/python3", tinyWhisperModelTool().getFullPathName(), file.getFullPathName() };
    command.addArray (options);
    const auto run = runTool (command);
    if (run.exitCode != 0 || ! file.existsAsFile())
    {
        error = "make_tiny_whisper_model.py failed: " + run.output;
        return {};
    }
    made[fileName] = file;
    return file;
}

inline juce::File tinyWhisperModel (const juce::String& fileName = "random-whisper-test.bin")
{
    juce::String ignored;
    return tinyWhisperModel (fileName, ignored);
}

// Short runs: a random model never ends a segment by itself.
inline WhisperDecodingLimits quickDecoding()
{
    WhisperDecodingLimits limits;
    limits.maxTokensPerSegment = 8;
    limits.temperatureFallback = false;
    return limits;
}

// Something voice-like: a 180-260 Hz tone with harmonics in half-second
// syllables and a little noise, stereo.
inline AudioFileDataPtr songInMemory (double seconds, double sampleRate)
{
    const auto length = (int64_t) std::llround (seconds * sampleRate);
    std::vector<float> left ((size_t) length), right ((size_t) length);
    juce::Random random (11);
    for (int64_t i = 0; i < length; ++i)
    {
        const double t = (double) i / sampleRate;
        const double pitch = 180.0 + 80.0 * std::sin (2.0 * std::numbers::pi * 0.3 * t);
        const double syllable = std::max (0.0, std::sin (2.0 * std::numbers::pi * 2.0 * t));
        double v = 0.0;
        for (int h = 1; h <= 4; ++h)
            v += std::sin (2.0 * std::numbers::pi * pitch * h * t) / h;
        const float sample = (float) (0.25 * syllable * v) + 0.01f * (random.nextFloat() - 0.5f);
        left[(size_t) i] = sample;
        right[(size_t) i] = sample * 0.9f;
    }
    return AudioFileLoader::createFromMemory (left.data(), right.data(), length, sampleRate, "song");
}

} // namespace cvt::tunewright::test
