// Full repaint of the timeline at the size the main editor gives it in a
// 1280 x 960 window (1260 x 201), with a 5-minute song, a chord per two seconds
// and an enabled loop: median and worst milliseconds per paint (goal: 2 ms).
// Cases: the waveform view at zoom 1 and 16, the stems view with six stems, and
// the view without a song as the floor set by the background.
#include "ui/PaintBench.h"
#include "ui/timeline/TimelineView.h"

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
constexpr int64_t songLength = (int64_t) (300.0 * rate);

struct Fixture
{
    Fixture()
    {
        static const char* const labels[] { "C", "Am", "F", "G7", "Em", "Dm7", "Bb", "F#m7b5" };
        for (int k = 0; k < 150; ++k)
        {
            ChordSegment c;
            c.label = labels[k % 8];
            c.startSample = (int64_t) (k * 2.0 * rate);
            c.endSample = (int64_t) ((k + 1) * 2.0 * rate);
            document.chords.push_back (c);
        }
        for (int s = 0; s < 6; ++s)
            stems.stems[(size_t) s].audio = song;
        stems.stems[1].muted = true;
        stems.stems[2].solo = true;
    }

    AudioFileDataPtr song = bench::makeFiveMinuteSong (rate, "five minutes");
    SongDocumentState document;
    StemSet stems;
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

void BM_TimelinePaint (benchmark::State& state, double zoom, bool stemsView, bool withSong = true)
{
    auto& f = fixture();
    TimelineView view;
    view.setSize (1260, 201);
    view.setSong (withSong ? f.song : nullptr);
    view.setDocument (&f.document);
    view.setStemSet (f.stems);
    view.setZoom (zoom);
    view.setShowStemsView (stemsView);
    view.setLyricAnalysisSource (0, "Vocals", true);

    TransportSnapshot snapshot;
    snapshot.numSamples = songLength;
    snapshot.loopEnabled = true;
    snapshot.loopStartSample = (int64_t) (100.0 * rate);
    snapshot.loopEndSample = (int64_t) (112.0 * rate);

    juce::Image image (juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    std::vector<double> millis;
    int64_t position = (int64_t) (95.0 * rate);
    for (auto _ : state)
    {
        // The playhead moves between paints as it does at 30 Hz playback.
        position = (position + (int64_t) (rate / 30.0)) % songLength;
        snapshot.playheadSample = position;
        view.setSnapshot (snapshot);
        millis.push_back (bench::timeOnePaint (view, image));
    }
    bench::reportPaintTimes (state, std::move (millis));
}

BENCHMARK_CAPTURE (BM_TimelinePaint, waveform_zoom1, 1.0, false)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK_CAPTURE (BM_TimelinePaint, waveform_zoom16, 16.0, false)->Unit (benchmark::kMillisecond)->MinTime (2.0);
// For comparison: the background, lane and hint alone.
BENCHMARK_CAPTURE (BM_TimelinePaint, no_song, 1.0, false, false)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK_CAPTURE (BM_TimelinePaint, stems_view, 1.0, true)->Unit (benchmark::kMillisecond)->MinTime (2.0);

} // namespace
} // namespace cvt::tunewright
