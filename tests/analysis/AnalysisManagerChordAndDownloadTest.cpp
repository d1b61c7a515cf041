// Analysis manager: the chord worker beside the lyric worker, and the model
// download job against a stand-in model host on loopback.
#include "AnalysisManagerTestSupport.h"
#include "support/ModelHostHarness.h"

#include <stdexcept>

namespace cvt::tunewright
{
namespace
{
using namespace test;
using Texts = std::vector<juce::String>;

// Without a transcriber the lyric side has nothing to run, yet the chord job below still yields
// labels, so the chord recogniser used here is one the manager supplies itself.
TEST (AnalysisManagerChords, TheBuiltInRecogniserLabelsASongAndDeliversOnTheMessageThread)
{
    AnalysisManager manager (nullptr);
    const auto song = makeSong (3.0);
    Deliveries got;

    // Token 5 comes back both in the delivered pair and in the chord progress record, which is how
    // the test tells this job's result apart from any other.
    manager.startChordAnalysis (song, 5, got.chord());
    // The callback runs through the message thread, so the test pumps messages while it waits
    // instead of only polling.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! got.chords.empty(); }));
    EXPECT_EQ (got.chords[0].first, 5u);
    EXPECT_FALSE (got.chords[0].second.empty());
    EXPECT_TRUE (got.allOnMessageThread);
    // A finished chord job reads Ready with fraction 1.0, message "Ready", no error and its own
    // token.
    EXPECT_EQ (manager.getChordProgress(), progressOf (AnalysisState::Ready, 1.0f, "Ready", "", 5));
    // The lyric record still holds its initial values: Idle, fraction -1, empty texts and token 0.
    EXPECT_EQ (manager.getProgress(), progressOf (AnalysisState::Idle, -1.0f, "", "", 0)) << "the lyric worker is untouched";
}

TEST (AnalysisManagerChords, RunsBesideARunningLyricJobOnItsOwnThreadAndReportsItsOwnProgress)
{
    auto lyricProbe = std::make_shared<Probe>();
    auto chordProbe = std::make_shared<Probe>();
    auto go = std::make_shared<Gate>();
    auto finish = std::make_shared<Gate>();
    // The lyric script never returns until it is cancelled, so the lyric job stays in its call for
    // the whole test. The chord script uses two gates so the test can see Queued, then Processing
    // at 0.5, before the result arrives.
    AnalysisManager manager (fakeTranscriber (lyricProbe, runsUntilCancelled (std::make_shared<Gate>())),
                             fakeRecogniser (chordProbe, [go, finish] (const std::atomic<bool>&, const ChordProgressCallback& progress)
                             {
                                 waitFor ([&] { return go->isOpen(); });
                                 progress (0.5f, "Chroma");
                                 waitFor ([&] { return finish->isOpen(); });
                                 return chordsOf ({ "C", "G" });
                             }));
    const auto song = makeSong();
    Deliveries got;

    manager.startTranscription (song, 1, "m", got.transcription());
    // The chord job is started only once the lyric job is inside its call, so the two really
    // overlap.
    ASSERT_TRUE (waitFor ([&] { return lyricProbe->inCall.load() == 1; }));

    manager.startChordAnalysis (song, 9, got.chord());
    // The chord script is blocked on the first gate and has reported nothing yet, so the record
    // still shows the Queued entry with fraction 0.0 and token 9.
    EXPECT_EQ (manager.getChordProgress(), progressOf (AnalysisState::Queued, 0.0f, "Queued", "", 9));
    go->open();
    const auto processing = progressOf (AnalysisState::Processing, 0.5f, "Chroma", "", 9);
    EXPECT_TRUE (waitFor ([&] { return manager.getChordProgress() == processing; })) << testing::PrintToString (manager.getChordProgress());
    finish->open();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! got.chords.empty(); }));

    EXPECT_EQ (got.chords[0], (std::pair<uint64_t, Texts> { 9, { "C", "G" } }));
    EXPECT_TRUE (got.allOnMessageThread);
    EXPECT_EQ (manager.getChordProgress(), progressOf (AnalysisState::Ready, 1.0f, "Ready", "", 9));
    // The chord script ran on a thread carrying the chord worker's name and not on the message
    // thread, so it did not share the lyric worker's thread.
    EXPECT_EQ (chordProbe->threadName (0), osThreadNameOf (AnalysisManager::chordThreadName));
    EXPECT_FALSE (chordProbe->ranOnMessageThread.load());
    EXPECT_EQ (lyricProbe->inCall.load(), 1) << "the lyric job still runs";
    // The lyric record still shows the Queued entry written by startTranscription for token 1,
    // untouched by the chord job's progress and end.
    EXPECT_EQ (manager.getProgress(), progressOf (AnalysisState::Queued, 0.0f, "Queued", "", 1));

    // cancelAll ends the running lyric job as Cancelled with fraction -1, while the chord job that
    // already reached Ready keeps its record.
    manager.cancelAll();
    EXPECT_EQ (manager.getProgress(), progressOf (AnalysisState::Cancelled, -1.0f, "Cancelled", "", 1));
    EXPECT_EQ (manager.getChordProgress(), progressOf (AnalysisState::Ready, 1.0f, "Ready", "", 9));
}

TEST (AnalysisManagerChords, FailuresCancelsAndExceptionsEndTheJobButNotTheWorker)
{
    // Each row pairs a chord script with the record it should leave: state, message and error
    // sentence.
    struct Case
    {
        const char* name;
        ChordScript script;
        AnalysisState state;
        const char* message;
        const char* error;
    };
    // Builds a script that returns a result carrying only an error sentence.
    const auto failing = [] (const char* error)
    {
        return [error] (const std::atomic<bool>&, const ChordProgressCallback&)
        {
            ChordAnalysisResult result;
            result.error = error;
            return result;
        };
    };
    // A given sentence is kept as it is, an empty one becomes "The chord analysis failed.", and an
    // exception's text is wrapped as "stopped unexpectedly: vector too long." A result flagged
    // cancelled ends as Cancelled with no error.
    const std::vector<Case> cases {
        { "failure with its sentence", failing ("The song could not be read."), AnalysisState::Failed, "Failed", "The song could not be read." },
        { "failure without a sentence", failing (""), AnalysisState::Failed, "Failed", "The chord analysis failed." },
        { "std::exception", [] (const std::atomic<bool>&, const ChordProgressCallback&) -> ChordAnalysisResult
          { throw std::length_error ("vector too long"); },
          AnalysisState::Failed, "Failed", "The chord analysis stopped unexpectedly: vector too long." },
        { "cancelled on its own", [] (const std::atomic<bool>&, const ChordProgressCallback&)
          {
              ChordAnalysisResult result;
              result.cancelled = true;
              return result;
          }, AnalysisState::Cancelled, "Cancelled", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The first call runs the row's script and the second returns "Am", so the second start
        // shows the worker still takes jobs after each kind of ending.
        AnalysisManager manager (nullptr, fakeRecogniser (std::make_shared<Probe>(),
                                                          chordsInSequence ({ c.script, [] (const std::atomic<bool>&, const ChordProgressCallback&)
                                                                              { return chordsOf ({ "Am" }); } })));
        const auto song = makeSong();
        Deliveries got;
        manager.startChordAnalysis (song, 1, got.chord());
        // Every ending other than success leaves the fraction at -1.
        const auto expected = progressOf (c.state, -1.0f, c.message, c.error, 1);
        EXPECT_TRUE (waitFor ([&] { return manager.getChordProgress() == expected; })) << testing::PrintToString (manager.getChordProgress());
        // Once the job has let go of the song and the message queue is drained, anything it posted
        // has been handled, so a zero count means nothing was delivered.
        ASSERT_TRUE (waitUntilJobsLetGo (song));
        drainMessages();
        EXPECT_EQ (got.count(), 0u);

        manager.startChordAnalysis (song, 2, got.chord());
        ASSERT_TRUE (pumpMessagesUntil ([&] { return got.count() == 1; }));
        EXPECT_EQ (got.chords[0], (std::pair<uint64_t, Texts> { 2, { "Am" } }));
    }

    // A null song fails with "No audio loaded." under token 3; the callback is left empty here,
    // since a failure calls nothing.
    AnalysisManager manager (nullptr);
    manager.startChordAnalysis (nullptr, 3, {});
    const auto noAudio = progressOf (AnalysisState::Failed, -1.0f, "Failed", "No audio loaded.", 3);
    EXPECT_TRUE (waitFor ([&] { return manager.getChordProgress() == noAudio; })) << testing::PrintToString (manager.getChordProgress());
}

TEST (AnalysisManagerChords, ANewChordJobOrCancelAllDropsTheOldResultButALyricsCancelDoesNot)
{
    {
        SCOPED_TRACE ("replaced while running");
        auto probe = std::make_shared<Probe>();
        // The first job runs until cancelled and would yield "old"; the second yields "new" at
        // once.
        AnalysisManager manager (nullptr, fakeRecogniser (probe, chordsInSequence ({
            chordsUntilCancelled (std::make_shared<Gate>(), { "old" }),
            [] (const std::atomic<bool>&, const ChordProgressCallback&) { return chordsOf ({ "new" }); } })));
        Deliveries got;
        manager.startChordAnalysis (makeSong(), 1, got.chord());
        ASSERT_TRUE (waitFor ([&] { return probe->inCall.load() == 1; }));
        // Starting job 2 while job 1 is inside its call cancels job 1, so only token 2 reaches the
        // callback.
        manager.startChordAnalysis (makeSong(), 2, got.chord());
        ASSERT_TRUE (pumpMessagesUntil ([&] { return got.count() >= 1; }));
        drainMessages();
        ASSERT_EQ (got.chords.size(), 1u);
        EXPECT_EQ (got.chords[0], (std::pair<uint64_t, Texts> { 2, { "new" } }));
        EXPECT_EQ (probe->mostAtOnce.load(), 1) << "the old job ended before the new one began";
    }
    {
        // The result is posted but not yet delivered because no messages were pumped; cancelAll
        // must drop it.
        SCOPED_TRACE ("cancelAll after the result was posted");
        AnalysisManager manager (nullptr, fakeRecogniser (std::make_shared<Probe>(), [] (const std::atomic<bool>&, const ChordProgressCallback&)
                                                          { return chordsOf ({ "C" }); }));
        const auto song = makeSong();
        Deliveries got;
        manager.startChordAnalysis (song, 1, got.chord());
        ASSERT_TRUE (waitUntilJobsLetGo (song));
        manager.cancelAll();
        drainMessages();
        EXPECT_EQ (got.count(), 0u);
    }
    {
        // Neither lyric-side cancel, not even the worker cancel with AnyJob scope, withholds a
        // chord result already posted.
        SCOPED_TRACE ("cancelLyricsJob after the result was posted");
        AnalysisManager manager (fakeTranscriber (std::make_shared<Probe>(), returnsAtOnce ({})),
                                 fakeRecogniser (std::make_shared<Probe>(), [] (const std::atomic<bool>&, const ChordProgressCallback&)
                                                 { return chordsOf ({ "C" }); }));
        const auto song = makeSong();
        Deliveries got;
        manager.startChordAnalysis (song, 1, got.chord());
        ASSERT_TRUE (waitUntilJobsLetGo (song));
        manager.cancelLyricsJob();
        manager.cancelWorkerJob (AnalysisManager::CancelScope::AnyJob);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return got.count() == 1; }));
        EXPECT_EQ (got.chords[0], (std::pair<uint64_t, Texts> { 1, { "C" } }));
    }
}

//==============================================================================
class AnalysisManagerDownload : public testing::Test
{
protected:
    // The served file is 300,000 bytes, large enough that a stalled download can be seen partway,
    // with a fraction above 0 and below 1.
    static constexpr size_t modelSize = 300'000;

    // Each test starts with the model bytes written into the served directory, so the host has a
    // file to hand out.
    void SetUp() override
    {
        test::writeBytes (served.file (fileName), model);
    }

    // Every spec uses the same file name and the served copy, with a URL chosen by the test.
    WhisperModelSpec specAt (const juce::String& url) const
    {
        return test::specFor ("dl", fileName, served.file (fileName), url);
    }

    juce::File finalFile() const { return models.file (fileName); }
    // An unfinished download is left under the final name with ".part" appended.
    juce::File partFile() const { return models.file (fileName + ".part"); }

    const juce::String fileName = "ggml-manager-test.bin";
    const juce::MemoryBlock model = test::modelBytes (modelSize, 81);
    test::TempDir served;
    test::ScopedModelsDirectory models;
};

TEST_F (AnalysisManagerDownload, InstallsTheModelAndACancelOfLyricJobsLeavesItAlone)
{
    // The host serves the served directory with an empty list of settings, so the whole file goes
    // through.
    test::LocalModelHost host (served.path(), "[]");
    ASSERT_TRUE (host.isRunning());
    AnalysisManager manager (fakeTranscriber (std::make_shared<Probe>(), returnsAtOnce ({})));
    Deliveries got;

    manager.startModelDownload (specAt (host.url (fileName)), got.download());
    // Until it ends, the download is the manager's current job kind.
    EXPECT_EQ (manager.getJobKind(), AnalysisManager::JobKind::ModelDownload);
    // Whether the download still runs or its result is already on the way, a
    // change of song must neither stop it nor withhold its callback.
    manager.cancelLyricsJob();
    // The LyricsOnly scope leaves a download alone, unlike the AnyJob scope used in the next test.
    manager.cancelWorkerJob (AnalysisManager::CancelScope::LyricsOnly);

    // Draining after the first delivery confirms the callback fired exactly once, with success and
    // no error.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! got.downloads.empty(); }));
    drainMessages();
    ASSERT_EQ (got.downloads.size(), 1u);
    EXPECT_EQ (got.downloads[0], (std::pair<bool, juce::String> { true, "" }));
    EXPECT_TRUE (got.allOnMessageThread);
    // A finished download reads Ready at 1.0 with "Model ready" and token 0, since a download
    // carries no song token.
    EXPECT_EQ (manager.getProgress(), progressOf (AnalysisState::Ready, 1.0f, "Model ready", "", 0));
    // The installed file matches the served bytes exactly.
    EXPECT_EQ (test::readBytes (finalFile()), model);
}

TEST_F (AnalysisManagerDownload, ShowsDownloadingWithTheModelNameWhileItRuns)
{
    test::LocalModelHost host (served.path(), R"([{"stallAfter": 100000, "stallSeconds": 20}])");
    ASSERT_TRUE (host.isRunning());
    AnalysisManager manager (nullptr);
    Deliveries got;

    manager.startModelDownload (specAt (host.url (fileName)), got.download());
    // The record is read right after the start, before any byte arrives; it already shows
    // Processing and the model name.
    const auto progress = manager.getProgress();
    EXPECT_EQ (progress.state, AnalysisState::Processing) << "a download is never shown as queued";
    EXPECT_EQ (progress.message, "Downloading Test model dl");

    // A fraction above 0 shows that bytes arrived before the host stalled.
    ASSERT_TRUE (waitFor ([&] { return manager.getProgress().fraction > 0.0f; }));
    const auto stalled = manager.getProgress();
    // The fraction is taken from the record itself; only the other fields are fixed.
    EXPECT_EQ (stalled, progressOf (AnalysisState::Processing, stalled.fraction, "Downloading Test model dl", "", 0));
    EXPECT_LT (stalled.fraction, 1.0f);

    // Unlike LyricsOnly, the AnyJob scope stops a running download.
    manager.cancelWorkerJob (AnalysisManager::CancelScope::AnyJob);
    ASSERT_TRUE (waitFor ([&] { return manager.getProgress().state == AnalysisState::Cancelled; }))
        << testing::PrintToString (manager.getProgress());
    const auto cancelled = manager.getProgress();
    EXPECT_EQ (cancelled.message, "Cancelled");
    EXPECT_EQ (cancelled.fraction, -1.0f);
    EXPECT_TRUE (cancelled.error.isNotEmpty()) << "the download says what became of the part file";
    EXPECT_TRUE (partFile().existsAsFile()) << "kept for the next attempt";
    EXPECT_FALSE (finalFile().exists());

    drainMessages();
    EXPECT_TRUE (got.downloads.empty()) << "a cancelled download does not call back";
}

// No host is started here; the ftp address makes the download end in failure.
TEST_F (AnalysisManagerDownload, AFailedDownloadIsShownAndReportedWithItsSentence)
{
    AnalysisManager manager (nullptr);
    Deliveries got;
    manager.startModelDownload (specAt ("ftp://127.0.0.1/" + fileName), got.download());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! got.downloads.empty(); }));

    const auto [ok, error] = got.downloads[0];
    EXPECT_FALSE (ok);
    EXPECT_TRUE (error.endsWith (".")) << error;
    // The record's error is the same sentence the callback received, under the message "Download
    // failed".
    EXPECT_EQ (manager.getProgress(), progressOf (AnalysisState::Failed, -1.0f, "Download failed", error.toRawUTF8(), 0));
}

TEST_F (AnalysisManagerDownload, ALyricJobReplacesARunningDownload)
{
    test::LocalModelHost host (served.path(), R"([{"stallAfter": 100000, "stallSeconds": 20}])");
    ASSERT_TRUE (host.isRunning());
    AnalysisManager manager (fakeTranscriber (std::make_shared<Probe>(), returnsAtOnce (linesOf ({ "sung" }))));
    Deliveries got;

    manager.startModelDownload (specAt (host.url (fileName)), got.download());
    ASSERT_TRUE (waitFor ([&] { return manager.getProgress().fraction > 0.0f; }));
    // Starting a lyric job while the download is stalled replaces it. The download never calls
    // back, and its part file stays on disk.
    manager.startTranscription (makeSong(), 4, "m", got.transcription());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! got.lines.empty(); }));
    drainMessages();
    EXPECT_TRUE (got.downloads.empty());
    EXPECT_EQ (got.lines[0].texts, (Texts { "sung" }));
    EXPECT_TRUE (partFile().existsAsFile());
}

} // namespace
} // namespace cvt::tunewright
