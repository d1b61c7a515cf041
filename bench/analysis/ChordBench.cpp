// Chord recognition speed on a 4-minute stereo 44.1 kHz song, in multiples of
// real time on one thread, beside the time just to read the same audio:
//   analyse (file record)        vs  readMonoRange over the file
//   analyse (memory record)      the same without decoding the file
// The song (a progression of triads with bass and drum hits, repeated) is
// made with sox at start-up.
#include "analysis/ChromaChordRecogniser.h"
#include "audio/AudioFileLoader.h"
#include "support/TestAudio.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace cvt::tunewright
{
namespace
{
constexpr double songSeconds = 240.0;
constexpr double chordSeconds = 2.0;

bool sox (const juce::StringArray& arguments)
{
    juce::StringArray command { "sox", "-R" };  // repeatable: the same noise on every run
    command.addArray (arguments);
    const auto result = test::runTool (command, 600000);
    if (result.exitCode != 0)
        std::fprintf (stderr, "failed: %s\n%s\n", command.joinIntoString (" ").toRawUTF8(), result.output.toRawUTF8());
    return result.exitCode == 0;
}

juce::String hz (int midiNote)
{
    return juce::String (440.0 * std::pow (2.0, (midiNote - 69) / 12.0), 3);
}

struct Song
{
    Song()
    {
        // Eight bars of triads (root, third, fifth around middle C, root bass in
        // the second octave) with a noise hit on every beat, repeated to 4 minutes.
        const int roots[] = { 0, 7, 9, 5, 2, 10, 3, 4 };
        const bool minor[] = { false, false, true, false, true, false, false, false };
        juce::StringArray bars;
        for (int i = 0; i < 8; ++i)
        {
            const int root = 55 + (roots[i] - 7 + 12) % 12;
            const auto bar = dir.file ("bar" + juce::String (i) + ".wav").getFullPathName();
            ok = ok && sox ({ "-r", "44100", "-c", "4", "-n", "-b", "16", bar, "synth", juce::String (chordSeconds),
                              "sawtooth", hz (root), "sawtooth", hz (root + (minor[i] ? 3 : 4)), "sawtooth", hz (root + 7),
                              "triangle", hz (36 + roots[i]), "remix", "1v0.3,2v0.3,3v0.3,4v0.6",
                              "fade", "q", "0.01", juce::String (chordSeconds), "0.08" });
            bars.add (bar);
        }
        const auto phrase = dir.file ("phrase.wav").getFullPathName();
        bars.add (phrase);
        ok = ok && sox (bars);

        const auto hit = dir.file ("hit.wav").getFullPathName();
        const auto drums = dir.file ("drums.wav").getFullPathName();
        ok = ok && sox ({ "-r", "44100", "-c", "1", "-n", "-b", "16", hit, "synth", "0.09", "whitenoise",
                          "fade", "q", "0.002", "0.09", "0.085", "pad", "0", "0.41" });
        ok = ok && sox ({ hit, drums, "repeat", "31" });

        const auto repeats = juce::String ((int) std::lround (songSeconds / (8 * chordSeconds)) - 1);
        ok = ok && sox ({ "-m", phrase, "-v", "0.8", drums, "-c", "2", wav.getFullPathName(), "gain", "-n", "-3", "repeat", repeats });
    }

    test::TempDir dir;
    juce::File wav = dir.file ("four-minutes.wav");
    bool ok = true;
};

Song& song()
{
    static Song instance;
    return instance;
}

// A file record whose stream thread has finished its overview, so the
// measured thread has the machine's other core to itself.
AudioFileDataPtr loadSong (benchmark::State& state)
{
    if (! song().ok)
    {
        state.SkipWithError ("sox could not make the song");
        return {};
    }
    auto loaded = AudioFileLoader::loadFromFile (song().wav);
    if (! loaded.ok)
    {
        state.SkipWithError (loaded.error.toRawUTF8());
        return {};
    }
    while (! loaded.data->isOverviewReady())
        juce::Thread::sleep (5);
    return loaded.data;
}

void setRealTimeCounter (benchmark::State& state, const AudioFileData& audio)
{
    const double seconds = (double) audio.numSamples / audio.sampleRate;
    state.counters["xRealTime"] = benchmark::Counter (seconds * (double) state.iterations(), benchmark::Counter::kIsRate);
}

void analyseAndCheck (benchmark::State& state, const AudioFileData& audio)
{
    const std::atomic<bool> cancel { false };
    ChromaChordRecogniser recogniser;
    size_t segments = 0;
    for (auto _ : state)
    {
        const auto result = recogniser.analyse (audio, cancel, {});
        if (! result.success)
        {
            state.SkipWithError (result.error.toRawUTF8());
            return;
        }
        segments = result.segments.size();
        benchmark::DoNotOptimize (result.segments.data());
    }
    setRealTimeCounter (state, audio);
    state.counters["segments"] = (double) segments;  // 120 chords in the song
}

void BM_ChordAnalysisFile (benchmark::State& state)
{
    if (const auto audio = loadSong (state))
        analyseAndCheck (state, *audio);
}

void BM_ReadMonoRangeFile (benchmark::State& state)
{
    const auto audio = loadSong (state);
    if (audio == nullptr)
        return;
    std::vector<float> chunk;
    for (auto _ : state)
        for (int64_t at = 0; at < audio->numSamples; at += AudioFileData::pageLength)
            benchmark::DoNotOptimize (audio->readMonoRange (at, AudioFileData::pageLength, chunk));
    setRealTimeCounter (state, *audio);
}

void BM_ChordAnalysisMemory (benchmark::State& state)
{
    const auto file = loadSong (state);
    if (file == nullptr)
        return;
    std::vector<float> mono;
    if (! file->readMonoRange (0, file->numSamples, mono))
    {
        state.SkipWithError ("could not read the song");
        return;
    }
    const auto audio = AudioFileLoader::createFromMemory (mono.data(), nullptr, (int64_t) mono.size(), file->sampleRate, "song");
    analyseAndCheck (state, *audio);
}

BENCHMARK (BM_ChordAnalysisFile)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
BENCHMARK (BM_ReadMonoRangeFile)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
BENCHMARK (BM_ChordAnalysisMemory)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (5);
} // namespace
} // namespace cvt::tunewright
