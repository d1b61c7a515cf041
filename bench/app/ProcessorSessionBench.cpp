// Session speed in the processor, with a 10-second song, 500 word-timed lyric
// lines and 300 chords: saving and loading a session file, and an autosave's
// two halves, the part on the message thread (building the snapshot and
// handing it over) and the part on the writer thread (JSON and the file).
#include "app/PluginProcessor.h"
#include "persistence/SessionSerializer.h"
#include "support/TestAudio.h"

#include <benchmark/benchmark.h>

namespace cvt::tunewright
{
namespace
{
struct BenchSession
{
    BenchSession()
    {
        processor.setAutosaveFileForTests (dir.file ("autosave.cvtsong"));
        processor.setUserSettingsFileForTests (dir.file ("settings.json"));
        juce::String error;
        processor.loadSongFile (test::writeWav (dir.file ("song.wav"), 2, 44100.0, 441000), error, false);

        std::vector<LyricLine> lines;
        for (int i = 0; i < 500; ++i)
        {
            LyricLine line;
            line.startSample = (int64_t) i * 880;
            line.endSample = line.startSample.value() + 800;
            line.timingLevel = TimingLevel::Word;
            for (int w = 0; w < 8; ++w)
            {
                LyricWord word;
                word.text = "word" + juce::String (w);
                word.startSample = line.startSample.value() + w * 100;
                word.endSample = word.startSample.value() + 90;
                word.score = 0.9f;
                line.text << (w > 0 ? " " : "") << word.text;
                line.words.push_back (word);
            }
            lines.push_back (line);
        }
        processor.getDocument().setLines (std::move (lines));

        std::vector<ChordSegment> chords;
        for (int i = 0; i < 300; ++i)
        {
            ChordSegment chord;
            chord.label = i % 2 == 0 ? "Am7" : "G/B";
            chord.startSample = (int64_t) i * 1470;
            chord.endSample = chord.startSample + 1470;
            chord.confidence = 0.8f;
            chords.push_back (chord);
        }
        processor.getDocument().setChords (std::move (chords));
        processor.saveSessionFile (sessionFile(), 0.5f, 0.5f, error);
    }

    juce::File sessionFile() const { return dir.file ("bench.twsession"); }

    test::TempDir dir;
    TunewrightAudioProcessor processor;
};

BenchSession& session()
{
    static BenchSession s;
    return s;
}

void BM_SaveSession (benchmark::State& state)
{
    auto& s = session();
    juce::String error;
    for (auto _ : state)
        if (! s.processor.saveSessionFile (s.sessionFile(), 0.5f, 0.5f, error))
            state.SkipWithError (error.toRawUTF8());
}

void BM_LoadSession (benchmark::State& state)
{
    auto& s = session();
    juce::String error;
    float hue = 0.0f, brightness = 0.0f;
    for (auto _ : state)
        if (! s.processor.loadSessionFile (s.sessionFile(), hue, brightness, error, false))
            state.SkipWithError (error.toRawUTF8());
    if (s.processor.getDocument().getState().lines.size() != 500)
        state.SkipWithError ("the session did not come back");
}

// What the autosave timer does on the message thread.
void BM_AutosaveMessageThreadPart (benchmark::State& state)
{
    auto& s = session();
    for (auto _ : state)
    {
        AutosaveWriter::Job job { s.processor.buildSessionSnapshot(), s.processor.getEffectiveAutosaveFile(), 1 };
        benchmark::DoNotOptimize (job);
    }
}

// What the writer thread does with it.
void BM_AutosaveWriterThreadPart (benchmark::State& state)
{
    auto& s = session();
    const auto snapshot = s.processor.buildSessionSnapshot();
    const auto file = s.processor.getEffectiveAutosaveFile();
    juce::String error;
    for (auto _ : state)
        if (! SessionSerializer::saveToFile (file, snapshot, error))
            state.SkipWithError (error.toRawUTF8());
}

// The JSON halves of a save and a load, for where the time goes.
void BM_SessionToJson (benchmark::State& state)
{
    const auto snapshot = session().processor.buildSessionSnapshot();
    for (auto _ : state)
        benchmark::DoNotOptimize (SessionSerializer::toJson (snapshot));
}

void BM_SessionFromJson (benchmark::State& state)
{
    const auto text = SessionSerializer::toJson (session().processor.buildSessionSnapshot());
    for (auto _ : state)
    {
        SessionSnapshotData snapshot;
        juce::String error;
        if (! SessionSerializer::fromJson (text, snapshot, error))
            state.SkipWithError (error.toRawUTF8());
        benchmark::DoNotOptimize (snapshot);
    }
}

BENCHMARK (BM_SessionToJson)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SessionFromJson)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SaveSession)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LoadSession)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_AutosaveMessageThreadPart)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_AutosaveWriterThreadPart)->Unit (benchmark::kMillisecond);

} // namespace
} // namespace cvt::tunewright
