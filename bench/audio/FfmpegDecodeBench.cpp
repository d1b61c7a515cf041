// Decoding through FFmpeg against the ffmpeg tool on the same file in the same
// run, for a 10-minute AAC (M4A) and Opus (Ogg) song:
//   time until the overview is ready (header check, hash, every sample decoded)
//   and one reader decoding the file front to back
// each divided by the time of `ffmpeg -i FILE -f null -` (the goal: at most 1.2).
// The files are made with sox and ffmpeg at start-up.
#include "audio/AudioFileLoader.h"
#include "audio/AudioFormats.h"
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
        const auto wav = dir.file ("ten-minutes.wav");
        // Pink noise under a chord: closer to music than a sine for the codecs.
        test::runTool ({ "sox", "-n", "-r", "48000", "-c", "2", "-b", "16", wav.getFullPathName(), "synth",
                         juce::String (songSeconds), "pinknoise", "vol", "0.3" },
                       600000);
        for (const auto& [file, codec] : { std::pair { aac, "aac" }, std::pair { opus, "libopus" } })
        {
            const auto made = test::runTool ({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-i", wav.getFullPathName(),
                                               "-c:a", codec, "-b:a", "160k", file.getFullPathName() },
                                             600000);
            if (made.exitCode != 0)
                std::fprintf (stderr, "ffmpeg failed: %s\n", made.output.toRawUTF8());
        }
    }

    test::TempDir dir;
    juce::File aac = dir.file ("ten-minutes.m4a");
    juce::File opus = dir.file ("ten-minutes.opus");
};

Files& files()
{
    static Files instance;
    return instance;
}

double secondsOf (const std::function<bool()>& work)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    return work() ? (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0 : -1.0;
}

bool overviewReady (const juce::File& file)
{
    auto result = AudioFileLoader::loadFromFile (file);
    if (! result.ok)
        return false;
    while (! result.data->isOverviewReady())
        juce::Thread::sleep (1);
    return true;
}

bool decodeWithOneReader (const juce::File& file)
{
    auto reader = openCheckedReader (file);
    if (reader == nullptr)
        return false;
    juce::AudioBuffer<float> block ((int) reader->numChannels, 65536);
    for (juce::int64 at = 0; at < reader->lengthInSamples; at += block.getNumSamples())
        reader->read (&block, 0, block.getNumSamples(), at, true, true);
    benchmark::DoNotOptimize (block.getSample (0, 0));
    return true;
}

bool ffmpegToNull (const juce::File& file)
{
    return test::runTool ({ "ffmpeg", "-nostdin", "-v", "error", "-i", file.getFullPathName(), "-f", "null", "-" }, 600000)
               .exitCode
           == 0;
}

void BM_AgainstFfmpeg (benchmark::State& state, bool opus)
{
    const auto file = opus ? files().opus : files().aac;
    double overview = 0.0, reader = 0.0, reference = 0.0;
    for (auto _ : state)
    {
        const double tool = secondsOf ([&] { return ffmpegToNull (file); });
        const double ours = secondsOf ([&] { return overviewReady (file); });
        const double one = secondsOf ([&] { return decodeWithOneReader (file); });
        if (tool <= 0.0 || ours <= 0.0 || one <= 0.0)
        {
            state.SkipWithError ("a decode failed");
            return;
        }
        reference += tool;
        overview += ours;
        reader += one;
    }
    state.counters["ffmpeg_s"] = reference / (double) state.iterations();
    state.counters["overview_s"] = overview / (double) state.iterations();
    state.counters["overview_ratio"] = overview / reference;
    state.counters["reader_ratio"] = reader / reference;
}

BENCHMARK_CAPTURE (BM_AgainstFfmpeg, aac_m4a, false)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
BENCHMARK_CAPTURE (BM_AgainstFfmpeg, opus_ogg, true)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (3);
} // namespace
} // namespace cvt::tunewright
