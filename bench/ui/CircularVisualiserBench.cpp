// Circular visualiser paint at the size the main editor gives it in a 1280 x 960
// window (about 904 x 625), 30 times a second of song with moving meters and
// chords (goal: 4 ms median and worst): with the lyric ribbon on top (200
// word-timed lines), without lyrics, without a song, and in reduced motion.
#include "audio/PracticeEngine.h"
#include "ui/PaintBench.h"
#include "document/SongDocument.h"
#include "ui/visualiser/CircularVisualiser.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace cvt::tunewright
{
namespace
{
constexpr double rate = 44100.0;

void fillDocument (SongDocument& document, bool withLyrics)
{
    static const char* const labels[] { "C", "Am", "F", "G7", "Em", "Dm7", "Bb", "F#m7b5" };
    std::vector<ChordSegment> chords;
    for (int k = 0; k < 150; ++k)
    {
        ChordSegment c;
        c.label = labels[k % 8];
        c.startSample = (int64_t) (k * 2.0 * rate);
        c.endSample = (int64_t) ((k + 1) * 2.0 * rate);
        chords.push_back (c);
    }
    document.setChords (chords);
    if (! withLyrics)
        return;
    std::vector<LyricLine> lines;
    double t = 4.0;
    for (int l = 0; l < 200; ++l)
    {
        LyricLine line;
        line.timingLevel = TimingLevel::Word;
        for (int k = 0; k < 8; ++k)
        {
            LyricWord w;
            w.text = k % 2 == 0 ? "morning" : "light";
            w.startSample = (int64_t) (t * rate);
            w.endSample = (int64_t) ((t + 0.28) * rate);
            line.text += (k > 0 ? " " : "") + w.text;
            line.words.push_back (w);
            t += 0.33;
        }
        lines.push_back (line);
        t += 0.7;
    }
    document.setLines (lines);
}

void BM_VisualiserPaint (benchmark::State& state, bool withSong, bool withLyrics, bool reducedMotion)
{
    PracticeEngine engine;
    SongDocument document;
    fillDocument (document, withLyrics);
    CircularVisualiser visualiser;
    visualiser.setSize (904, 625);
    visualiser.attachLyricRibbon (engine, document);
    visualiser.setReducedMotion (reducedMotion);

    TransportSnapshot snapshot;
    snapshot.numSamples = (int64_t) (300.0 * rate);
    snapshot.sampleRate = rate;
    snapshot.isPlaying = withSong;
    snapshot.seekGeneration = 1;

    juce::Image image (juce::Image::ARGB, visualiser.getWidth(), visualiser.getHeight(), true);
    std::vector<double> millis;
    double nowMs = 1000.0;
    int frame = 0;
    for (auto _ : state)
    {
        ++frame;
        nowMs += 1000.0 / 30.0;
        snapshot.playheadSample = (int64_t) ((nowMs - 1000.0) * rate / 1000.0) % snapshot.numSamples;
        snapshot.publishedAtMs = nowMs;
        for (size_t i = 0; i < snapshot.spectrumBands.size(); ++i)
            snapshot.spectrumBands[i] = 0.5f + 0.45f * (float) std::sin (0.3 * (double) i + 0.2 * frame);
        for (size_t i = 0; i < snapshot.waveform.size(); ++i)
            snapshot.waveform[i] = 0.4f + 0.3f * (float) std::sin (0.1 * (double) i + 0.05 * frame);
        visualiser.setSnapshot (snapshot, withSong, &document, AnalysisState::Idle, -1.0f, true);
        if (auto* ribbon = visualiser.getLyricRibbon())
            ribbon->advance (snapshot, nowMs + 2.0);

        millis.push_back (bench::timeOnePaint (visualiser, image));
    }
    bench::reportPaintTimes (state, std::move (millis));
}

BENCHMARK_CAPTURE (BM_VisualiserPaint, song_with_lyrics, true, true, false)->Unit (benchmark::kMillisecond)->MinTime (3.0);
BENCHMARK_CAPTURE (BM_VisualiserPaint, song_without_lyrics, true, false, false)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK_CAPTURE (BM_VisualiserPaint, reduced_motion, true, true, true)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK_CAPTURE (BM_VisualiserPaint, no_song, false, false, false)->Unit (benchmark::kMillisecond)->MinTime (2.0);

} // namespace
} // namespace cvt::tunewright
