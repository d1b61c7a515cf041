// Chord recognition as the processor runs it: every song load starts it, the
// result (and the song's tempo found with it) reaches the document, the
// count-in and the analysis cache, the same recording is
// served from the cache the next time, and a result that belongs to a song
// that was replaced, or that was computed before the cache was cleared, goes
// where it belongs (nowhere, or only to the document).
#include "analysis/ChordRecogniserTestAudio.h"
#include "app/ProcessorAnalysisTestSupport.h"

namespace cvt::tunewright
{
namespace
{
using namespace test;

class ProcessorChords : public AnalysisFixture
{
protected:
    std::vector<ChordSegment> cachedChords (std::optional<double>* tempo = nullptr)
    {
        const auto record = processor->getEngine().getSong();
        EXPECT_NE (record, nullptr);
        std::vector<ChordSegment> cached;
        if (record != nullptr)
            processor->getAnalysisCache().loadChordAnalysis (record->contentHash + ":chroma-viterbi-v1", cached, tempo);
        return cached;
    }
};

// The whole road with the real recogniser: a rendered progression with an LRC
// file beside it.
TEST_F (ProcessorChords, SongWithSideCarLyricsGetsItsLyricsAndRecognisedChordsWhichAreCached)
{
    makeProcessor (false);
    const auto file = renderProgression (dir, { "progression", { "C", "G", "Am", "F", "C", "G", "Am", "F" }, 120.0, 4, 44100.0, 2, "sawtooth", true });
    file.withFileExtension (".lrc").replaceWithText ("[00:00.50]Hello there\n[00:04.00]Second line\n");

    load (file);

    // The lyrics are there at once; timed lyrics start no alignment.
    EXPECT_EQ (textsOf (lines()), (std::vector<juce::String> { "Hello there", "Second line" }));
    EXPECT_EQ (lines()[0].startSample, 22050);
    EXPECT_EQ (status(), "complete");
    EXPECT_EQ (script->callCount(), 0u);
    EXPECT_EQ (processor->getAnalysisManager().getProgress().state, AnalysisState::Idle);

    // The chords follow from the chord worker.
    EXPECT_EQ (processor->getAnalysisManager().getChordProgress().token, processor->getSongGeneration());
    ASSERT_TRUE (pumpUntil ([this] { return ! document().getState().chords.empty(); }, 60000));
    const auto labels = chordLabelsOf (document().getState().chords);
    for (const char* expected : { "C", "G", "Am", "F" })
        EXPECT_NE (std::find (labels.begin(), labels.end(), juce::String (expected)), labels.end()) << expected;
    EXPECT_EQ (document().getState().chordAnalyserId, "chroma-viterbi-v1");
    for (const auto& chord : document().getState().chords)
        EXPECT_EQ (chord.provenance, Provenance::Auto);

    // The same job found the song's tempo, which the count-in follows as the song plays.
    EXPECT_NEAR (processor->getSongTempo(), 120.0, 2.4);
    processor->setCountIn ({ true, 80.0, 4, true });
    EXPECT_EQ (countInTempo (processor->getEngine().getCountIn(), processor->getSongTempo(), 0.5),
               processor->getSongTempo() * 0.5);

    // ... and both went to the cache under the recording's hash and the analyser.
    std::optional<double> cachedTempo;
    EXPECT_EQ (chordLabelsOf (cachedChords (&cachedTempo)), chordLabelsOf (document().getState().chords));
    EXPECT_EQ (cachedTempo, std::optional<double> (processor->getSongTempo()));

    // The lyric-analysis record describes lyrics only: chords leave it alone.
    EXPECT_EQ (status(), "complete");
    EXPECT_EQ (processor->getLyricAnalysisRecord().cacheKey, "");
}

TEST_F (ProcessorChords, TheSameRecordingIsServedFromTheCacheWithoutAnalysis)
{
    chords->steps = { chordsAtOnce ({ "D", "A" }), chordsAtOnce ({ "E" }) };
    makeProcessor();
    const auto first = song ("first.wav");
    const auto second = song ("second.wav");

    load (first);
    ASSERT_TRUE (pumpUntil ([this] { return document().getState().chords.size() == 2; }));
    EXPECT_EQ (chords->calls.load(), 1);
    const auto firstGeneration = processor->getSongGeneration();

    load (second);
    ASSERT_TRUE (pumpUntil ([this] { return document().getState().chords.size() == 1; }));
    EXPECT_EQ (chords->calls.load(), 2);

    // Back to the first song: the chords are in place when the load returns,
    // and no chord job ran (the worker still shows the second song's job).
    load (first);
    EXPECT_EQ (chordLabelsOf (document().getState().chords), (std::vector<juce::String> { "D", "A" }));
    EXPECT_EQ (chords->calls.load(), 2);
    EXPECT_EQ (processor->getAnalysisManager().getChordProgress().token, firstGeneration + 1);
    drainMessages();
    EXPECT_EQ (chords->calls.load(), 2);
    EXPECT_EQ (document().getState().chords.size(), 2u);

    // A cached result is an analysis result, not an edit of the user's.
    EXPECT_FALSE (processor->hasUnsavedUserEditsFlag());

    // An entry from before tempos were found is analysed again, once, for its tempo.
    const auto key = processor->getEngine().getSong()->contentHash + ":chroma-viterbi-v1";
    ASSERT_TRUE (processor->getAnalysisCache().storeChordAnalysis (key, document().getState().chords));
    chords->steps.push_back (chordsAtOnce ({ "D", "A" }));
    load (second);
    load (first);
    ASSERT_TRUE (pumpUntil ([this] {
        const auto progress = processor->getAnalysisManager().getChordProgress();
        return progress.token == processor->getSongGeneration() && progress.state == AnalysisState::Ready;
    }));
    drainMessages();
    EXPECT_EQ (chords->calls.load(), 3);
    std::optional<double> tempo;
    cachedChords (&tempo);
    EXPECT_TRUE (tempo.has_value()) << "the entry now holds the tempo (0: no steady beat in this song)";
    load (second);
    load (first);
    drainMessages();
    EXPECT_EQ (chords->calls.load(), 3);
}

TEST_F (ProcessorChords, ChordsOfAReplacedSongNeverReachTheDocumentOrTheCache)
{
    auto held = std::make_shared<Door>();
    chords->steps = { chordsAfter (held, { "Bb" }), chordsAtOnce ({ "F#m", "B" }) };
    makeProcessor();
    const auto first = song ("replaced.wav");
    load (first);
    const auto firstRecord = processor->getEngine().getSong();
    ASSERT_TRUE (pumpUntil ([this] { return processor->getAnalysisManager().getChordProgress().state == AnalysisState::Processing
                                            || chords->calls.load() == 1; }));

    load (song ("replacement.wav"));
    held->open();
    ASSERT_TRUE (pumpUntil ([this] { return document().getState().chords.size() == 2; }));
    drainMessages();

    EXPECT_EQ (chordLabelsOf (document().getState().chords), (std::vector<juce::String> { "F#m", "B" }));
    std::vector<ChordSegment> cached;
    EXPECT_FALSE (processor->getAnalysisCache().loadChordAnalysis (firstRecord->contentHash + ":chroma-viterbi-v1", cached));
}

TEST_F (ProcessorChords, AResultFinishedAfterTheCacheWasClearedIsShownButNotStored)
{
    auto held = std::make_shared<Door>();
    chords->steps = { chordsAfter (held, { "G", "C" }) };
    makeProcessor();
    load (song ("cleared.wav"));
    ASSERT_TRUE (pumpUntil ([this] { return chords->calls.load() == 1; }));

    processor->getAnalysisCache().clearAll();
    held->open();
    ASSERT_TRUE (pumpUntil ([this] { return document().getState().chords.size() == 2; }));

    std::vector<ChordSegment> cached;
    EXPECT_FALSE (processor->getAnalysisCache().loadChordAnalysis (
        processor->getEngine().getSong()->contentHash + ":chroma-viterbi-v1", cached));
}

TEST_F (ProcessorChords, AFailedChordJobDoesNotStopTheNextSong)
{
    chords->steps = { [] (const std::atomic<bool>&)
                      {
                          ChordAnalysisResult result;
                          result.error = "The chord analysis failed.";
                          return result;
                      },
                      chordsAtOnce ({ "Em" }) };
    makeProcessor();
    load (song ("broken.wav"));
    ASSERT_TRUE (pumpUntil ([this] { return processor->getAnalysisManager().getChordProgress().state == AnalysisState::Failed; }));
    EXPECT_TRUE (document().getState().chords.empty());

    load (song ("fine.wav"));
    ASSERT_TRUE (pumpUntil ([this] { return document().getState().chords.size() == 1; }));
    EXPECT_EQ (document().getState().chords[0].label, "Em");
}

TEST_F (ProcessorChords, UserChordsSurviveTheAutomaticOnes)
{
    auto held = std::make_shared<Door>();
    chords->steps = { chordsAfter (held, { "C", "G" }) };
    makeProcessor();
    load (song ("mine.wav"));
    ASSERT_TRUE (pumpUntil ([this] { return chords->calls.load() == 1; }));

    document().upsertChord (chordAt ("Dsus4", 100000, 120000));
    held->open();
    ASSERT_TRUE (pumpUntil ([this] { return document().getState().chords.size() == 3; }));
    EXPECT_EQ (chordLabelsOf (document().getState().chords), (std::vector<juce::String> { "C", "G", "Dsus4" }));
}

} // namespace
} // namespace cvt::tunewright
