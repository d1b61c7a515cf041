// Automatic lyrics as the processor runs them: a song without lyrics is
// transcribed (from the cache when the recording was transcribed before),
// deliveries stop the moment the user changes the lyrics, a session loaded
// meanwhile wins, a vocal stem is heard instead of the mix and its times are
// moved to the song's axis, a missing model makes the editor offer the
// download, and a failed job never stops the next one. Without a transcriber
// of its own, the processor gives the analysis the forced aligner.
#include "analysis/ModelManager.h"
#include "app/ProcessorAnalysisTestSupport.h"
#include "audio/AudioFileLoader.h"

namespace cvt::tunewright
{
namespace
{
using namespace test;

// Adds to the analysis fixture a reader of the lyric cache; the result of loadLyricsAnalysis is
// not checked, so callers look at the vector itself, and an empty one is how these tests read
// "nothing stored under this key".
class ProcessorTranscription : public AnalysisFixture
{
protected:
    std::vector<LyricLine> cachedLyrics (const juce::String& key)
    {
        std::vector<LyricLine> cached;
        processor->getAnalysisCache().loadLyricsAnalysis (key, cached);
        return cached;
    }
};

TEST_F (ProcessorTranscription, ASongWithoutLyricsIsTranscribedCachedAndLaterServedFromTheCache)
{
    // Only the first transcription gets these two lines; later calls find the script's queue empty
    // and get a successful result with no lines, which is why the second song below ends with
    // empty lyrics.
    script->then (returns ({ autoLine ("first words", 1000), autoLine ("second words", 30000) }));
    // The song's chords wait until the lyrics are checked: landing in the same
    // moment they would move the document's revision past the lyrics'.
    auto chordsHeld = std::make_shared<Door>();
    chords->steps = { chordsAfter (chordsHeld, { "Am" }) };
    makeProcessor();
    const auto file = song ("plain.wav");
    load (file);

    const auto record = processor->getEngine().getSong();
    // Right after the load the job has started but delivered nothing, so the record reads
    // "partial"; the progress token equals the song generation, which ties the job to this load.
    EXPECT_EQ (status(), "partial");
    EXPECT_EQ (processor->getAnalysisManager().getProgress().token, processor->getSongGeneration());
    ASSERT_TRUE (pumpUntil ([&] { return lines().size() == 2; }));
    // Taken once both lines are in, so it can be compared with the revision the lyric record
    // stored for the finished text.
    const auto revisionWithLines = document().getRevision();

    const auto calls = script->calls();
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_FALSE (calls[0].alignment);
    // The job is given the script's installed model and the song record's own hash, so the mix
    // itself was heard, not a stem.
    EXPECT_EQ (calls[0].modelPath, installedModel.getFullPathName());
    EXPECT_EQ (calls[0].audioHash, record->contentHash);

    const auto& analysis = processor->getLyricAnalysisRecord();
    EXPECT_EQ (status(), "complete");
    // The result's modelId is "scripted", yet the record reads "ggml-scripted", the model file's
    // base name; the cache key joins the recording's hash and that name with a colon.
    EXPECT_EQ (analysis.modelId, "ggml-scripted");
    EXPECT_EQ (analysis.cacheKey, record->contentHash + ":ggml-scripted");
    EXPECT_EQ (analysis.textRevision, revisionWithLines);
    EXPECT_EQ (processor->getAutoLyricsRevision(), document().getLyricsRevision());
    EXPECT_EQ (lines()[1].startSample, 30000);
    EXPECT_EQ (textsOf (cachedLyrics (analysis.cacheKey)), textsOf (lines()));
    // Lyrics written by the analysis are not user edits, so there is nothing unsaved.
    EXPECT_FALSE (processor->hasUnsavedUserEditsFlag());
    chordsHeld->open();

    // Another song (its transcription finds nothing), then the first again:
    // its lyrics come from the cache, in place when the load returns.
    load (song ("other.wav"));
    // The second call empties nothing from the queue and so returns no lines; waiting on the count
    // as well as the status keeps the check from passing on the first song's "complete".
    ASSERT_TRUE (pumpUntil ([this] { return script->callCount() == 2 && status() == "complete"; }));
    EXPECT_TRUE (lines().empty());

    // A cache hit: the lyrics are in place as soon as load returns, and after the queue is drained
    // the call count is still 2, so no job was posted.
    load (file);
    EXPECT_EQ (textsOf (lines()), (std::vector<juce::String> { "first words", "second words" }));
    EXPECT_EQ (status(), "complete");
    EXPECT_EQ (processor->getAutoLyricsRevision(), document().getLyricsRevision());
    drainMessages();
    EXPECT_EQ (script->callCount(), 2u);
}

TEST_F (ProcessorTranscription, DeliveriesStopOnceTheUserChangesTheLyrics)
{
    auto firstDelivered = std::make_shared<Door>();
    auto carryOn = std::make_shared<Door>();
    auto secondDelivered = std::make_shared<Door>();
    const auto partial = std::vector<LyricLine> { autoLine ("so far", 1000) };
    const auto complete = std::vector<LyricLine> { autoLine ("so far", 1000), autoLine ("and the rest", 40000) };
    script->then ([=] (const StepContext& job)
                  {
                      // Delivers one line, then opens the door so the test knows that delivery is
                      // already on its way to the message thread.
                      job.partialLines (partial);
                      firstDelivered->open();
                      // Waits for the test, and reports cancelled if the job's flag rises first.
                      if (! carryOn->waitOrCancel (job.cancel))
                          return cancelled();
                      job.partialLines (complete);  // posted before this returns
                      secondDelivered->open();
                      return success (complete);
                  });
    makeProcessor();
    load (song ("partial.wav"));

    ASSERT_TRUE (pumpUntil ([&] { return firstDelivered->isOpen(); }));
    // The first door only says the delivery was posted; draining the queue applies it before the
    // checks.
    drainMessages();
    EXPECT_EQ (textsOf (lines()), (std::vector<juce::String> { "so far" }));
    EXPECT_EQ (status(), "partial");
    // The document's lyric revision still equals the one the automatic lyrics set, so later
    // deliveries would still be taken.
    EXPECT_EQ (processor->getAutoLyricsRevision(), document().getLyricsRevision());

    // The user's edit moves the lyric revision past the automatic one; from then on deliveries of
    // this job are dropped.
    document().updateLineText (0, "my own words");
    carryOn->open();
    ASSERT_TRUE (pumpUntil ([&] { return secondDelivered->isOpen(); }));
    drainMessages();
    EXPECT_EQ (textsOf (lines()), (std::vector<juce::String> { "my own words" }));

    ASSERT_TRUE (waitForLyricJobEnd());
    drainMessages();
    EXPECT_EQ (textsOf (lines()), (std::vector<juce::String> { "my own words" }));
    // The final result was not taken, so the record stays "partial" and nothing is cached under
    // its key.
    EXPECT_EQ (status(), "partial");
    EXPECT_TRUE (cachedLyrics (processor->getLyricAnalysisRecord().cacheKey).empty());

    // The lyrics are the user's now: automatic lyrics leave them alone.
    EXPECT_FALSE (processor->startAutoLyricsIfReady());
    // The user's lyrics block both the automatic start and an explicit request, and the script
    // sees no second call.
    EXPECT_EQ (processor->startRequestedAutoLyrics(), TunewrightAudioProcessor::requestedNothing);
    EXPECT_EQ (script->callCount(), 1u);
}

TEST_F (ProcessorTranscription, ASessionLoadedWhileTranscribingKeepsItsOwnLyrics)
{
    auto started = std::make_shared<Door>();
    auto held = std::make_shared<Door>();
    // The job opens `started` as it begins, then waits on `held` before returning its line.
    script->then (after (held, returns ({ autoLine ("late words", 500) }), started));
    makeProcessor();

    const auto saved = song ("saved.wav");
    // The LRC file gives this song its lyrics without a transcription, so the scripted step is
    // left for the next song.
    saved.withFileExtension (".lrc").replaceWithText ("[00:00.20]Saved words\n");
    load (saved);
    const auto sessionFile = dir.file ("practice.twsession");
    juce::String error;
    ASSERT_TRUE (processor->saveSessionFile (sessionFile, 0.75f, 0.85f, error)) << error;

    // This song has no lyrics, so loading it starts the job that takes the held step.
    load (song ("busy.wav"));
    ASSERT_TRUE (pumpUntil ([&] { return started->isOpen(); }));

    float hue = 0.0f, brightness = 0.0f;
    // The session replaces the song while the job still waits on its door.
    ASSERT_TRUE (processor->loadSessionFile (sessionFile, hue, brightness, error, false)) << error;
    // Releasing the job and draining the queue lets any late delivery arrive; the checks show the
    // session's lyrics, status and song name were kept.
    held->open();
    drainMessages();

    EXPECT_EQ (textsOf (lines()), (std::vector<juce::String> { "Saved words" }));
    EXPECT_EQ (status(), "complete");
    EXPECT_EQ (processor->getCurrentSongName(), "saved.wav");
    EXPECT_FALSE (processor->hasUnsavedUserEditsFlag());
}

TEST_F (ProcessorTranscription, AVocalStemIsTranscribedAndItsTimesMovedToTheSongAxis)
{
    makeProcessor();
    // With automatic lyrics off, loading the band starts no job, so the stem can be set up before
    // anything is transcribed.
    processor->setAutoLyricsEnabled (false);
    load (song ("band.wav", 44100.0));
    EXPECT_EQ (script->callCount(), 0u);
    loadStem (0, song ("Lead Vocal.wav", 48000.0));
    // A 0.1 second offset on the song's 44100 Hz axis.
    processor->getEngine().setStemOffsetSamples (0, 4410);
    const auto stem = processor->getEngine().getStemSet().stems[0].audio;

    // Stem samples at 48000 Hz: the line starts one second in and lasts half a second.
    script->then (returns ({ autoLine ("sung", 48000, 24000) }));
    processor->setAutoLyricsEnabled (true);
    ASSERT_TRUE (processor->startAutoLyricsIfReady());
    ASSERT_TRUE (pumpUntil ([this] { return status() == "complete"; }));

    const auto calls = script->calls();
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0].audioHash, stem->contentHash);
    EXPECT_EQ (calls[0].audioRate, 48000.0);

    // One second of the stem is one second of the song, after the stem's offset.
    ASSERT_EQ (lines().size(), 1u);
    // Worked through: 48000 / 48000 Hz is one second, 44100 song samples, plus the 4410 offset
    // gives 48510; the end adds 24000 stem samples, half a second, 22050 song samples.
    EXPECT_EQ (lines()[0].startSample, 4410 + 44100);
    EXPECT_EQ (lines()[0].endSample, 4410 + 44100 + 22050);
    // autoLine starts the first word at the line's start, so the word moves with it.
    EXPECT_EQ (lines()[0].words[0].startSample, 4410 + 44100);

    // The cache keeps the stem's own axis, keyed by the stem's recording.
    const auto key = stem->contentHash + ":ggml-scripted";
    EXPECT_EQ (processor->getLyricAnalysisRecord().cacheKey, key);
    const auto cached = cachedLyrics (key);
    ASSERT_EQ (cached.size(), 1u);
    // The cache keeps 48000, the stem's own axis, so the entry still fits if the offset changes.
    EXPECT_EQ (cached[0].startSample, 48000);
}

TEST_F (ProcessorTranscription, WithoutAModelTheDownloadIsOfferedOnceAndChordsDoNotHideTheOffer)
{
    chords->steps = { chordsAtOnce ({ "A" }) };
    // An empty file for the installed model means no model is found, while alignment stays
    // available.
    script->setModels (juce::File(), alignmentModel);
    makeProcessor();
    const auto file = song ("no-model.wav");
    EXPECT_FALSE (processor->needsWhisperModelPrompt());  // no song yet

    load (file);
    EXPECT_EQ (script->callCount(), 0u);
    // Without a model no job runs and the status stays "none", which is what raises the prompt.
    EXPECT_EQ (status(), "none");
    EXPECT_TRUE (processor->needsWhisperModelPrompt());

    // The editor shows the offer once; the user's "Later" is remembered until
    // automatic lyrics are switched on again.
    processor->setAutoLyricsPromptDeclined (true);
    EXPECT_FALSE (processor->needsWhisperModelPrompt());
    processor->setAutoLyricsEnabled (false);
    EXPECT_FALSE (processor->needsWhisperModelPrompt());
    processor->setAutoLyricsEnabled (true);
    EXPECT_TRUE (processor->needsWhisperModelPrompt());

    // Chords that arrive, or come from the cache on the next load, leave the
    // lyric status alone, so the offer stands.
    ASSERT_TRUE (pumpUntil ([this] { return ! document().getState().chords.empty(); }));
    EXPECT_TRUE (processor->needsWhisperModelPrompt());
    load (file);
    EXPECT_FALSE (document().getState().chords.empty());
    EXPECT_EQ (status(), "none");
    EXPECT_TRUE (processor->needsWhisperModelPrompt());

    // Once the model is there, the user's request transcribes.
    script->setModels (installedModel, alignmentModel);
    EXPECT_FALSE (processor->needsWhisperModelPrompt());
    script->then (returns ({ autoLine ("now with a model", 100) }));
    EXPECT_EQ (processor->startRequestedAutoLyrics(), TunewrightAudioProcessor::requestedTranscription);
    ASSERT_TRUE (pumpUntil ([this] { return lines().size() == 1; }));
}

TEST_F (ProcessorTranscription, AFailedTranscriptionDoesNotStopTheNextRequest)
{
    // The first job fails, the second succeeds: the failure must not leave the manager busy or
    // blocked.
    script->then (fails ("The speech model could not be loaded."));
    script->then (returns ({ autoLine ("second try", 2000) }));
    makeProcessor();
    load (song ("flaky.wav"));

    ASSERT_TRUE (waitForLyricJobEnd());
    const auto progress = processor->getAnalysisManager().getProgress();
    EXPECT_EQ (progress.state, AnalysisState::Failed);
    EXPECT_EQ (progress.error, "The speech model could not be loaded.");
    EXPECT_TRUE (lines().empty());
    // The prompt follows a missing model only, not a failed job.
    EXPECT_FALSE (processor->needsWhisperModelPrompt());  // the model is there

    EXPECT_EQ (processor->startRequestedAutoLyrics(), TunewrightAudioProcessor::requestedTranscription);
    ASSERT_TRUE (pumpUntil ([this] { return lines().size() == 1; }));
    EXPECT_EQ (status(), "complete");
}

TEST_F (ProcessorTranscription, WhatTheUsersRequestForLyricsStarts)
{
    // Each case: a side-car text file or none, whether automatic lyrics are edited first, what the
    // request returns and whether the call is an alignment.
    struct Case
    {
        const char* name;
        const char* sideCar;  // lyrics beside the song, as a .txt file
        bool editAutomaticLyrics;
        int32_t expected;
        bool alignment;
    };
    const Case cases[] = {
        { "no lyrics: transcription", nullptr, false, TunewrightAudioProcessor::requestedTranscription, false },
        { "the user's untimed lyrics: alignment", "One line\nTwo lines\n", false, TunewrightAudioProcessor::requestedAlignment, true },
        { "automatic lyrics the user edited: nothing", nullptr, true, TunewrightAudioProcessor::requestedNothing, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh script per case, so neither queued steps nor recorded calls carry over; the old
        // processor keeps its own script until makeProcessor replaces it.
        script = std::make_shared<TranscriberScript>();
        script->setModels (installedModel, alignmentModel);
        makeProcessor();
        // Loading starts nothing, so only the request under test can call the transcriber.
        processor->setAutoLyricsEnabled (false);
        // A new name per case gives a new recording, so no cache entry from an earlier case or run
        // can answer the request.
        const auto file = song (juce::String ("request-") + juce::String (juce::Uuid().toString()) + ".wav");
        if (c.sideCar != nullptr)
            file.withFileExtension (".txt").replaceWithText (c.sideCar);
        load (file);
        if (c.editAutomaticLyrics)
        {
            // Produces automatic lyrics, then edits them, so the lyrics are the user's before the
            // request.
            script->then (returns ({ autoLine ("heard this", 100) }));
            ASSERT_TRUE (processor->startAutoLyricsIfReady());
            ASSERT_TRUE (pumpUntil ([this] { return status() == "complete"; }));
            document().updateLineText (0, "meant this");
        }
        const auto callsBefore = script->callCount();

        EXPECT_EQ (processor->startRequestedAutoLyrics(), c.expected);
        if (c.expected != TunewrightAudioProcessor::requestedNothing)
        {
            ASSERT_TRUE (pumpUntil ([&] { return script->callCount() == callsBefore + 1; }));
            EXPECT_EQ (script->calls().back().alignment, c.alignment);
        }
        // Waits until the manager is idle and drains, so the count below also catches a job that
        // started late; the third case expects exactly callsBefore.
        ASSERT_TRUE (pumpUntil ([this] { return ! isBusy (processor->getAnalysisManager().getProgress()); }));
        drainMessages();
        EXPECT_EQ (script->callCount(), callsBefore + (c.expected != TunewrightAudioProcessor::requestedNothing ? 1u : 0u));
    }
}

TEST_F (ProcessorTranscription, WithoutAnyAudioTheSourceFailureReachesTheBanner)
{
    makeProcessor();
    // With no song and no stem the start fails, and the failure is counted once and shown in the
    // banner.
    EXPECT_FALSE (processor->startAutoLyricsIfReady());
    EXPECT_EQ (processor->getResolvedSourceMessage(), "Load a song or vocal stem before analysing lyrics.");
    EXPECT_EQ (processor->getLyricFailureCount(), 1u);
    EXPECT_EQ (status(), "failed");
    EXPECT_EQ (script->callCount(), 0u);
}

TEST_F (ProcessorTranscription, TheDefaultModelDownloadGivesItsSizeAndReportsItsOutcome)
{
    WhisperModelSpec unreachable;
    unreachable.id = "test.unreachable";
    unreachable.fileName = "ggml-unreachable.bin";
    unreachable.displayName = "Unreachable test model";
    unreachable.url = "http://127.0.0.1:9/ggml-unreachable.bin";
    unreachable.expectedBytes = 16;
    unreachable.sha256 = juce::String::repeatedString ("0", 64);
    // The download prompt shows the size the catalog's first entry gives.
    ModelManager::setCatalogOverride ({});
    EXPECT_EQ (TunewrightAudioProcessor::getDefaultModelSizeLabel(), ModelManager::getBuiltInCatalog().front().sizeLabel);
    unreachable.sizeLabel = "~16 B";
    ModelManager::setCatalogOverride ({ unreachable });
    EXPECT_EQ (TunewrightAudioProcessor::getDefaultModelSizeLabel(), "~16 B");

    makeProcessor();
    std::optional<std::pair<bool, juce::String>> outcome;
    // The spec's URL cannot supply the file, so the callback is expected to report failure with a
    // message.
    processor->startDefaultModelDownload ([&] (bool ok, const juce::String& error) { outcome.emplace (ok, error); });
    const bool finished = pumpUntil ([&] { return outcome.has_value(); }, 60000);
    // Cleared before the assertions, since a failing ASSERT returns at once and would leave the
    // override set for later tests.
    ModelManager::setCatalogOverride ({});

    ASSERT_TRUE (finished);
    EXPECT_FALSE (outcome->first);
    EXPECT_TRUE (outcome->second.isNotEmpty());
}

TEST_F (ProcessorTranscription, WithoutATranscriberOfItsOwnTheProcessorGivesTheForcedAligner)
{
    // The analysis manager has no default; the processor's choice hands plain
    // transcription, and alignment with a model that is not the acoustic
    // model, to Whisper, whose sentence names the model it could not load.
    processor = std::make_unique<TunewrightAudioProcessor>();
    processor->setAutosaveFileForTests (dir.file ("support/autosave.cvtsong"));
    processor->setUserSettingsFileForTests (dir.file ("support/settings.json"));
    auto& manager = processor->getAnalysisManager();
    // The default processor gets a transcriber; its installed model is whatever ModelManager finds
    // first, and no alignment model is present.
    EXPECT_TRUE (manager.hasTranscriber());
    EXPECT_EQ (manager.findInstalledModel(), ModelManager::findFirstInstalledModel());
    EXPECT_EQ (manager.findAlignmentModel(), juce::File()) << "the build tree carries no alignment model";

    // One second of a 220 Hz tone at 16 kHz, built in memory.
    std::vector<float> samples (16000, 0.0f);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.25f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * (double) i / 16000.0);
    const auto audio = AudioFileLoader::createFromMemory (samples.data(), nullptr, (int64_t) samples.size(), 16000.0, "default");
    LyricLine line;
    line.id = "line_1";
    line.text = "sung";
    int deliveries = 0;
    // Waits for the job with token 4 and the given secondary token to stop being busy, expects it
    // failed, and returns its error.
    const auto endedWith = [&] (uint64_t secondaryToken)
    {
        EXPECT_TRUE (pumpUntil ([&]
                                {
                                    const auto p = manager.getProgress();
                                    return p.token == 4 && p.secondaryToken == secondaryToken && ! isBusy (p);
                                }));
        const auto p = manager.getProgress();
        EXPECT_EQ (p.state, AnalysisState::Failed);
        return p.error;
    };

    // "m" names no model file, so the transcription fails when loading it.
    manager.startTranscription (audio, 4, "m", [&] (uint64_t, AnalysisManager::TranscriptionDelivery, std::vector<LyricLine>) { ++deliveries; });
    EXPECT_EQ (endedWith (0), "Failed to load Whisper model from: m");
    // Alignment with secondary token 9 fails the same way, through the Whisper path rather than
    // the acoustic one.
    manager.startAlignment (audio, 4, 9, { line }, "m", [&] (uint64_t, uint64_t, std::vector<LyricLine>) { ++deliveries; });
    EXPECT_EQ (endedWith (9), "Failed to load Whisper model from: m");
    drainMessages();
    // Neither failed job delivered any lines.
    EXPECT_EQ (deliveries, 0);
}

TEST_F (ProcessorTranscription, AProcessorDestroyedWhileAJobRunsTakesNoLateResult)
{
    auto started = std::make_shared<Door>();
    auto held = std::make_shared<Door>();
    script->then (after (held, returns ({ autoLine ("too late", 100) }), started));
    makeProcessor();
    load (song ("going.wav"));
    ASSERT_TRUE (pumpUntil ([&] { return started->isOpen(); }));

    // The processor goes while the job waits on its door; opening the door afterwards lets the job
    // end either way, and draining runs anything it posted.
    processor.reset();
    held->open();
    drainMessages();
    // There is nothing left to inspect: the test passes by getting here without a crash.
    SUCCEED();
}

} // namespace
} // namespace cvt::tunewright
