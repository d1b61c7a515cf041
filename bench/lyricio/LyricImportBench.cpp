// Lyric text import and export speed: a 2,000-line LRC with word tags (as a
// karaoke-style file has them) imported, then exported to every format.
#include "lyricio/LyricFormats.h"

#include <benchmark/benchmark.h>

namespace cvt::tunewright
{
namespace
{
juce::String twoThousandLineLrc()
{
    static const juce::String text = []
    {
        juce::String lrc = "[ar:Bench]\n[ti:Two thousand lines]\n[offset:120]\n";
        for (int line = 0; line < 2000; ++line)
        {
            const int startCs = line * 250;  // a line every 2.5 s, in centiseconds
            auto stamp = [] (int cs)
            {
                return juce::String (cs / 6000).paddedLeft ('0', 2) + ":" + juce::String ((cs / 100) % 60).paddedLeft ('0', 2) + "."
                       + juce::String (cs % 100).paddedLeft ('0', 2);
            };
            lrc << "[" << stamp (startCs) << "]";
            for (int word = 0; word < 8; ++word)
                lrc << "<" << stamp (startCs + word * 25) << ">word" << word << " ";
            lrc << "\n";
        }
        return lrc;
    }();
    return text;
}

void BM_ImportLrc2000Lines (benchmark::State& state)
{
    const auto text = twoThousandLineLrc();
    for (auto _ : state)
    {
        auto result = LyricFormats::importFromText (text, 44100.0, LyricFileFormat::Detect, ".lrc");
        if (result.lines.size() != 2000)
            state.SkipWithError ("wrong line count");
        benchmark::DoNotOptimize (result);
    }
    state.SetItemsProcessed (state.iterations() * 2000);
}

void BM_Export2000Lines (benchmark::State& state)
{
    const auto imported = LyricFormats::importFromText (twoThousandLineLrc(), 44100.0, LyricFileFormat::Detect, ".lrc");
    const auto format = (LyricFileFormat) state.range (0);
    for (auto _ : state)
        benchmark::DoNotOptimize (LyricFormats::exportToText (imported.lines, 44100.0, format, 0));
    state.SetItemsProcessed (state.iterations() * 2000);
}

BENCHMARK (BM_ImportLrc2000Lines)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Export2000Lines)
    ->Unit (benchmark::kMillisecond)
    ->ArgName ("format")
    ->Arg ((int) LyricFileFormat::Lrc)
    ->Arg ((int) LyricFileFormat::Srt)
    ->Arg ((int) LyricFileFormat::Vtt)
    ->Arg ((int) LyricFileFormat::PlainText);
} // namespace
} // namespace cvt::tunewright
