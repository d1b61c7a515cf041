// tunewright-cli render as a user runs it: the WAV it writes is what a 44.1 kHz
// device would have played, so speed keeps the pitch and stretches the time,
// seeks and loops land on the material they name, stems mix, and bad input
// gives status 2 with its sentence.
#include "EngineTestSupport.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
constexpr double rate = 44100.0;

test::ToolResult runCli (const juce::StringArray& args)
{
    juce::StringArray command { "render" };
    command.addArray (args);
    return test::runCli (command);
}

struct Wav
{
    double sampleRate = 0.0;
    int channels = 0;
    int bits = 0;
    bool floatingPoint = false;
    std::vector<float> left, right;
};

Wav readWav (const juce::File& file)
{
    Wav wav;
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::FileInputStream (file), true));
    if (reader == nullptr)
    {
        ADD_FAILURE() << "cannot read " << file.getFullPathName();
        return wav;
    }
    wav.sampleRate = reader->sampleRate;
    wav.channels = (int) reader->numChannels;
    wav.bits = (int) reader->bitsPerSample;
    wav.floatingPoint = reader->usesFloatingPointData;
    juce::AudioBuffer<float> buffer (std::max (wav.channels, 1), (int) reader->lengthInSamples);
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    wav.left.assign (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
    const int second = wav.channels > 1 ? 1 : 0;
    wav.right.assign (buffer.getReadPointer (second), buffer.getReadPointer (second) + buffer.getNumSamples());
    return wav;
}

// Seconds from the first to the last frame louder than half of `level`.
double soundingSeconds (const std::vector<float>& signal, float level, double sampleRate)
{
    size_t first = signal.size(), last = 0;
    for (size_t i = 0; i < signal.size(); ++i)
        if (std::abs (signal[i]) > 0.5f * level)
        {
            first = std::min (first, i);
            last = i;
        }
    return first < last ? (double) (last - first) / sampleRate : 0.0;
}

// A song of one-second steps: second k holds a sine of 300 + 100 k Hz.
float steppedTone (int, int64_t frame)
{
    const double k = std::floor ((double) frame / rate);
    return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (300.0 + 100.0 * k) * (double) frame / rate);
}

double levelAt (const Wav& wav, double atSeconds, double frequency)
{
    const int window = 4096;
    const auto start = (size_t) std::llround (atSeconds * wav.sampleRate);
    if (start + window > wav.left.size())
    {
        ADD_FAILURE() << "window at " << atSeconds << " s lies past the end";
        return 0.0;
    }
    return test::toneLevel (wav.left.data() + start, window, frequency, wav.sampleRate);
}

TEST (RenderCommand, SpeedKeepsThePitchAndStretchesTheTime)
{
    test::TempDir dir;
    const auto song = test::writeWav (dir.file ("a440.wav"), 2, rate, (int64_t) (2 * rate), 32,
                                      [] (int, int64_t i) { return test::sine (440.0, rate) (0, i); });
    for (const double speed : { 0.5, 1.0, 1.5 })
    {
        SCOPED_TRACE (speed);
        const auto out = dir.file ("out.wav");
        const auto run = runCli ({ song.getFullPathName(), "--speed", juce::String (speed), "--out", out.getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto wav = readWav (out);
        EXPECT_EQ (wav.sampleRate, rate);
        EXPECT_EQ (wav.channels, 2);
        EXPECT_EQ (wav.bits, 32);
        EXPECT_TRUE (wav.floatingPoint);
        EXPECT_NEAR (soundingSeconds (wav.left, 0.5f, rate), 2.0 / speed, 0.01 * 2.0 / speed);
        const auto middle = (size_t) std::llround (0.5 * rate / speed);
        ASSERT_GT (wav.left.size(), middle + 16384);
        EXPECT_NEAR (test::dominantFrequency (wav.left.data() + middle, 16384, rate), 440.0, 440.0 * 0.005);
    }
}

TEST (RenderCommand, SemitonesAndCentsMoveThePitchAtAnySpeed)
{
    test::TempDir dir;
    const auto song = test::writeWav (dir.file ("a440.wav"), 2, rate, (int64_t) (2 * rate), 32,
                                      [] (int, int64_t i) { return test::sine (440.0, rate) (0, i); });
    struct Case
    {
        double speed;
        int semitones;
        double cents;
    };
    for (const auto& c : { Case { 1.0, 3, 0.0 }, Case { 0.75, -5, 25.0 } })
    {
        SCOPED_TRACE (c.speed);
        const auto out = dir.file ("out.wav");
        const auto run = runCli ({ song.getFullPathName(), "--speed", juce::String (c.speed), "--semitones",
                                   juce::String (c.semitones), "--cents", juce::String (c.cents), "--out", out.getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto wav = readWav (out);
        EXPECT_NEAR (soundingSeconds (wav.left, 0.5f, rate), 2.0 / c.speed, 0.01 * 2.0 / c.speed);
        const auto middle = (size_t) std::llround (0.5 * rate / c.speed);
        ASSERT_GT (wav.left.size(), middle + 16384);
        const double expected = 440.0 * std::exp2 ((c.semitones + c.cents / 100.0) / 12.0);
        EXPECT_NEAR (test::dominantFrequency (wav.left.data() + middle, 16384, rate), expected, expected * 0.005);
    }
}

TEST (RenderCommand, DeviceRateAndSecondsSetTheFileAndGainScalesIt)
{
    test::TempDir dir;
    const auto song = test::writeWav (dir.file ("a440.wav"), 2, rate, (int64_t) (3 * rate), 32,
                                      [] (int, int64_t i) { return test::sine (440.0, rate) (0, i); });
    const auto out = dir.file ("out.wav");
    const auto run = runCli ({ song.getFullPathName(), "--device-rate", "48000", "--seconds", "1.5", "--gain", "0.5",
                               "--out", out.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto wav = readWav (out);
    EXPECT_EQ (wav.sampleRate, 48000.0);
    EXPECT_EQ (wav.left.size(), (size_t) 72000);
    EXPECT_NEAR (test::dominantFrequency (wav.left.data() + 24000, 16384, 48000.0), 440.0, 440.0 * 0.005);
    EXPECT_NEAR (test::toneLevel (wav.left.data() + 24000, 16384, 440.0, 48000.0), 0.25, 0.03);
}

TEST (RenderCommand, SeekAndLoopLandOnTheMaterialTheyName)
{
    test::TempDir dir;
    const auto song = test::writeWav (dir.file ("steps.wav"), 2, rate, (int64_t) (6 * rate), 32, steppedTone);
    const auto out = dir.file ("out.wav");

    // From 2.5 s: half a second of 500 Hz, then 600 Hz.
    auto run = runCli ({ song.getFullPathName(), "--seek", "2.5", "--seconds", "2", "--out", out.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    auto wav = readWav (out);
    EXPECT_GT (levelAt (wav, 0.1, 500.0), 0.4);
    EXPECT_GT (levelAt (wav, 0.7, 600.0), 0.4);
    EXPECT_GT (levelAt (wav, 1.6, 700.0), 0.4);

    // A loop over the 400 Hz second: playback from before A starts at A, and
    // neither the 300 Hz second before it nor the 500 Hz second after B is heard
    // (the crossfade's 10 ms of material before A are below a window's notice).
    run = runCli ({ song.getFullPathName(), "--loop", "1", "2", "--seconds", "5", "--out", out.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    wav = readWav (out);
    for (double t = 0.1; t < 4.8; t += 0.1)
    {
        SCOPED_TRACE (t);
        EXPECT_LT (levelAt (wav, t, 500.0), 0.02);
        EXPECT_LT (levelAt (wav, t, 300.0), 0.05);
    }
    for (const double t : { 0.3, 1.3, 2.3, 3.3, 4.3 })
        EXPECT_GT (levelAt (wav, t, 400.0), 0.4) << t;
}

TEST (RenderCommand, StemsMixInsteadOfTheSong)
{
    test::TempDir dir;
    const auto song = test::writeWav (dir.file ("song.wav"), 2, rate, (int64_t) (2 * rate), 32,
                                      [] (int, int64_t i) { return test::sine (440.0, rate) (0, i); });
    const auto low = test::writeWav (dir.file ("low.wav"), 2, rate, (int64_t) (2 * rate), 32,
                                     [] (int, int64_t i) { return test::sine (220.0, rate, 0.25f) (0, i); });
    const auto high = test::writeWav (dir.file ("high.wav"), 2, rate, (int64_t) (2 * rate), 32,
                                      [] (int, int64_t i) { return test::sine (880.0, rate, 0.25f) (0, i); });
    const auto out = dir.file ("out.wav");
    const auto run = runCli ({ song.getFullPathName(), "--stem", "1=" + low.getFullPathName(), "--stem",
                               "drums=" + high.getFullPathName(), "--stems", "--out", out.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto wav = readWav (out);
    EXPECT_NEAR (levelAt (wav, 1.0, 220.0), 0.25, 0.03);
    EXPECT_NEAR (levelAt (wav, 1.0, 880.0), 0.25, 0.03);
    EXPECT_LT (levelAt (wav, 1.0, 440.0), 0.02);
}

// A damaged float WAV holds finite garbage near float's limit; at the top gain
// it must reach the device as finite samples within +-4, not as Inf or 3e38.
TEST (RenderCommand, HugeSamplesReachTheDeviceBounded)
{
    test::TempDir dir;
    const auto song = test::writeWav (dir.file ("damaged.wav"), 2, rate, (int64_t) rate, 32,
                                      [] (int channel, int64_t i) { return ((i / 50 + channel) % 2 == 0 ? 3.0e38f : -3.0e38f); });
    const auto out = dir.file ("out.wav");
    const auto run = runCli ({ song.getFullPathName(), "--gain", "2", "--out", out.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto wav = readWav (out);
    ASSERT_GT (wav.left.size(), (size_t) rate / 2);
    float loudest = 0.0f;
    for (const auto* side : { &wav.left, &wav.right })
        for (const float v : *side)
        {
            ASSERT_TRUE (std::isfinite (v));
            loudest = std::max (loudest, std::abs (v));
        }
    EXPECT_LE (loudest, 4.0f);
    EXPECT_GT (loudest, 1.0f) << "the signal was silenced instead of bounded";
}

// Each format by name or by the file's extension, a selection and a loop
// repeated: the file is read back at its rate and is as long as the range at
// that speed.
TEST (RenderCommand, FormatsSelectionsAndRepeatedLoopsWriteTheirLength)
{
    test::TempDir dir;
    const auto song = test::writeWav (dir.file ("a440.wav"), 2, rate, (int64_t) (4 * rate), 16,
                                      [] (int, int64_t i) { return test::sine (440.0, rate) (0, i); });
    struct Case
    {
        juce::StringArray args;
        juce::String outName;
        double fileRate;
        double seconds;
        double tolerance; // the lossy codecs' padding
    };
    const Case cases[] = {
        { { "--format", "wav16" }, "a.wav", rate, 4.0, 0.0 },
        { { "--format", "wav24", "--speed", "0.5" }, "b.wav", rate, 8.0, 0.0 },
        { {}, "c.flac", rate, 4.0, 0.0 },
        { { "--start", "1", "--end", "2.5", "--speed", "0.75" }, "d.flac", rate, 2.0, 0.0 },
        { { "--loop", "1", "2", "--repeat", "3", "--speed", "1.5" }, "e.flac", rate, 2.0, 0.0 },
        { {}, "f.mp3", rate, 4.0, 0.06 },
        { { "--device-rate", "96000" }, "g.mp3", 48000.0, 4.0, 0.06 },
        { {}, "h.opus", 48000.0, 4.0, 0.03 },
        { { "--format", "opus" }, "i.ogg", 48000.0, 4.0, 0.03 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.outName + " " + c.args.joinIntoString (" "));
        const auto out = dir.file (c.outName);
        auto args = c.args;
        args.insert (0, song.getFullPathName());
        args.addArray ({ "--out", out.getFullPathName() });
        const auto run = runCli (args);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        auto loaded = AudioFileLoader::loadFromFile (out);
        ASSERT_TRUE (loaded.ok) << loaded.error;
        EXPECT_EQ (loaded.data->sampleRate, c.fileRate);
        EXPECT_NEAR ((double) loaded.data->numSamples / c.fileRate, c.seconds, c.tolerance + 1.0 / c.fileRate);
    }
}

TEST (RenderCommand, BadInputGivesItsSentenceAndStatusTwo)
{
    test::TempDir dir;
    const auto song = test::writeWav (dir.file ("song.wav"), 2, rate, (int64_t) rate);
    const auto out = dir.file ("out.wav").getFullPathName();
    const auto missing = dir.file ("missing.wav").getFullPathName();
    struct Case
    {
        juce::StringArray args;
        juce::String message;
    };
    const Case cases[] = {
        { { song.getFullPathName(), "--stem", "2=" + missing, "--out", out }, "File does not exist: " + missing },
        { { missing, "--out", out }, "File does not exist: " + missing },
        { { song.getFullPathName(), "--stem", "17=" + song.getFullPathName(), "--out", out },
          "Unknown stem slot \"17\": use 1 to 16 or vocals, drums, bass, guitar, keys, other." },
        { { song.getFullPathName(), "--stem", "lead=" + song.getFullPathName(), "--out", out },
          "Unknown stem slot \"lead\": use 1 to 16 or vocals, drums, bass, guitar, keys, other." },
        { { song.getFullPathName(), "--stem", song.getFullPathName(), "--out", out },
          "--stem needs SLOT=FILE, not \"" + song.getFullPathName() + "\"." },
        { { song.getFullPathName(), "--speed", "2", "--out", out }, "--speed must be between 0.25 and 1.5." },
        { { song.getFullPathName(), "--speed", "fast", "--out", out }, "--speed needs a number, not \"fast\"." },
        { { song.getFullPathName(), "--gain", "3", "--out", out }, "--gain must be between 0 and 2." },
        { { song.getFullPathName(), "--semitones", "13", "--out", out }, "--semitones must be a whole number between -12 and 12." },
        { { song.getFullPathName(), "--semitones", "1.5", "--out", out }, "--semitones must be a whole number between -12 and 12." },
        { { song.getFullPathName(), "--semitones", "up", "--out", out }, "--semitones needs a number, not \"up\"." },
        { { song.getFullPathName(), "--cents", "-51", "--out", out }, "--cents must be between -50 and 50." },
        { { song.getFullPathName(), "--loop", "0.5", "0.2", "--out", out }, "--loop needs 0 <= A_SEC < B_SEC." },
        { { song.getFullPathName(), "--loop", "0.5", "3", "--out", out }, "--loop ends past the end of the song." },
        { { song.getFullPathName(), "--loop", "0.5", "0.6", "--out", out }, "--loop must be at least a quarter of a second long." },
        { { song.getFullPathName(), "--seek", "5", "--out", out }, "--seek lies past the end of the song." },
        { { song.getFullPathName(), "--device-rate", "100", "--out", out }, "--device-rate must be between 8000 and 384000." },
        { { song.getFullPathName(), "--format", "aiff", "--out", out },
          "Unknown format \"aiff\": use wav16, wav24, wavf, flac, mp3 or opus." },
        { { song.getFullPathName(), "--out", dir.file ("out.xyz").getFullPathName() },
          "Cannot tell the format from \"out.xyz\": use --format wav16, wav24, wavf, flac, mp3 or opus." },
        { { song.getFullPathName(), "--repeat", "3", "--out", out }, "--repeat needs --loop A_SEC B_SEC." },
        { { song.getFullPathName(), "--loop", "0", "0.5", "--repeat", "0", "--out", out },
          "--repeat must be a whole number from 1 to 1000." },
        { { song.getFullPathName(), "--start", "0.5", "--end", "0.5", "--out", out }, "--end must lie after --start." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto run = runCli (c.args);
        EXPECT_EQ (run.exitCode, 2);
        EXPECT_EQ (run.output.trim(), c.message);
    }
}

TEST (RenderCommand, WrongUsageIsStatusOne)
{
    test::TempDir dir;
    const auto song = test::writeWav (dir.file ("song.wav"), 2, rate, 1000).getFullPathName();
    for (const auto& args : { juce::StringArray {}, juce::StringArray { song }, juce::StringArray { "--out", "x.wav" },
                              juce::StringArray { song, "--out" }, juce::StringArray { song, "--frobnicate", "--out", "x.wav" },
                              juce::StringArray { song, song, "--out", "x.wav" } })
        EXPECT_EQ (runCli (args).exitCode, 1) << args.joinIntoString (" ");
}

} // namespace
} // namespace cvt::tunewright
