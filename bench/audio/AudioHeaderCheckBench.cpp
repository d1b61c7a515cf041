// What the header check costs against opening the same file with the decoder
// alone (JUCE's format manager, as the program opened files before the check),
// measured on the same file in the same run: the counter checkOverOpen is the
// time of checkAudioHeader divided by the time of a plain open. Files are one
// minute of stereo pink noise at 44.1 kHz in every container, made with sox.
#include "audio/AudioFormats.h"
#include "audio/AudioHeaderCheck.h"
#include "support/TestAudio.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace cvt::tunewright
{
namespace
{
struct Files
{
    Files()
    {
        const auto wav = dir.file ("minute.wav");
        test::runTool ({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav.getFullPathName(), "synth", "60",
                         "pinknoise", "vol", "0.3" }, 600000);
        for (const juce::String extension : { "aiff", "flac", "ogg", "mp3" })
            test::runTool ({ "sox", wav.getFullPathName(), dir.file ("minute." + extension).getFullPathName() }, 600000);
    }

    juce::File file (const juce::String& extension) const { return dir.file ("minute." + extension); }

    test::TempDir dir;
};

const Files& files()
{
    static const Files instance;
    return instance;
}

template <typename Work>
double secondsOf (Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

void BM_HeaderCheckAgainstPlainOpen (benchmark::State& state, const char* extension)
{
    const auto file = files().file (extension);
    juce::AudioFormatManager formats;
    registerProgramFormats (formats);
    double checking = 0.0, opening = 0.0;
    for (auto _ : state)
    {
        checking += secondsOf ([&] {
            juce::FileInputStream stream (file);
            const auto check = checkAudioHeader (stream, file.getFileName());
            if (! check.ok())
                state.SkipWithError (check.problem.toRawUTF8());
            benchmark::DoNotOptimize (check.facts.maxFrames);
        });
        opening += secondsOf ([&] {
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
            if (reader == nullptr)
                state.SkipWithError ("the plain open failed");
            benchmark::DoNotOptimize (reader);
        });
    }
    state.counters["checkOverOpen"] = opening > 0.0 ? checking / opening : 0.0;
    state.counters["checkMicroseconds"] = 1.0e6 * checking / (double) state.iterations();
}

BENCHMARK_CAPTURE (BM_HeaderCheckAgainstPlainOpen, wav, "wav")->Iterations (200)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (BM_HeaderCheckAgainstPlainOpen, aiff, "aiff")->Iterations (200)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (BM_HeaderCheckAgainstPlainOpen, flac, "flac")->Iterations (200)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (BM_HeaderCheckAgainstPlainOpen, ogg, "ogg")->Iterations (200)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (BM_HeaderCheckAgainstPlainOpen, mp3, "mp3")->Iterations (20)->Unit (benchmark::kMicrosecond);
} // namespace
} // namespace cvt::tunewright
