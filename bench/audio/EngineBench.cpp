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
// of 16 stems to the bare stretcher. Then BM_WorstBlock renders five minutes of 16 streamed stems at each speed
// and reports the most expensive single block (thread CPU and wall time).
// Audio is made at start-up: tones and noise, 12 s per record.
#include "audio/AudioFileLoader.h"
#include "audio/PracticeEngine.h"
#include "audio/RubberBandStretchEngine.h"
#include "support/TestAudio.h"

#include <benchmark/benchmark.h>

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
        const float tone = 0.02f * (float) (std::sin (2.0 * juce::MathConstants<double>::pi * f1 * t)
                                            + std::sin (2.0 * juce::MathConstants<double>::pi * f2 * t));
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

std::unique_ptr<PracticeEngine> makeEngine (Window window, double speed, bool withStems, bool fromFiles)
{
    auto engine = std::make_unique<PracticeEngine> (std::make_unique<RubberBandStretchEngine> (window));
    engine->prepare (rate, blockSize, 2);
    engine->setSong (fromFiles ? media().songFile : media().song, PracticeEngine::StemPolicy::clearStems);
    if (withStems)
    {
        for (int k = 0; k < stemSlotCount; ++k)
            engine->setStemAudio (k, fromFiles ? media().stemFiles[(size_t) k] : media().stems[(size_t) k]);
        engine->setSourceMode (AudioSourceMode::stems);
    }
    engine->setSpeed (speed);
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

void BM_Engine (benchmark::State& state, Window window, bool withStems, bool fromFiles)
{
    const double speed = (double) state.range (0) / 100.0;
    auto engine = makeEngine (window, speed, withStems, fromFiles);
    Device device;
    keepPlaying (*engine);
    for (int k = 0; k < 20; ++k)
        engine->processBlock (device.channels, 2, blockSize, false);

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
    RubberBandStretchEngine stretcher (window);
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
    RubberBandStretchEngine bare;
    bare.prepare (2, rate);
    auto song = makeEngine (Window::shortWindow, speed, false, false);
    auto stems = makeEngine (Window::shortWindow, speed, true, false);
    auto streamed = makeEngine (Window::shortWindow, speed, true, true);
    PracticeEngine* engines[3] = { song.get(), stems.get(), streamed.get() };
    Device device;
    double totals[4] {};
    double carry = 0.0;
    int64_t barePosition = 0;
    const auto& source = *media().song;

    const auto bareSecond = [&]
    {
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
    {
        keepPlaying (*engine);
        for (int k = 0; k < 20; ++k)
            engine->processBlock (device.channels, 2, blockSize, false);
    }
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
    auto engine = makeEngine (Window::shortWindow, speed, true, true);
    Device device;
    double worstCpu = 0.0, worstWall = 0.0, totalCpu = 0.0;
    const int blocks = 5 * 60 * blocksPerSecond;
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
            worstCpu = std::max (worstCpu, cpu);
            worstWall = std::max (worstWall, wall);
        }
    }
    state.counters["worst_block_cpu_ms"] = worstCpu;
    state.counters["worst_block_wall_ms"] = worstWall;
    state.counters["mean_block_cpu_ms"] = totalCpu / blocks;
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
BENCHMARK (BM_SideBySide)->Arg (25)->Arg (50)->Arg (100)->Arg (150)->ArgName ("speed%")->Iterations (30)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_WorstBlock)->Arg (50)->Arg (100)->Arg (150)->ArgName ("speed%")->Iterations (1)->Unit (benchmark::kMillisecond);

} // namespace
} // namespace cvt::tunewright
