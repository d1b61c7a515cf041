// Loading, overview and analysis-read speed of audio files, each measured
// against a reference tool on the same file in the same run:
//   loadFromFile (WAV, FLAC)     vs  sha256sum of the file
//   time to overview ready (FLAC) vs  flac -d to nothing
//   readMonoRange over a file     in multiples of real time
// The test files (10 minutes, stereo, 44.1 kHz) are made with sox at start-up.
#include "audio/AudioFileLoader.h"
#include "support/TestAudio.h"

#include <benchmark/benchmark.h>

namespace cvt::tunewright
{
namespace
{
constexpr double songSeconds = 600.0;

struct Files
{
    Files()
    {
        // Pink noise under a chord: closer to music than a sine for the codecs.
        const auto made = test::runTool ({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav.getFullPathName(),
                                           "synth", juce::String (songSeconds), "pinknoise", "vol", "0.3" }, 600000);
        if (made.exitCode != 0)
            std::fprintf (stderr, "sox failed: %s\n", made.output.toRawUTF8());
        test::runTool ({ "sox", wav.getFullPathName(), flac.getFullPathName() }, 600000);
    }

    test::TempDir dir;
    juce::File wav = dir.file ("ten-minutes.wav");
    juce::File flac = dir.file ("ten-minutes.flac");
};

Files& files()
{
    static Files instance;
    return instance;
}

void runOrFail (benchmark::State& state, const juce::StringArray& command)
{
    if (test::runTool (command, 600000).exitCode != 0)
        state.SkipWithError (("failed: " + command.joinIntoString (" ")).toRawUTF8());
}

void BM_LoadFromFile (benchmark::State& state, bool flac)
{
    const auto file = flac ? files().flac : files().wav;
    for (auto _ : state)
    {
        auto result = AudioFileLoader::loadFromFile (file);
        if (! result.ok)
            state.SkipWithError (result.error.toRawUTF8());
        benchmark::DoNotOptimize (result.data->contentHash);
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * file.getSize());
}

void BM_Sha256sum (benchmark::State& state, bool flac)
{
    const auto file = flac ? files().flac : files().wav;
    for (auto _ : state)
        runOrFail (state, { "sha256sum", file.getFullPathName() });
    state.SetBytesProcessed ((int64_t) state.iterations() * file.getSize());
}

void BM_OverviewReadyFlac (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto result = AudioFileLoader::loadFromFile (files().flac);
        if (! result.ok)
        {
            state.SkipWithError (result.error.toRawUTF8());
            break;
        }
        while (! result.data->isOverviewReady())
            juce::Thread::sleep (1);
    }
}

void BM_FlacDecodeToNothing (benchmark::State& state)
{
    for (auto _ : state)
        runOrFail (state, { "sh", "-c", "flac -d -c -s \"$0\" > /dev/null", files().flac.getFullPathName() });
}

void BM_ReadMonoRange (benchmark::State& state, bool flac)
{
    auto result = AudioFileLoader::loadFromFile (flac ? files().flac : files().wav);
    if (! result.ok)
    {
        state.SkipWithError (result.error.toRawUTF8());
        return;
    }
    const auto& song = *result.data;
    std::vector<float> chunk;
    for (auto _ : state)
        for (int64_t at = 0; at < song.numSamples; at += AudioFileData::pageLength)
            benchmark::DoNotOptimize (song.readMonoRange (at, AudioFileData::pageLength, chunk));
    state.counters["xRealTime"] = benchmark::Counter (songSeconds * (double) state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE (BM_LoadFromFile, wav, false)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
BENCHMARK_CAPTURE (BM_Sha256sum, wav, false)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
BENCHMARK_CAPTURE (BM_LoadFromFile, flac, true)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
BENCHMARK_CAPTURE (BM_Sha256sum, flac, true)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
BENCHMARK (BM_OverviewReadyFlac)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
BENCHMARK (BM_FlacDecodeToNothing)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
BENCHMARK_CAPTURE (BM_ReadMonoRange, wav, false)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);
BENCHMARK_CAPTURE (BM_ReadMonoRange, flac, true)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (2);
} // namespace
} // namespace cvt::tunewright
