// Forced alignment of a whole song's lyrics: alignSheet on 4 minutes of
// emissions (12,000 frames of 20 ms) with 1,500 characters of lyrics, the
// pipeline's within-line blank penalty on. Goal: at most 0.5 s; the "xGoal"
// counter is the measured time over the goal (below 1 meets it).
#include "align/SheetAlignment.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>

namespace cvt::tunewright::align
{
namespace
{
constexpr int frames = 12000;
constexpr size_t lyricCharacters = 1500;
constexpr double goalSeconds = 0.5;

// Lines of four to seven common words until the text holds 1,500 characters.
std::string songLyrics()
{
    const char* const words[] = { "love", "night", "heart", "I", "you", "we", "run", "the", "light", "hold", "on",
                                  "never", "let", "go", "dancing", "in", "dark", "sky", "fire", "again" };
    std::mt19937 random (11);
    std::string text;
    while (text.size() < lyricCharacters)
    {
        const int count = 4 + (int) (random() % 4);
        for (int w = 0; w < count && text.size() < lyricCharacters; ++w)
        {
            text += words[random() % std::size (words)];
            text += w + 1 < count ? " " : "\n";
        }
    }
    return text;
}

// Log-softmax rows of random logits with the blank a little ahead, like a
// vocal with pauses.
Emissions songEmissions()
{
    Emissions e;
    e.numFrames = frames;
    e.vocabSize = kVocabSize;
    e.logProbs.resize ((size_t) frames * kVocabSize);
    std::mt19937 random (5);
    std::normal_distribution<float> logit (0.0f, 2.0f);
    for (int f = 0; f < frames; ++f)
    {
        float* row = e.logProbs.data() + (size_t) f * kVocabSize;
        double sum = 0.0;
        for (int k = 0; k < kVocabSize; ++k)
        {
            row[k] = logit (random) + (k == kBlankId ? 2.0f : 0.0f);
            sum += std::exp ((double) row[k]);
        }
        const auto norm = (float) std::log (sum);
        for (int k = 0; k < kVocabSize; ++k)
            row[k] -= norm;
    }
    return e;
}

void BM_AlignSheetFourMinutes (benchmark::State& state)
{
    const auto sheet = parseSheet (songLyrics());
    const auto emissions = songEmissions();
    AlignOptions options;
    options.withinLineBlankPenalty = 0.1;

    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        auto result = alignSheet (sheet, emissions, {}, options);
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        if (result.status != alignOk)
            state.SkipWithError ("alignment failed");
        benchmark::DoNotOptimize (result);
    }
    state.counters["words"] = (double) sheet.words.size();
    state.counters["xGoal"] = seconds / (double) state.iterations() / goalSeconds;
}
BENCHMARK (BM_AlignSheetFourMinutes)->Unit (benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace cvt::tunewright::align
