// Lyric ribbon paint at 1280 x 58 pixels with 200 word-timed lines loaded (goal:
// 3 ms median and worst), the position advancing one 60 Hz display frame per
// paint while the song plays; the same in reduced motion; and, for comparison,
// the layout of the 1,600 words (run only when the lyrics or the font change),
// measuring every word and with the widths of known words remembered.
#include "audio/PracticeEngine.h"
#include "ui/PaintBench.h"
#include "document/SongDocument.h"
#include "ui/lyrics/LyricRibbon.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace cvt::tunewright
{
namespace
{
constexpr double rate = 44100.0;

std::vector<LyricLine> twoHundredLines (double& songEnd)
{
    static const char* const vocabulary[] { "never", "gonna", "let", "the", "morning", "light", "fade",
                                            "into", "silver", "rain", "again", "tonight", "we", "are", "home" };
    std::vector<LyricLine> lines;
    double t = 4.0;
    for (int l = 0; l < 200; ++l)
    {
        LyricLine line;
        line.timingLevel = TimingLevel::Word;
        line.provenance = l % 3 == 0 ? Provenance::Auto : Provenance::Manual;
        for (int k = 0; k < 8; ++k)
        {
            LyricWord w;
            w.text = vocabulary[(l * 7 + k * 3) % 15];
            w.startSample = (int64_t) (t * rate);
            w.endSample = (int64_t) ((t + 0.28) * rate);
            line.text += (k > 0 ? " " : "") + w.text;
            line.words.push_back (w);
            t += 0.33;
        }
        line.startSample = line.words.front().startSample;
        line.endSample = line.words.back().endSample;
        lines.push_back (line);
        t += l % 12 == 11 ? 6.0 : 0.7;
    }
    songEnd = t + 5.0;
    return lines;
}

void BM_RibbonPaint (benchmark::State& state, bool reducedMotion)
{
    PracticeEngine engine;
    SongDocument document;
    double songEnd = 0.0;
    document.setLines (twoHundredLines (songEnd));
    LyricRibbon ribbon (engine, document);
    ribbon.setSize (1280, 58);
    ribbon.setReducedMotion (reducedMotion);

    TransportSnapshot snapshot;
    snapshot.numSamples = (int64_t) (songEnd * rate);
    snapshot.sampleRate = rate;
    snapshot.isPlaying = true;
    snapshot.seekGeneration = 1;

    juce::Image image (juce::Image::ARGB, ribbon.getWidth(), ribbon.getHeight(), true);
    std::vector<double> millis;
    double nowMs = 1000.0;
    double songMs = 0.0;
    for (auto _ : state)
    {
        // One audio report and one display frame, 16.7 ms apart; wraps at the song end.
        nowMs += 1000.0 / 60.0;
        songMs += 1000.0 / 60.0;
        if (songMs > songEnd * 1000.0)
        {
            songMs = 0.0;
            ++snapshot.seekGeneration;
        }
        snapshot.playheadSample = (int64_t) (songMs * rate / 1000.0);
        snapshot.publishedAtMs = nowMs;
        ribbon.advance (snapshot, nowMs + 2.0);

        const auto start = std::chrono::steady_clock::now();
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::black);
            ribbon.paintEntireComponent (g, false);
        }
        millis.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
    }
    bench::reportPaintTimes (state, std::move (millis));
}

BENCHMARK_CAPTURE (BM_RibbonPaint, playing, false)->Unit (benchmark::kMillisecond)->MinTime (3.0);
BENCHMARK_CAPTURE (BM_RibbonPaint, reduced_motion, true)->Unit (benchmark::kMillisecond)->MinTime (2.0);

// fresh: every word measured (a new font size); known: the words measured
// before, as after an edit of one line.
void BM_RibbonLayout (benchmark::State& state, bool fresh)
{
    PracticeEngine engine;
    SongDocument document;
    double songEnd = 0.0;
    document.setLines (twoHundredLines (songEnd));
    LyricRibbon ribbon (engine, document);
    ribbon.setSize (1280, 58);
    ribbon.rebuild();
    bool larger = false;
    for (auto _ : state)
    {
        if (fresh)
        {
            larger = ! larger;
            ribbon.setFontSize (larger ? 26.0f : 25.0f);
        }
        ribbon.rebuild();
    }
}

BENCHMARK_CAPTURE (BM_RibbonLayout, fresh, true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (BM_RibbonLayout, known_words, false)->Unit (benchmark::kMillisecond);

} // namespace
} // namespace cvt::tunewright
