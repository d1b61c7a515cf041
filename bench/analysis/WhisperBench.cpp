// Whisper transcription around whisper.cpp, with the random-weight test model
// (tools/make_tiny_whisper_model.py):
// - a 4-minute song (44.1 kHz, ten chunks) through the whole pipeline, its
//   time split into model loading, 16 kHz conversion, whisper_full and the
//   building of lines and words. Goal: everything but whisper_full at most
//   5 % of the total ("overheadPct", by process CPU time and by wall time).
//   A real model spends far longer in whisper_full, so its share is smaller.
// - the full transcribe() call on the same song, for reference.
// - alignWordsToSuppliedLines with 400 supplied and 450 transcribed words.
//   Goal: at most 50 ms.
#include "analysis/WhisperChunking.h"
#include "analysis/WhisperCppTranscriber.h"
#include "analysis/WhisperModelLoading.h"
#include "analysis/WordLineMatching.h"
#include "analysis/WhisperTestSupport.h"
#include "audio/Resample16k.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

namespace cvt::tunewright
{
namespace
{
const AudioFileDataPtr& fourMinuteSong()
{
    static const auto song = test::songInMemory (240.0, 44100.0);
    return song;
}

juce::String benchModelPath()
{
    static const auto path = test::tinyWhisperModel().getFullPathName();
    return path;
}

struct Stopwatch
{
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    std::clock_t cpu = std::clock();

    // Milliseconds since the last call (wall, process CPU), then restarts.
    std::pair<double, double> lap()
    {
        const auto nowWall = std::chrono::steady_clock::now();
        const auto nowCpu = std::clock();
        const std::pair<double, double> result { std::chrono::duration<double, std::milli> (nowWall - wall).count(),
                                                 1000.0 * (double) (nowCpu - cpu) / CLOCKS_PER_SEC };
        wall = nowWall;
        cpu = nowCpu;
        return result;
    }
};

void BM_WhisperPipelineShareOfFourMinuteSong (benchmark::State& state)
{
    const auto& song = *fourMinuteSong();
    const auto modelPath = benchModelPath();
    if (modelPath.isEmpty())
    {
        state.SkipWithError ("the test model could not be written");
        return;
    }
    const std::atomic<bool> cancel { false };
    double loadWall = 0, loadCpu = 0, resampleWall = 0, resampleCpu = 0, whisperWall = 0, whisperCpu = 0, linesWall = 0,
           linesCpu = 0;
    size_t lineCount = 0;

    for (auto _ : state)
    {
        Stopwatch clock;
        auto model = loadWhisperModel (modelPath);
        auto [w0, c0] = clock.lap();

        const MonoRangeReader reader = [&song] (int64_t s, int64_t n, std::vector<float>& out) { return song.readMonoRange (s, n, out); };
        const auto samples = resampleTo16k (reader, song.numSamples, song.sampleRate, {});
        const auto layout = layoutWhisperChunks ((int64_t) samples.size());
        auto [w1, c1] = clock.lap();

        std::vector<LyricLine> lines;
        std::optional<int64_t> lastEnd;
        WhisperChunkPlacement placement { 0.0, song.sampleRate, song.numSamples, model.dtwTimestamps };
        std::vector<WhisperSegmentInfo> segments;
        double w2 = 0, c2 = 0, w3 = 0, c3 = 0;
        for (const auto& chunk : layout.chunks)
        {
            clock.lap();
            runWhisperChunk (*model.context, samples.data() + chunk.start, (int) chunk.length, {}, test::quickDecoding(),
                             cancel, segments);
            const auto [wi, ci] = clock.lap();
            placement.chunkOffsetSeconds = (double) chunk.start / 16000.0;
            appendWhisperSegmentLines (segments, placement, lines, lastEnd);
            const auto [wl, cl] = clock.lap();
            w2 += wi;
            c2 += ci;
            w3 += wl;
            c3 += cl;
        }
        model.context.reset();
        const auto [w4, c4] = clock.lap();
        benchmark::DoNotOptimize (lines.data());
        loadWall += w0 + w4;
        loadCpu += c0 + c4;
        resampleWall += w1;
        resampleCpu += c1;
        whisperWall += w2;
        whisperCpu += c2;
        linesWall += w3;
        linesCpu += c3;
        lineCount = lines.size();
    }

    const auto n = (double) state.iterations();
    state.counters["loadMs"] = loadCpu / n;
    state.counters["resampleMs"] = resampleCpu / n;
    state.counters["whisperFullMs"] = whisperCpu / n;
    state.counters["linesMs"] = linesCpu / n;
    state.counters["overheadPct"] = 100.0 * (loadCpu + resampleCpu + linesCpu) / (loadCpu + resampleCpu + whisperCpu + linesCpu);
    state.counters["overheadPctWall"] = 100.0 * (loadWall + resampleWall + linesWall)
                                        / (loadWall + resampleWall + whisperWall + linesWall);
    state.counters["lines"] = (double) lineCount;
}
BENCHMARK (BM_WhisperPipelineShareOfFourMinuteSong)->Unit (benchmark::kMillisecond)->Iterations (2)->MeasureProcessCPUTime();

void BM_WhisperTranscribeFourMinuteSong (benchmark::State& state)
{
    const auto& song = *fourMinuteSong();
    const auto modelPath = benchModelPath();
    WhisperCppTranscriber transcriber (test::quickDecoding());
    const std::atomic<bool> cancel { false };
    for (auto _ : state)
    {
        const auto result = transcriber.transcribe (song, modelPath, cancel, {}, {});
        if (! result.success)
            state.SkipWithError (result.error.toRawUTF8());
        benchmark::DoNotOptimize (result.lines.data());
    }
}
BENCHMARK (BM_WhisperTranscribeFourMinuteSong)->Unit (benchmark::kMillisecond)->Iterations (2)->MeasureProcessCPUTime();

void BM_Resample16kFourMinuteSong (benchmark::State& state)
{
    const auto& song = *fourMinuteSong();
    const MonoRangeReader reader = [&song] (int64_t s, int64_t n, std::vector<float>& out) { return song.readMonoRange (s, n, out); };
    for (auto _ : state)
        benchmark::DoNotOptimize (resampleTo16k (reader, song.numSamples, song.sampleRate, {}).data());
}
BENCHMARK (BM_Resample16kFourMinuteSong)->Unit (benchmark::kMillisecond);

// 50 lines of 8 words; the transcription hears them with every seventh word
// misheard, every fifth dropped and 130 extra words in between, 450 in all.
void BM_AlignWordsToSuppliedLines400x450 (benchmark::State& state)
{
    const char* vocabulary[] = { "love", "night", "heart", "fire", "dream", "light", "home", "rain", "away", "again",
                                 "forever", "tonight", "baby", "world", "alone", "together" };
    std::vector<LyricLine> lines;
    std::vector<juce::String> sung;
    for (int l = 0; l < 50; ++l)
    {
        juce::StringArray words;
        for (int w = 0; w < 8; ++w)
        {
            words.add (vocabulary[(l * 8 + w * 3) % 16]);
            sung.push_back (words[w]);
        }
        LyricLine line;
        line.text = words.joinIntoString (" ");
        lines.push_back (line);
    }

    std::vector<LyricWord> heard;
    const double rate = 44100.0;
    int64_t t = 44100;
    for (size_t i = 0; i < sung.size() && heard.size() < 450; ++i)
    {
        auto addWord = [&] (const juce::String& text)
        {
            if (heard.size() >= 450)
                return;
            LyricWord word;
            word.text = text;
            word.startSample = t;
            word.endSample = t + 15000;
            word.score = 0.8f;
            t += 20000;
            heard.push_back (word);
        };
        if (i % 5 != 4)
            addWord (i % 7 == 3 ? sung[i] + "s" : sung[i]);
        if (i % 3 == 0)
            addWord ("uh");
    }
    while (heard.size() < 450)
    {
        LyricWord word;
        word.text = "yeah";
        word.startSample = t;
        word.endSample = t + 10000;
        t += 20000;
        heard.push_back (word);
    }

    for (auto _ : state)
    {
        const auto aligned = WhisperCppTranscriber::alignWordsToSuppliedLines (heard, lines, t + 44100, rate);
        benchmark::DoNotOptimize (aligned.data());
    }
    state.counters["supplied"] = (double) sung.size();
    state.counters["transcribed"] = (double) heard.size();
}
BENCHMARK (BM_AlignWordsToSuppliedLines400x450)->Unit (benchmark::kMillisecond);

} // namespace
} // namespace cvt::tunewright
