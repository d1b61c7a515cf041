#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <cmath>

namespace cvt::tunewright::test
{

TempDir::TempDir()
{
    // Test programs run in parallel: a name that is merely unused now could be
    // taken by another process a moment later, so every folder gets a UUID.
    dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
              .getChildFile ("tunewright-test-" + juce::Uuid().toString());
    dir.createDirectory();
}

TempDir::~TempDir()
{
    dir.deleteRecursively();
}

float defaultTone (int channel, int64_t frame, double sampleRate)
{
    const double frequency = channel == 0 ? 440.0 : 660.0;
    return (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (double) frame / sampleRate));
}

float rampValue (int channel, int64_t frame)
{
    const float v = (float) (frame % 32768) / 32768.0f;
    return channel == 0 ? v : -v;
}

juce::File writeWav (const juce::File& file, int channels, double sampleRate, int64_t frames, int bits,
                     SampleFunction samples)
{
    if (! samples)
        samples = [sampleRate] (int channel, int64_t frame) { return defaultTone (channel, frame, sampleRate); };

    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned) channels, bits, {}, 0));
    if (writer == nullptr)
    {
        ADD_FAILURE() << "could not write " << file.getFullPathName();
        return file;
    }
    stream.release();

    constexpr int block = 8192;
    juce::AudioBuffer<float> buffer (channels, block);
    for (int64_t done = 0; done < frames;)
    {
        const int n = (int) std::min<int64_t> (block, frames - done);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, samples (c, done + i));
        writer->writeFromAudioSampleBuffer (buffer, 0, n);
        done += n;
    }
    return file;
}

ToolResult runTool (const juce::StringArray& command, int timeoutMs)
{
    ToolResult result;
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return result;
    result.output = process.readAllProcessOutput();
    if (! process.waitForProcessToFinish (timeoutMs))
    {
        process.kill();
        return result;
    }
    result.exitCode = (int) process.getExitCode();
    return result;
}

bool toolExists (const juce::String& name)
{
    return runTool ({ "sh", "-c", "command -v " + name }).exitCode == 0;
}

juce::File soxConvert (const juce::File& in, const juce::File& out, const juce::StringArray& outputOptions)
{
    juce::StringArray command { "sox", in.getFullPathName() };
    command.addArray (outputOptions);
    command.add (out.getFullPathName());
    const auto result = runTool (command);
    EXPECT_EQ (result.exitCode, 0) << command.joinIntoString (" ") << "\n" << result.output;
    return out;
}

juce::String sha256sumOf (const juce::File& file)
{
    const auto result = runTool ({ "sha256sum", file.getFullPathName() });
    return result.output.upToFirstOccurrenceOf (" ", false, false).trim();
}

juce::File builtProgram (const juce::String& name)
{
    return juce::File (TUNEWRIGHT_BIN_DIR).getChildFile (name);
}

ToolResult runCli (const juce::StringArray& args, int timeoutMs)
{
    const auto program = builtProgram ("tunewright-cli");
    EXPECT_TRUE (program.existsAsFile()) << "build tunewright-cli before this test: " << program.getFullPathName();
    juce::StringArray command { program.getFullPathName() };
    command.addArray (args);
    return runTool (command, timeoutMs);
}

} // namespace cvt::tunewright::test
