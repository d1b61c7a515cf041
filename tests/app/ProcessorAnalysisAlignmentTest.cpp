// Lyric sync as the processor runs it: the user's untimed lyrics are aligned
// on the vocal stem (its offset and rate mapped to the song's axis) or on the
// full mix (marked for review and replaced once when a stem arrives); a result
// whose lyrics were edited meanwhile becomes a review candidate; a change of
// song, session or lyric source drops it; nothing timed is a failure the
// banner shows; and the user's re-sync of chosen lines always ends as a
// candidate with the right message.
#include "app/ProcessorAnalysisTestSupport.h"

namespace cvt::tunewright
{
namespace
{
using namespace test;

const char* const untimedLyrics = "First line here\nSecond line here\n[Chorus]\nThird line here\n";

class ProcessorAlignment : public AnalysisFixture
{
protected:
    // A song with the user's untimed lyrics beside it.
    juce::File songWithLyrics (const juce::String& name)
    {
        const auto file = song (name);
        file.withFileExtension (".txt").replaceWithText (untimedLyrics);
        return file;
    }

    bool logHas (const juce::String& text) const { return log.contains (text); }

    static bool anyTimed (const std::vector<LyricLine>& lines)
    {
        return std::any_of (lines.begin(), lines.end(), [] (const LyricLine& l) { return l.startSample.has_value(); });
    }
};

struct StemCase
{
    const char* name;
    double stemRate;
    int64_t offset;
};

class ProcessorAlignmentOnStem : public ProcessorAlignment, public ::testing::WithParamInterface<StemCase>
{
};

TEST_P (ProcessorAlignmentOnStem, UntimedLyricsAreAlignedOnTheVocalStemAndMappedToTheSongAxis)
{
    const auto& c = GetParam();
    chords->steps = { chordsAtOnce ({ "C" }) };
    makeProcessor();
    processor->setAutoLyricsEnabled (false);
    load (songWithLyrics ("with-stem.wav"));
    ASSERT_EQ (lines().size(), 4u);
    EXPECT_FALSE (anyTimed (lines()));
    // The song's chords move the document's revision: let them land first.
    // The job reads Ready a moment before its result reaches the message
    // thread, so the test waits for the chord itself.
    ASSERT_TRUE (pumpUntil ([this] { return ! document().getState().chords.empty(); }));
    drainMessages();

    loadStem (0, song ("Lead Vocal.wav", c.stemRate));
    processor->getEngine().setStemOffsetSamples (0, c.offset);
    const auto stem = processor->getEngine().getStemSet().stems[0].audio;
    const auto stemRate = (int64_t) c.stemRate;

    // One line every two seconds of the stem, the first after one second.
    script->then (aligns (stemRate, 2 * stemRate));
    processor->setAutoLyricsEnabled (true);
    ASSERT_TRUE (processor->maybeStartAutoAlign());
    EXPECT_EQ (status(), "partial");
    EXPECT_FALSE (processor->maybeStartAutoAlign());  // the job is under way
    ASSERT_TRUE (waitForLogLine ("<< Result applied to the lyrics."));

    EXPECT_EQ (log[0], "\n>> Lyric sync started automatically. Audio used: Lead Vocal (stem)");
    const auto calls = script->calls();
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_TRUE (calls[0].alignment);
    EXPECT_EQ (calls[0].audioHash, stem->contentHash);
    EXPECT_EQ (calls[0].audioRate, c.stemRate);
    EXPECT_EQ (calls[0].modelPath, alignmentModel.getFullPathName());
    EXPECT_EQ (textsOf (calls[0].lines), textsOf (lines()));

    ASSERT_EQ (lines().size(), 4u);
    for (size_t i = 0; i < lines().size(); ++i)
    {
        const int64_t songSecondsIn = 1 + 2 * (int64_t) i;
        EXPECT_EQ (lines()[i].startSample, c.offset + 44100 * songSecondsIn) << i;
        EXPECT_EQ (lines()[i].reviewState, ReviewState::Unreviewed) << i;
    }
    EXPECT_EQ (status(), "complete");
    EXPECT_EQ (processor->getLyricAnalysisRecord().modelId, "w2v-scripted");
    EXPECT_EQ (processor->getLyricAnalysisRecord().textRevision, document().getRevision());
    EXPECT_EQ (processor->getFullMixResultRevision(), 0u);

    // Timed lyrics from a stem are final: the timer starts nothing more.
    EXPECT_FALSE (processor->maybeStartAutoAlign());
    drainMessages();
    EXPECT_EQ (script->callCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P (Stems, ProcessorAlignmentOnStem,
                          ::testing::Values (StemCase { "SameRateHalfSecondLate", 44100.0, 22050 },
                                             StemCase { "OtherRateTenthLate", 48000.0, 4410 },
                                             StemCase { "OtherRateOnTime", 22050.0, 0 }),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (ProcessorAlignment, AFullMixResultIsMarkedForReviewAndReplacedOnceAVocalStemArrives)
{
    script->then (aligns (1000, 20000));
    makeProcessor();
    load (songWithLyrics ("full-mix.wav"));  // auto lyrics on: the load starts the sync
    ASSERT_TRUE (waitForLogLine ("<< Result applied to the lyrics (marked needs-review: full mix)."));

    EXPECT_EQ (log[0], "\n>> Lyric sync started automatically. Audio used: Original Mix (full mix, not an isolated vocal)");
    for (const auto& line : lines())
        EXPECT_EQ (line.reviewState, ReviewState::NeedsReview) << line.text;
    EXPECT_EQ (processor->getFullMixResultRevision(), document().getLyricsRevision());
    EXPECT_FALSE (processor->maybeStartAutoAlign());  // no stem yet

    loadStem (0, song ("vocals.wav"));
    EXPECT_EQ (status(), "source-changed");
    script->then (aligns (5000, 20000));
    ASSERT_TRUE (processor->maybeStartAutoAlign());
    EXPECT_EQ (log[log.size() - 1],
               "\n>> Lyric sync started automatically. Audio used: vocals (stem) - replacing an earlier full-mix result");
    ASSERT_TRUE (waitForLogLine ("<< Result applied to the lyrics."));

    EXPECT_EQ (lines()[0].startSample, 5000);
    for (const auto& line : lines())
        EXPECT_EQ (line.reviewState, ReviewState::Unreviewed) << line.text;
    EXPECT_EQ (processor->getFullMixResultRevision(), 0u);
    EXPECT_FALSE (processor->maybeStartAutoAlign());
    EXPECT_EQ (script->callCount(), 2u);
}

TEST_F (ProcessorAlignment, LyricsEditedWhileAligningMakeTheResultAStaleCandidate)
{
    auto started = std::make_shared<Door>();
    auto held = std::make_shared<Door>();
    script->then (after (held, aligns (1000, 20000), started));
    makeProcessor();
    load (songWithLyrics ("edited.wav"));
    ASSERT_TRUE (pumpUntil ([&] { return started->isOpen(); }));

    document().updateLineText (0, "First line, as I sing it");
    held->open();
    ASSERT_TRUE (waitForLogLine ("<< Result kept as a candidate only: the lyrics were edited or already timed meanwhile."));

    EXPECT_EQ (lines()[0].text, "First line, as I sing it");
    EXPECT_FALSE (anyTimed (lines()));
    const auto candidate = document().getAlignmentCandidate();
    ASSERT_TRUE (candidate.has_value());
    EXPECT_TRUE (candidate->stale);
    EXPECT_EQ (candidate->songRevision, processor->getSongGeneration());
    EXPECT_EQ (candidate->proposedLines.size(), 4u);
    EXPECT_TRUE (anyTimed (candidate->proposedLines));
    EXPECT_EQ (status(), "partial");

    // The edited lyrics are a new attempt for the timer.
    script->then (aligns (3000, 20000));
    ASSERT_TRUE (processor->maybeStartAutoAlign());
    ASSERT_TRUE (waitForLogLine ("<< Result applied to the lyrics (marked needs-review: full mix)."));
    EXPECT_EQ (lines()[0].text, "First line, as I sing it");
    EXPECT_EQ (lines()[0].startSample, 3000);
}

TEST_F (ProcessorAlignment, TimesTheUserSetWhileAligningStayAndTheResultWaitsForReview)
{
    auto started = std::make_shared<Door>();
    auto held = std::make_shared<Door>();
    script->then (after (held, aligns (1000, 20000), started));
    makeProcessor();
    load (songWithLyrics ("timed-meanwhile.wav"));
    ASSERT_TRUE (pumpUntil ([&] { return started->isOpen(); }));

    document().updateLineTiming (1, 44100, 88200);
    held->open();
    ASSERT_TRUE (waitForLogLine ("<< Result kept as a candidate only"));
    EXPECT_EQ (lines()[1].startSample, 44100);
    EXPECT_FALSE (lines()[0].startSample.has_value());
    ASSERT_TRUE (document().getAlignmentCandidate().has_value());
    EXPECT_TRUE (document().getAlignmentCandidate()->stale);

    // Timed lyrics are not aligned again without the user asking.
    EXPECT_FALSE (processor->maybeStartAutoAlign());
}

TEST_F (ProcessorAlignment, NothingTimedIsAFailureTheBannerShowsAndTheNextEditTriesAgain)
{
    script->then (timesNothing());
    makeProcessor();
    load (songWithLyrics ("silent.wav"));
    ASSERT_TRUE (waitForLogLine ("<< Result NOT applied: no lyric word could be timed."));

    EXPECT_EQ (processor->getResolvedSourceMessage(),
               "The lyrics could not be found in the audio. Check that the lyrics match the song, and that the vocal "
               "stem is the lead vocal.");
    EXPECT_EQ (processor->getLyricFailureCount(), 1u);
    EXPECT_EQ (status(), "failed");
    EXPECT_FALSE (anyTimed (lines()));
    EXPECT_FALSE (processor->maybeStartAutoAlign());  // the same attempt again would fail the same way

    document().updateLineText (0, "First line, corrected");
    script->then (aligns (1000, 20000));
    ASSERT_TRUE (processor->maybeStartAutoAlign());
    ASSERT_TRUE (waitForLogLine ("<< Result applied"));
    EXPECT_EQ (status(), "complete");
    EXPECT_EQ (processor->getLyricFailureCount(), 1u);
}

TEST_F (ProcessorAlignment, AFailedAlignmentJobNeverBlocksTheNext)
{
    script->then (fails ("The lyric-sync model could not be loaded."));
    makeProcessor();
    load (songWithLyrics ("failing.wav"));
    ASSERT_TRUE (waitForLyricJobEnd());
    EXPECT_EQ (processor->getAnalysisManager().getProgress().state, AnalysisState::Failed);
    EXPECT_EQ (processor->getAnalysisManager().getProgress().error, "The lyric-sync model could not be loaded.");
    EXPECT_FALSE (anyTimed (lines()));

    // A vocal stem is a new source: the timer syncs again.
    loadStem (0, song ("vocal take.wav"));
    script->then (aligns (2000, 20000));
    ASSERT_TRUE (processor->maybeStartAutoAlign());
    ASSERT_TRUE (waitForLogLine ("<< Result applied to the lyrics."));
    EXPECT_EQ (lines()[0].startSample, 2000);
}

TEST_F (ProcessorAlignment, ASongSessionOrSourceChangeWhileAligningDropsTheResult)
{
    enum class Change { song, session, source };
    struct Case
    {
        const char* name;
        Change change;
    };
    for (const auto& c : { Case { "another song", Change::song }, Case { "a session", Change::session },
                           Case { "another lyric source", Change::source } })
    {
        SCOPED_TRACE (c.name);
        script = std::make_shared<TranscriberScript>();
        script->setModels (installedModel, alignmentModel);
        makeProcessor();
        log.clear();

        const auto sessionFile = dir.file (juce::String ("drop-") + juce::String ((int) c.change) + ".twsession");
        if (c.change == Change::session)
        {
            const auto other = song (juce::String ("session-") + juce::String ((int) c.change) + ".wav");
            other.withFileExtension (".lrc").replaceWithText ("[00:01.00]From the session\n");
            load (other);
            juce::String error;
            ASSERT_TRUE (processor->saveSessionFile (sessionFile, 0.75f, 0.85f, error)) << error;
        }

        auto started = std::make_shared<Door>();
        auto held = std::make_shared<Door>();
        script->then (after (held, aligns (1000, 20000), started));
        load (songWithLyrics (juce::String ("dropped-") + juce::String ((int) c.change) + ".wav"));
        if (c.change == Change::source)
            loadStem (3, song ("Drums.wav"));  // not a vocal: the sync stays on the full mix
        ASSERT_TRUE (pumpUntil ([&] { return started->isOpen(); }));

        juce::String error;
        float hue = 0.0f, brightness = 0.0f;
        switch (c.change)
        {
            case Change::song: load (song ("next.wav")); break;
            case Change::session: ASSERT_TRUE (processor->loadSessionFile (sessionFile, hue, brightness, error, false)) << error; break;
            case Change::source: ASSERT_TRUE (processor->setLyricAnalysisStemSlot (3, error)) << error; break;
        }
        held->open();
        drainMessages();
        ASSERT_TRUE (pumpUntil ([this] { return ! isBusy (processor->getAnalysisManager().getProgress()); }));
        drainMessages();

        EXPECT_FALSE (log.joinIntoString ("|").contains ("<< Result applied")) << log.joinIntoString ("|");
        EXPECT_FALSE (document().getAlignmentCandidate().has_value());
        switch (c.change)
        {
            case Change::song: EXPECT_TRUE (lines().empty()); break;
            case Change::session: EXPECT_EQ (textsOf (lines()), (std::vector<juce::String> { "From the session" })); break;
            case Change::source:
                EXPECT_FALSE (anyTimed (lines()));
                EXPECT_EQ (status(), "source-changed");
                break;
        }
    }
}

//==============================================================================
TEST_F (ProcessorAlignment, ReSyncOfChosenLinesBecomesTheCandidateForReview)
{
    makeProcessor();
    processor->setAutoLyricsEnabled (false);
    // Chords change the document's revision too: let them arrive first. The
    // job reads Ready a moment before its result reaches the message thread,
    // so the test waits for the chord itself.
    chords->steps.push_back ([] (const std::atomic<bool>&) { return chordResult ({ "C" }); });
    load (songWithLyrics ("resync.wav"));
    ASSERT_TRUE (pumpUntil ([this] { return ! document().getState().chords.empty(); }));
    drainMessages();
    const auto secondId = lines()[1].id;
    const auto songToken = processor->getSongGeneration();
    const auto revision = document().getRevision();

    struct Outcome
    {
        bool ok = false;
        juce::String message;
        uint64_t songToken = 0, textToken = 0;
        std::vector<LyricLine> lines;
    };
    std::optional<Outcome> outcome;
    auto onDone = [&] (bool ok, const juce::String& message, uint64_t song, uint64_t text, const std::vector<LyricLine>& proposed)
    { outcome = Outcome { ok, message, song, text, proposed }; };

    script->then (aligns (30000, 20000));
    ASSERT_TRUE (processor->startSelectiveAlignment ({ secondId }, onDone));
    EXPECT_EQ (log[0], "\n>> Re-sync requested by the user (1 lines). Audio used: Original Mix (full mix, not an isolated vocal)");
    ASSERT_TRUE (pumpUntil ([&] { return outcome.has_value(); }));

    EXPECT_TRUE (outcome->ok);
    EXPECT_EQ (outcome->message, "");
    EXPECT_EQ (outcome->songToken, songToken);
    EXPECT_EQ (outcome->textToken, revision);
    ASSERT_EQ (outcome->lines.size(), 1u);
    EXPECT_EQ (outcome->lines[0].id, secondId);
    EXPECT_EQ (outcome->lines[0].reviewState, ReviewState::NeedsReview);  // full mix
    EXPECT_EQ (textsOf (script->calls()[0].lines), (std::vector<juce::String> { "Second line here" }));

    // The document's own lines stay as they are until the user picks from the candidate.
    EXPECT_FALSE (anyTimed (lines()));
    const auto candidate = document().getAlignmentCandidate();
    ASSERT_TRUE (candidate.has_value());
    EXPECT_FALSE (candidate->stale);
    EXPECT_EQ (candidate->proposedLines[0].startSample, 30000);
    EXPECT_EQ (status(), "complete");

    // Typing while the re-sync runs: still a candidate, now stale, and said so.
    auto started = std::make_shared<Door>();
    auto held = std::make_shared<Door>();
    script->then (after (held, aligns (50000, 20000), started));
    outcome.reset();
    ASSERT_TRUE (processor->startSelectiveAlignment ({}, onDone));
    ASSERT_TRUE (pumpUntil ([&] { return started->isOpen(); }));
    document().updateLineText (2, "[Chorus x2]");
    held->open();
    ASSERT_TRUE (pumpUntil ([&] { return outcome.has_value(); }));
    EXPECT_TRUE (outcome->ok);
    EXPECT_EQ (outcome->message, "Lyric text changed during alignment; retained candidate for manual review.");
    EXPECT_EQ (outcome->lines.size(), 4u);
    EXPECT_TRUE (document().getAlignmentCandidate()->stale);
    EXPECT_EQ (status(), "partial");
}

TEST_F (ProcessorAlignment, ReSyncFailuresAreSentencesForTheUser)
{
    struct Outcome
    {
        bool ok = true;
        juce::String message;
    };
    std::optional<Outcome> outcome;
    auto onDone = [&] (bool ok, const juce::String& message, uint64_t, uint64_t, const std::vector<LyricLine>&)
    { outcome = Outcome { ok, message }; };

    makeProcessor();
    processor->setAutoLyricsEnabled (false);

    // No audio at all.
    EXPECT_FALSE (processor->startSelectiveAlignment ({}, onDone));
    ASSERT_TRUE (outcome.has_value());
    EXPECT_EQ (outcome->message, "Load a song or vocal stem before analysing lyrics.");
    EXPECT_EQ (processor->getResolvedSourceMessage(), outcome->message);
    EXPECT_EQ (processor->getLyricFailureCount(), 1u);

    load (songWithLyrics ("resync-failures.wav"));

    // No line with such an id.
    outcome.reset();
    EXPECT_FALSE (processor->startSelectiveAlignment ({ "line_does_not_exist" }, onDone));
    ASSERT_TRUE (outcome.has_value());
    EXPECT_FALSE (outcome->ok);
    EXPECT_EQ (outcome->message, "No lyric lines selected for alignment.");

    // Without the alignment model the speech model serves; without either, nothing runs.
    script->setModels (installedModel, juce::File());
    script->then (aligns (1000, 20000));
    outcome.reset();
    ASSERT_TRUE (processor->startSelectiveAlignment ({}, onDone));
    ASSERT_TRUE (pumpUntil ([&] { return outcome.has_value(); }));
    EXPECT_EQ (script->calls().back().modelPath, installedModel.getFullPathName());

    script->setModels (juce::File(), juce::File());
    outcome.reset();
    EXPECT_FALSE (processor->startSelectiveAlignment ({}, onDone));
    ASSERT_TRUE (outcome.has_value());
    EXPECT_EQ (outcome->message, "The lyric-sync model is missing from this copy of the app.");

    // Nothing timed: the banner's failure.
    script->setModels (installedModel, alignmentModel);
    script->then (timesNothing());
    outcome.reset();
    const auto failures = processor->getLyricFailureCount();
    ASSERT_TRUE (processor->startSelectiveAlignment ({}, onDone));
    ASSERT_TRUE (pumpUntil ([&] { return outcome.has_value(); }));
    EXPECT_FALSE (outcome->ok);
    EXPECT_EQ (outcome->message, "The lyrics could not be found in the audio.");
    EXPECT_EQ (processor->getResolvedSourceMessage(), outcome->message);
    EXPECT_EQ (processor->getLyricFailureCount(), failures + 1);
    EXPECT_EQ (status(), "failed");
}

TEST_F (ProcessorAlignment, ChoosingTheLyricSource)
{
    makeProcessor();
    processor->setAutoLyricsEnabled (false);
    load (songWithLyrics ("source-choice.wav"));
    loadStem (2, song ("Harmony Vox.wav"));
    const auto epoch = processor->getLyricsEpoch();

    juce::String error = "old text";
    EXPECT_FALSE (processor->setLyricAnalysisStemSlot (16, error));
    EXPECT_EQ (error, "Invalid lyric-analysis stem.");
    EXPECT_FALSE (processor->setLyricAnalysisStemSlot (5, error));
    EXPECT_EQ (error, "Select a loaded stem for lyric analysis.");
    EXPECT_EQ (processor->getLyricsEpoch(), epoch);

    // A running sync is cancelled when the source changes.
    auto held = std::make_shared<Door>();
    auto started = std::make_shared<Door>();
    script->then (after (held, aligns (1000, 20000), started));
    processor->setAutoLyricsEnabled (true);
    ASSERT_TRUE (processor->maybeStartAutoAlign());
    ASSERT_TRUE (pumpUntil ([&] { return started->isOpen(); }));

    EXPECT_TRUE (processor->setLyricAnalysisStemSlot (2, error));
    EXPECT_EQ (error, "");
    EXPECT_EQ (processor->getAnalysisManager().getProgress().state, AnalysisState::Cancelled);
    EXPECT_EQ (processor->getLyricsEpoch(), epoch + 1);
    EXPECT_EQ (status(), "source-changed");
    EXPECT_EQ (processor->getLyricAnalysisRecord().lyricAnalysisStemSlot, std::optional<int32_t> (2));
    EXPECT_EQ (processor->getResolvedLyricAnalysisSource().label, "Harmony Vox");

    // The same choice again changes nothing; the automatic choice is a change.
    EXPECT_TRUE (processor->setLyricAnalysisStemSlot (2, error));
    EXPECT_EQ (processor->getLyricsEpoch(), epoch + 1);
    EXPECT_TRUE (processor->setLyricAnalysisStemSlot (std::nullopt, error));
    EXPECT_EQ (processor->getLyricsEpoch(), epoch + 2);
}

} // namespace
} // namespace cvt::tunewright
