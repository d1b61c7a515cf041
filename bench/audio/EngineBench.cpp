// Practice engine cost, in CPU time of the rendering thread per second of
// output (one benchmark iteration = one second at 44.1 kHz in 512-frame
// blocks), at speeds 0.25, 0.5, 1.0 and 1.5:
//   BM_BareStretcher   the Rubber Band adapter alone, fed the same audio
//   BM_EngineSong      the engine playing the song
//   BM_EngineStems     the engine playing the mix of 16 stems
// for the short window (the program's choice) and the standard one, with
// records in memory and (as the program plays them) streamed from WAV files.
// On a busy machine separate runs drift apart, so BM_SideBySide renders the
// same second with each in turn and reports them as counters, with the ratios
// of 16 stems to the bare stretcher (made to stretch at every speed, and given
// the same transpose). BM_Bypass sets the engine at speed 1.0 with no transpose,
// where the stretcher rests, against the same engine with its stretcher forced
// on. Then BM_WorstBlock renders five minutes of 16 streamed stems at each
// speed, with and without a transpose, and reports the most expensive single
// block (thread CPU and wall time) and the 99.9th percentile.
// Audio is made at start-up: tones and noise, 12 s per record.
#include "audio/AudioFileLoader.h"
#include "audio/PracticeEngine.h"
#include "audio/RubberBandStretchEngine.h"
#include "support/TestAudio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

namespace cvt::tunewright
{
namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 512;
constexpr int blocksPerSecond = (int) (rate / blockSize);
constexpr int64_t recordFrames = (int64_t) (12 * rate);
using Window = RubberBandStretchEngine::Window;

AudioFileDataPtr makeRecord (int seed)
{
    juce::Random random (seed);
    std::vector<float> left ((size_t) recordFrames), right ((size_t) recordFrames);
    const double f1 = 110.0 * (1 + seed % 5), f2 = 333.0 + 41.0 * seed;
    for (int64_t i = 0; i < recordFrames; ++i)
    {
        const double t = (double) i / rate;
        const float tone = 0.02f * (float) (std::sin (2.0 * juce::MathConstants<double>::pi * f1 * t) + std::sin (2.0 * juce::MathConstants<double>::pi * f2 * t));
        left[(size_t) i] = tone + 0.005f * (random.nextFloat() - 0.5f);
        right[(size_t) i] = tone + 0.005f * (random.nextFloat() - 0.5f);
    }
    return AudioFileLoader::createFromMemory (left.data(), right.data(), recordFrames, rate, "bench " + juce::String (seed));
}

// The same record written to a 16-bit WAV file and loaded as the program loads songs.
AudioFileDataPtr asFileRecord (const AudioFileDataPtr& record, const test::TempDir& dir, int seed)
{
    const auto file = test::writeWav (dir.file ("record" + juce::String (seed) + ".wav"), 2, rate, record->numSamples, 16,
                                      [&] (int channel, int64_t i) { return channel == 0 ? record->left[(size_t) i] : record->right[(size_t) i]; });
    auto loaded = AudioFileLoader::loadFromFile (file);
    if (! loaded.ok)
        std::fprintf (stderr, "%s\n", loaded.error.toRawUTF8());
    return loaded.data;
}

struct Media
{
    Media()
    {
        song = makeRecord (100);
        songFile = asFileRecord (song, dir, 100);
        for (int k = 0; k < stemSlotCount; ++k)
        {
            stems[(size_t) k] = makeRecord (k);
            stemFiles[(size_t) k] = asFileRecord (stems[(size_t) k], dir, k);
        }
    }

    test::TempDir dir;
    AudioFileDataPtr song, songFile;
    std::array<AudioFileDataPtr, stemSlotCount> stems, stemFiles;
};

Media& media()
{
    static Media instance;
    return instance;
}

using Bypass = RubberBandStretchEngine::Bypass;

std::unique_ptr<PracticeEngine> makeEngine (Window window, double speed, bool withStems, bool fromFiles,
                                            int semitones = 0, Bypass bypass = Bypass::atUnity)
{
    auto engine = std::make_unique<PracticeEngine> (std::make_unique<RubberBandStretchEngine> (window, bypass));
    engine->prepare (rate, blockSize, 2);
    engine->setSong (fromFiles ? media().songFile : media().song, PracticeEngine::StemPolicy::clearStems);
    if (withStems)
    {
        for (int k = 0; k < stemSlotCount; ++k)
            engine->setStemAudio (k, fromFiles ? media().stemFiles[(size_t) k] : media().stems[(size_t) k]);
        engine->setSourceMode (AudioSourceMode::stems);
    }
    engine->setSpeed (speed);
    engine->setTranspose (semitones, 0.0);
    return engine;
}

struct Device
{
    std::vector<float> left = std::vector<float> (blockSize), right = std::vector<float> (blockSize);
    float* channels[2] = { left.data(), right.data() };
};

// Keeps the engine playing: back to the start before the record runs out.
void keepPlaying (PracticeEngine& engine)
{
    const auto snapshot = engine.getSnapshot();
    if (! snapshot.isPlaying || snapshot.playheadSample > recordFrames - (int64_t) (3 * rate))
    {
        engine.seekToSample (0);
        engine.play();
    }
}

// Playing and past the stretcher's start-up, before anything is measured.
void startPlaying (PracticeEngine& engine, Device& device)
{
    keepPlaying (engine);
    for (int k = 0; k < 20; ++k)
        engine.processBlock (device.channels, 2, blockSize, false);
}

void BM_Engine (benchmark::State& state, Window window, bool withStems, bool fromFiles)
{
    const double speed = (double) state.range (0) / 100.0;
    auto engine = makeEngine (window, speed, withStems, fromFiles);
    Device device;
    startPlaying (*engine, device);

    for (auto _ : state)
    {
        state.PauseTiming();
        keepPlaying (*engine);
        state.ResumeTiming();
        for (int k = 0; k < blocksPerSecond; ++k)
            engine->processBlock (device.channels, 2, blockSize, false);
        benchmark::DoNotOptimize (device.left.data());
    }
    state.SetLabel (engine->getStretchBackendName());
}

void BM_BareStretcher (benchmark::State& state, Window window)
{
    const double speed = (double) state.range (0) / 100.0;
    RubberBandStretchEngine stretcher (window, Bypass::never);
    stretcher.prepare (2, rate);
    const auto& song = *media().song;
    std::vector<float> outL (blockSize), outR (blockSize);
    float* outputs[2] = { outL.data(), outR.data() };
    double carry = 0.0;
    int64_t position = 0;

    for (auto _ : state)
    {
        for (int k = 0; k < blocksPerSecond; ++k)
        {
            const double wanted = blockSize * speed + carry;
            const int m = (int) wanted;
            carry = wanted - m;
            if (position + m > recordFrames)
                position = 0;
            const float* inputs[2] = { song.left.data() + position, song.right.data() + position };
            stretcher.process (inputs, m, outputs, blockSize);
            position += m;
        }
        benchmark::DoNotOptimize (outL.data());
    }
    state.SetLabel (stretcher.backendName());
}

double threadCpuMs()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

// The same second of output by the bare stretcher, the engine with the song,
// with 16 stems in memory and with 16 streamed stems, in turns, so that all
// four meet the same machine load; counters are ms of thread CPU per second.
void BM_SideBySide (benchmark::State& state)
{
    const double speed = (double) state.range (0) / 100.0;
    const auto semitones = (int) state.range (1);
    RubberBandStretchEngine bare (Window::shortWindow, Bypass::never);
    bare.prepare (2, rate);
    bare.setSpeedAndPitch (speed, std::exp2 (semitones / 12.0));
    auto song = makeEngine (Window::shortWindow, speed, false, false, semitones);
    auto stems = makeEngine (Window::shortWindow, speed, true, false, semitones);
    auto streamed = makeEngine (Window::shortWindow, speed, true, true, semitones);
    PracticeEngine* engines[3] = { song.get(), stems.get(), streamed.get() };
    Device device;
    double totals[4] {};
    double carry = 0.0;
    int64_t barePosition = 0;
    const auto& source = *media().song;

    const auto bareSecond = [&] {
        for (int k = 0; k < blocksPerSecond; ++k)
        {
            const double wanted = blockSize * speed + carry;
            const int m = (int) wanted;
            carry = wanted - m;
            if (barePosition + m > recordFrames)
                barePosition = 0;
            const float* inputs[2] = { source.left.data() + barePosition, source.right.data() + barePosition };
            bare.process (inputs, m, device.channels, blockSize);
            barePosition += m;
        }
    };

    for (auto* engine : engines)
        startPlaying (*engine, device);
    int seconds = 0;
    for (auto _ : state)
    {
        double start = threadCpuMs();
        bareSecond();
        totals[0] += threadCpuMs() - start;
        for (int e = 0; e < 3; ++e)
        {
            keepPlaying (*engines[e]);
            start = threadCpuMs();
            for (int k = 0; k < blocksPerSecond; ++k)
                engines[e]->processBlock (device.channels, 2, blockSize, false);
            totals[e + 1] += threadCpuMs() - start;
        }
        ++seconds;
    }
    state.counters["bare_ms"] = totals[0] / seconds;
    state.counters["song_ms"] = totals[1] / seconds;
    state.counters["stems16_ms"] = totals[2] / seconds;
    state.counters["stems16_streamed_ms"] = totals[3] / seconds;
    state.counters["stems16_vs_bare"] = totals[2] / totals[0];
    state.counters["streamed_vs_bare"] = totals[3] / totals[0];
}

void BM_WorstBlock (benchmark::State& state)
{
    const double speed = (double) state.range (0) / 100.0;
    auto engine = makeEngine (Window::shortWindow, speed, true, true, (int) state.range (1));
    Device device;
    double worstCpu = 0.0, worstWall = 0.0, totalCpu = 0.0, worstCpuAt = 0.0;
    const int blocks = 5 * 60 * blocksPerSecond;
    std::vector<double> cpuTimes;
    cpuTimes.reserve ((size_t) blocks);
    for (auto _ : state)
    {
        for (int k = 0; k < blocks; ++k)
        {
            if (k % blocksPerSecond == 0)
                keepPlaying (*engine);
            const auto wallStart = std::chrono::steady_clock::now();
            const double cpuStart = threadCpuMs();
            engine->processBlock (device.channels, 2, blockSize, false);
            const double cpu = threadCpuMs() - cpuStart;
            const double wall = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - wallStart).count();
            totalCpu += cpu;
            cpuTimes.push_back (cpu);
            if (cpu > worstCpu)
                worstCpuAt = (double) k / blocksPerSecond;
            worstCpu = std::max (worstCpu, cpu);
            worstWall = std::max (worstWall, wall);
        }
    }
    state.counters["worst_block_cpu_ms"] = worstCpu;
    state.counters["worst_block_wall_ms"] = worstWall;
    state.counters["worst_block_cpu_at_s"] = worstCpuAt; // where in the render, to tell start-up from steady play
    state.counters["mean_block_cpu_ms"] = totalCpu / blocks;
    std::sort (cpuTimes.begin(), cpuTimes.end());
    state.counters["p99.9_block_cpu_ms"] = cpuTimes[(size_t) ((double) (cpuTimes.size() - 1) * 0.999)];
}

// Speed 1.0 and no transpose: the engine with the song, and with 16 stems,
// against the same engine whose stretcher is forced to run, a second of each in
// turn; counters are ms of thread CPU per second and the ratio.
void BM_Bypass (benchmark::State& state)
{
    const bool withStems = state.range (0) != 0;
    auto resting = makeEngine (Window::shortWindow, 1.0, withStems, false);
    auto forced = makeEngine (Window::shortWindow, 1.0, withStems, false, 0, Bypass::never);
    PracticeEngine* engines[2] = { resting.get(), forced.get() };
    Device device;
    double totals[2] {};
    for (auto* engine : engines)
        startPlaying (*engine, device);
    int seconds = 0;
    for (auto _ : state)
    {
        for (int e = 0; e < 2; ++e)
        {
            keepPlaying (*engines[e]);
            const double start = threadCpuMs();
            for (int k = 0; k < blocksPerSecond; ++k)
                engines[e]->processBlock (device.channels, 2, blockSize, false);
            totals[e] += threadCpuMs() - start;
        }
        ++seconds;
    }
    state.counters["bypassed_ms"] = totals[0] / seconds;
    state.counters["stretcher_on_ms"] = totals[1] / seconds;
    state.counters["bypassed_vs_on"] = totals[0] / totals[1];
    state.SetLabel (withStems ? "16 stems in memory" : "song in memory");
}

void speeds (benchmark::internal::Benchmark* b)
{
    for (int percent : { 25, 50, 100, 150 })
        b->Arg (percent);
    b->ArgName ("speed%")->Unit (benchmark::kMillisecond);
}

BENCHMARK_CAPTURE (BM_BareStretcher, short, Window::shortWindow)->Apply (speeds);
BENCHMARK_CAPTURE (BM_Engine, song_short, Window::shortWindow, false, false)->Apply (speeds);
BENCHMARK_CAPTURE (BM_Engine, stems16_short, Window::shortWindow, true, false)->Apply (speeds);
BENCHMARK_CAPTURE (BM_Engine, song_files_short, Window::shortWindow, false, true)->Apply (speeds);
BENCHMARK_CAPTURE (BM_Engine, stems16_files_short, Window::shortWindow, true, true)->Apply (speeds);
BENCHMARK_CAPTURE (BM_BareStretcher, standard, Window::standard)->Apply (speeds);
BENCHMARK_CAPTURE (BM_Engine, song_standard, Window::standard, false, false)->Apply (speeds);
BENCHMARK_CAPTURE (BM_Engine, stems16_standard, Window::standard, true, false)->Apply (speeds);
BENCHMARK (BM_SideBySide)
    ->ArgsProduct ({ { 25, 50, 100, 150 }, { 0, 3 } })
    ->ArgNames ({ "speed%", "semitones" })
    ->Iterations (30)
    ->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Bypass)->Arg (0)->Arg (1)->ArgName ("stems")->Iterations (30)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_WorstBlock)
    ->ArgsProduct ({ { 50, 100, 150 }, { 0, 3 } })
    ->ArgNames ({ "speed%", "semitones" })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);

} // namespace
} // namespace cvt::tunewright
