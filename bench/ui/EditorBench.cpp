// Full repaint of the main editor at 1280 x 960 with a 5-minute song, 150
// chords and 80 word-timed lyric lines loaded, while the playhead moves as in
// playback: median and worst milliseconds per paint (goal: 8 ms). Each
// iteration runs one editor timer tick first, as the 30 Hz refresh does, and
// paints the whole window (every child included).
#include "app/PluginProcessor.h"
#include "ui/PaintBench.h"
#include "support/TestAudio.h"
#include "ui/editor/PluginEditor.h"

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

void BM_EditorPaint (benchmark::State& state)
{
    test::TempDir dir;
    TunewrightAudioProcessor processor;
    processor.setAutosaveFileForTests (dir.file ("autosave.cvtsong"));
    processor.setUserSettingsFileForTests (dir.file ("settings.json"));
    processor.getEngine().setSong (bench::makeFiveMinuteSong (rate, "five minutes.wav"), PracticeEngine::StemPolicy::clearStems);

    std::vector<LyricLine> lines;
    for (int k = 0; k < 80; ++k)
    {
        LyricLine line;
        line.text = "line " + juce::String (k) + " with a few sung words";
        const auto lineStart = (int64_t) (k * 3.5 * rate);
        line.startSample = lineStart;
        line.endSample = lineStart + (int64_t) (3.0 * rate);
        line.timingLevel = TimingLevel::Word;
        for (int w = 0; w < 6; ++w)
        {
            LyricWord word;
            word.text = "word";
            const auto wordStart = lineStart + (int64_t) (w * 0.5 * rate);
            word.startSample = wordStart;
            word.endSample = wordStart + (int64_t) (0.45 * rate);
            line.words.push_back (word);
        }
        lines.push_back (line);
    }
    processor.getDocument().setLines (lines);
    std::vector<ChordSegment> chords;
    static const char* const labels[] { "C", "Am", "F", "G7", "Em", "Dm7", "Bb", "F#m7b5" };
    for (int k = 0; k < 150; ++k)
    {
        ChordSegment c;
        c.label = labels[k % 8];
        c.startSample = (int64_t) (k * 2.0 * rate);
        c.endSample = (int64_t) ((k + 1) * 2.0 * rate);
        chords.push_back (c);
    }
    processor.getDocument().mergeAutoChords (chords);

    TunewrightAudioProcessorEditor editor (processor);
    editor.setSize (1280, 960);
    juce::Image image (juce::Image::ARGB, 1280, 960, true);

    processor.prepareToPlay (rate, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    processor.getEngine().seekToSample ((int64_t) (95.0 * rate));
    processor.getEngine().play();

    std::vector<double> millis;
    for (auto _ : state)
    {
        // About one 30 Hz frame of audio between paints.
        for (int b = 0; b < 3; ++b)
            processor.processBlock (buffer, midi);
        editor.runTimerTick();
        millis.push_back (bench::timeOnePaint (editor, image));
    }
    bench::reportPaintTimes (state, std::move (millis));
    processor.releaseResources();
}

BENCHMARK (BM_EditorPaint)->Unit (benchmark::kMillisecond)->MinTime (3.0);

} // namespace
} // namespace cvt::tunewright
