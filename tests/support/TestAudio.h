// Test helpers: temporary folders, audio files written by JUCE or converted by
// sox, and running the machine's tools (sox, sha256sum, tunewright-cli).
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <string>

namespace cvt::tunewright::test
{

// A fresh folder under the system's temporary folder, deleted with the object.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir (const TempDir&) = delete;
    TempDir& operator= (const TempDir&) = delete;

    juce::File file (const juce::String& name) const { return dir.getChildFile (name); }
    const juce::File& path() const noexcept { return dir; }

private:
    juce::File dir;
};

using SampleFunction = std::function<float (int channel, int64_t frame)>;

// A 440 Hz sine at half scale on channel 0, 660 Hz on channel 1.
float defaultTone (int channel, int64_t frame, double sampleRate);

// Writes a WAV file with JUCE's writer: bits 16 or 24 integer, 32 float.
juce::File writeWav (const juce::File& file, int channels, double sampleRate, int64_t frames, int bits = 16,
                     SampleFunction samples = {});

// A counting ramp: frame i holds (i % 32768) / 32768 on channel 0 and its
// negative on channel 1, so every frame's position can be read back from its
// value (16-bit files store it exactly).
float rampValue (int channel, int64_t frame);

struct ToolResult
{
    int exitCode = -1;
    juce::String output;  // stdout and stderr together
};

ToolResult runTool (const juce::StringArray& command, int timeoutMs = 120000);
bool toolExists (const juce::String& name);

// sox IN [options] OUT; fails the calling test when sox fails.
juce::File soxConvert (const juce::File& in, const juce::File& out, const juce::StringArray& outputOptions = {});

juce::String sha256sumOf (const juce::File& file);

// Path of a program built beside the tests (tunewright-cli, ...).
juce::File builtProgram (const juce::String& name);

// Runs the built tunewright-cli with `args`, as a user would.
ToolResult runCli (const juce::StringArray& args, int timeoutMs = 120000);

} // namespace cvt::tunewright::test
