// Analysis manager, lyric worker: what transcription and alignment jobs
// publish and deliver, how a new job replaces a running one, what cancelling
// does, and what happens behind a job that ignores its cancel flag.
#include "AnalysisManagerTestSupport.h"

#include <stdexcept>

namespace cvt::tunewright
{
namespace
{
using namespace test;
using Delivery = AnalysisManager::TranscriptionDelivery;
using Texts = std::vector<juce::String>;

TEST (AnalysisManagerStates, LabelsAndTheRecordsBeforeAnyJob)
{
    // Values 0 to 6 have their own labels; 7, -1 and 1000 fall outside the enum and read "Idle".
    const std::vector<std::pair<int, const char*>> labels {
        { 0, "Idle" }, { 1, "Queued" }, { 2, "Processing" }, { 3, "Ready" }, { 4, "Needs review" },
        { 5, "Cancelled" }, { 6, "Failed" }, { 7, "Idle" }, { -1, "Idle" }, { 1000, "Idle" },
    };
    for (const auto& [value, label] : labels)
        EXPECT_EQ (analysisStateLabel ((AnalysisState) value), label) << value;

    // A const manager answers every query, and before any job both records hold Idle, fraction -1,
    // empty texts and token 0.
    const AnalysisManager manager (nullptr);
    const auto initial = progressOf (AnalysisState::Idle, -1.0f, "", "", 0);
    EXPECT_EQ (manager.getProgress(), initial);
    EXPECT_EQ (manager.getChordProgress(), initial);
    EXPECT_EQ (manager.getJobKind(), AnalysisManager::JobKind::None);
    EXPECT_FALSE (manager.hasTranscriber()) << "the owner chooses the transcriber; none was given";
    EXPECT_EQ (manager.findInstalledModel(), juce::File());
    EXPECT_EQ (manager.findAlignmentModel(), juce::File());

    // With a transcriber, the installed model comes from that transcriber rather than from a
    // search of its own.
    const AnalysisManager withFake (fakeTranscriber (std::make_shared<Probe>(), returnsAtOnce ({})));
    EXPECT_EQ (withFake.findInstalledModel(), juce::File ("/models/ggml-test.bin"));
    EXPECT_EQ (withFake.findAlignmentModel(), juce::File()) << "the interface's own answer";
}

TEST (AnalysisManagerTranscription, ReportsProgressThenDeliversPartialAndFinalLinesOnTheMessageThread)
{
    auto probe = std::make_shared<Probe>();
    auto go = std::make_shared<Gate>();
    auto finish = std::make_shared<Gate>();
    // Two gates let the test see Queued, then Processing at 0.25, before the script posts its two
    // partial lists and returns the final one.
    AnalysisManager manager (fakeTranscriber (probe, [go, finish] (const TranscriberCall& call)
    {
        waitFor ([&] { return go->isOpen(); });
        call.progress (0.25f, "Transcribing");
        call.partialLines (linesOf ({ "one" }));
        call.partialLines (linesOf ({ "one", "two" }));
        waitFor ([&] { return finish->isOpen(); });
        return succeeded (linesOf ({ "one", "two", "three" }));
    }));
    const auto song = makeSong();
    Deliveries got;

    // Token 7 and the model path are passed to the transcriber; the probe records the path below.
    manager.startTranscription (song, 7, "/models/ggml-base.bin", got.transcription());
    EXPECT_EQ (manager.getProgress(), progressOf (AnalysisState::Queued, 0.0f, "Queued", "", 7));
    // The job kind is set as soon as the job is queued, before it runs.
    EXPECT_EQ (manager.getJobKind(), AnalysisManager::JobKind::Transcription);

    go->open();
    const auto processing = progressOf (AnalysisState::Processing, 0.25f, "Transcribing", "", 7);
    EXPECT_TRUE (waitFor ([&] { return manager.getProgress() == processing; })) << testing::PrintToString (manager.getProgress());

    finish->open();
    // Three deliveries are expected: the two partials in order, then the final list.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return got.lines.size() == 3; }));
    drainMessages();
    ASSERT_EQ (got.lines.size(), 3u);
    EXPECT_EQ (got.lines[0].delivery, (int) Delivery::Partial);
    EXPECT_EQ (got.lines[0].texts, (Texts { "one" }));
    EXPECT_EQ (got.lines[1].delivery, (int) Delivery::Partial);
    EXPECT_EQ (got.lines[1].texts, (Texts { "one", "two" }));
    EXPECT_EQ (got.lines[2].delivery, (int) Delivery::Final);
    EXPECT_EQ (got.lines[2].texts, (Texts { "one", "two", "three" }));
    // Partial and final deliveries all carry the token the job was started with.
    for (const auto& delivered : got.lines)
        EXPECT_EQ (delivered.token, 7u);
    EXPECT_TRUE (got.allOnMessageThread);
    EXPECT_EQ (manager.getProgress(), progressOf (AnalysisState::Ready, 1.0f, "Ready", "", 7));

    EXPECT_FALSE (probe->ranOnMessageThread.load());
    EXPECT_EQ (probe->threadName (0), osThreadNameOf (AnalysisManager::lyricThreadName));
    EXPECT_EQ (probe->modelPaths, (Texts { "/models/ggml-base.bin" }));
    // The transcriber received the song's full sample count as its audio length.
    EXPECT_EQ (probe->audioLengths, (std::vector<uint64_t> { (uint64_t) song->numSamples }));
}

TEST (AnalysisManagerAlignment, ShowsQueuedAlignmentThenDeliversTheAlignedLinesWithBothTokens)
{
    auto probe = std::make_shared<Probe>();
    auto go = std::make_shared<Gate>();
    auto finish = std::make_shared<Gate>();
    AnalysisManager manager (fakeTranscriber (probe, [go, finish] (const TranscriberCall& call)
    {
        // startAlignment marks the call as an alignment, so the same transcriber serves both job
        // kinds.
        EXPECT_TRUE (call.alignment);
        waitFor ([&] { return go->isOpen(); });
        call.progress (0.5f, "Aligning words");
        waitFor ([&] { return finish->isOpen(); });
        return succeeded (linesOf ({ "first, aligned", "second, aligned" }));
    }));
    const auto song = makeSong();
    Deliveries got;

    // Arguments here are song, token 3, secondary token 11, the lines to align and the model path.
    manager.startAlignment (song, 3, 11, linesOf ({ "first", "second" }), "/models/w2v.onnx", got.alignment());
    // An alignment is queued as "Queued alignment" and its record carries both tokens, 3 and 11.
    EXPECT_EQ (manager.getProgress(), progressOf (AnalysisState::Queued, 0.0f, "Queued alignment", "", 3, 11));
    EXPECT_EQ (manager.getJobKind(), AnalysisManager::JobKind::Alignment);

    go->open();
    const auto processing = progressOf (AnalysisState::Processing, 0.5f, "Aligning words", "", 3, 11);
    EXPECT_TRUE (waitFor ([&] { return manager.getProgress() == processing; })) << testing::PrintToString (manager.getProgress());

    finish->open();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! got.lines.empty(); }));
    drainMessages();
    ASSERT_EQ (got.lines.size(), 1u);
    EXPECT_EQ (got.lines[0].token, 3u);
    EXPECT_EQ (got.lines[0].secondaryToken, 11u);
    EXPECT_EQ (got.lines[0].texts, (Texts { "first, aligned", "second, aligned" }));
    EXPECT_TRUE (got.allOnMessageThread);
    // A finished alignment reads "Aligned" rather than "Ready".
    EXPECT_EQ (manager.getProgress(), progressOf (AnalysisState::Ready, 1.0f, "Aligned", "", 3, 11));

    // The lines passed to startAlignment reach the transcriber unchanged.
    ASSERT_EQ (probe->suppliedLines.size(), 1u);
    EXPECT_EQ (textsOf (probe->suppliedLines[0]), (Texts { "first", "second" }));
    EXPECT_EQ (probe->modelPaths, (Texts { "/models/w2v.onnx" }));
    EXPECT_EQ (probe->threadName (0), osThreadNameOf (AnalysisManager::lyricThreadName));
}

TEST (AnalysisManagerLyricOutcomes, FailuresCancelsAndExceptionsEndTheJobButNotTheWorker)
{
    struct Case
    {
        const char* name;
        TranscriberScript script;
        AnalysisState state;
        const char* message;
        // The default sentences differ by job kind, so each row holds one for transcription and
        // one for alignment; a given sentence is used for both.
        const char* transcriptionError;
        const char* alignmentError;
    };
    const auto failing = [] (const char* error)
    {
        return [error] (const TranscriberCall&)
        {
            TranscriptionResult result;
            result.error = error;
            return result;
        };
    };
    // Something thrown that is not a std::exception still fails, with a sentence that has no
    // detail. A result that is both successful and cancelled counts as cancelled.
    const std::vector<Case> cases {
        { "failure with its sentence", failing ("The model file is damaged."), AnalysisState::Failed, "Failed",
          "The model file is damaged.", "The model file is damaged." },
        { "failure without a sentence", failing (""), AnalysisState::Failed, "Failed",
          "The lyric transcription failed.", "The lyric alignment failed." },
        { "std::exception", [] (const TranscriberCall&) -> TranscriptionResult { throw std::runtime_error ("out of memory"); },
          AnalysisState::Failed, "Failed", "The lyric transcription stopped unexpectedly: out of memory.",
          "The lyric alignment stopped unexpectedly: out of memory." },
        { "anything thrown", [] (const TranscriberCall&) -> TranscriptionResult { throw 42; },
          AnalysisState::Failed, "Failed", "The lyric transcription stopped unexpectedly.",
          "The lyric alignment stopped unexpectedly." },
        { "cancelled on its own", [] (const TranscriberCall&) { return cancelledResult(); },
          AnalysisState::Cancelled, "Cancelled", "", "" },
        { "success and cancelled both set", [] (const TranscriberCall&)
          {
              auto result = succeeded (linesOf ({ "x" }));
              result.cancelled = true;
              return result;
          }, AnalysisState::Cancelled, "Cancelled", "", "" },
    };

    for (const auto& c : cases)
        for (const bool alignment : { false, true })
        {
            SCOPED_TRACE (std::string (c.name) + (alignment ? ", alignment" : ", transcription"));
            auto probe = std::make_shared<Probe>();
            // The first call runs the row's script and the second returns "after", so the second
            // start shows the worker survived.
            AnalysisManager manager (fakeTranscriber (probe, inSequence ({ c.script, returnsAtOnce (linesOf ({ "after" })) })));
            const auto song = makeSong();
            Deliveries got;
            // Transcription records carry a secondary token of 0; alignments here use 5.
            const uint64_t secondary = alignment ? 5 : 0;

            const auto startJob = [&] (uint64_t token)
            {
                if (alignment)
                    manager.startAlignment (song, token, secondary, linesOf ({ "a" }), "m", got.alignment());
                else
                    manager.startTranscription (song, token, "m", got.transcription());
            };

            startJob (1);
            const auto expected = progressOf (c.state, -1.0f, c.message,
                                              alignment ? c.alignmentError : c.transcriptionError, 1, secondary);
            EXPECT_TRUE (waitFor ([&] { return manager.getProgress() == expected; })) << testing::PrintToString (manager.getProgress());
            ASSERT_TRUE (waitUntilJobsLetGo (song));
            drainMessages();
            // Waiting for the job to let go of the song and draining messages first gives any
            // stray delivery the chance to arrive before the count is checked.
            EXPECT_EQ (got.count(), 0u) << "a job that did not succeed delivers nothing";

            startJob (2);
            ASSERT_TRUE (pumpMessagesUntil ([&] { return got.count() == 1; })) << "the worker runs the next job";
            EXPECT_EQ (got.lines[0].token, 2u);
            EXPECT_EQ (got.lines[0].texts, (Texts { "after" }));
        }
}

TEST (AnalysisManagerLyricOutcomes, WithoutATranscriberOrWithoutAudioLyricJobsFailWithASentence)
{
    const auto song = makeSong();
    {
        AnalysisManager manager (nullptr);
        Deliveries got;
        manager.startTranscription (song, 4, "m", got.transcription());
        // Without a transcriber both job kinds fail with the same sentence, and the alignment's
        // record carries its secondary token 9.
        const auto failed = progressOf (AnalysisState::Failed, -1.0f, "Failed", "Automatic lyrics are not available in this build.", 4);
        EXPECT_TRUE (waitFor ([&] { return manager.getProgress() == failed; })) << testing::PrintToString (manager.getProgress());

        manager.startAlignment (song, 4, 9, linesOf ({ "a" }), "m", got.alignment());
        const auto alignFailed = progressOf (AnalysisState::Failed, -1.0f, "Failed", "Automatic lyrics are not available in this build.", 4, 9);
        EXPECT_TRUE (waitFor ([&] { return manager.getProgress() == alignFailed; })) << testing::PrintToString (manager.getProgress());
        ASSERT_TRUE (waitUntilJobsLetGo (song));
        drainMessages();
        EXPECT_EQ (got.count(), 0u);
    }
    {
        auto probe = std::make_shared<Probe>();
        AnalysisManager manager (fakeTranscriber (probe, returnsAtOnce ({})));
        Deliveries got;
        // A null song fails with "No audio loaded." before the transcriber is reached, so the
        // probe counts no calls.
        manager.startTranscription (nullptr, 6, "m", got.transcription());
        const auto failed = progressOf (AnalysisState::Failed, -1.0f, "Failed", "No audio loaded.", 6);
        EXPECT_TRUE (waitFor ([&] { return manager.getProgress() == failed; })) << testing::PrintToString (manager.getProgress());
        manager.startAlignment (nullptr, 6, 2, {}, "m", got.alignment());
        const auto alignFailed = progressOf (AnalysisState::Failed, -1.0f, "Failed", "No audio loaded.", 6, 2);
        EXPECT_TRUE (waitFor ([&] { return manager.getProgress() == alignFailed; })) << testing::PrintToString (manager.getProgress());
        drainMessages();
        EXPECT_EQ (got.count(), 0u);
        EXPECT_EQ (probe->calls.load(), 0);
    }
}

TEST (AnalysisManagerLyricOutcomes, ProgressFiguresAreKeptWithinZeroToOne)
{
    auto probe = std::make_shared<Probe>();
    // step counts the reports the script has made and next counts the ones the test has checked.
    // The script waits after each report until the test catches up, so no report overwrites one
    // not yet read.
    auto step = std::make_shared<std::atomic<int>> (0);
    auto next = std::make_shared<std::atomic<int>> (0);
    AnalysisManager manager (fakeTranscriber (probe, [step, next] (const TranscriberCall& call)
    {
        // -0.5 is shown as 0, 1.5 as 1, and NaN as 0, as the loop below expects.
        for (const float fraction : { -0.5f, 1.5f, std::numeric_limits<float>::quiet_NaN() })
        {
            call.progress (fraction, "working");
            ++*step;
            waitFor ([&] { return next->load() >= step->load(); });
        }
        return succeeded ({});
    }));
    Deliveries got;
    manager.startTranscription (makeSong(), 1, "m", got.transcription());
    // The job may already have reported before this loop looks, so the step
    // awaited comes from the loop, not from the counter.
    int expected = 0;
    for (const float shown : { 0.0f, 1.0f, 0.0f })
    {
        ++expected;
        ASSERT_TRUE (waitFor ([&] { return step->load() == expected; }));
        EXPECT_EQ (manager.getProgress(), progressOf (AnalysisState::Processing, shown, "working", "", 1));
        ++*next;
    }
}

TEST (AnalysisManagerReplacement, ANewJobCancelsTheRunningOneWhichEndsBeforeTheNewOneIsQueued)
{
    auto probe = std::make_shared<Probe>();
    auto neverOpens = std::make_shared<Gate>();
    auto release = std::make_shared<Gate>();
    AnalysisManager manager (fakeTranscriber (probe, inSequence ({
        runsUntilCancelled (neverOpens, linesOf ({ "old alignment" })),
        [release] (const TranscriberCall&)
        {
            waitFor ([&] { return release->isOpen(); });
            return succeeded (linesOf ({ "new transcription" }));
        } })));
    const auto song = makeSong();
    Deliveries got;

    // The old alignment waits on a gate that never opens, so only a cancel ends it.
    manager.startAlignment (song, 1, 1, linesOf ({ "old" }), "m", got.alignment());
    ASSERT_TRUE (waitFor ([&] { return probe->inCall.load() == 1; }));

    // This start cancels the old job and returns only after it has ended, which the probe's
    // returned count confirms at once.
    manager.startTranscription (song, 2, "m", got.transcription());
    EXPECT_EQ (probe->returned.load(), 1) << "the start waited for the old job to end";
    // The new record is Queued with token 2 and secondary 0; the old alignment's tokens are gone.
    EXPECT_EQ (manager.getProgress(), progressOf (AnalysisState::Queued, 0.0f, "Queued", "", 2));

    release->open();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return got.count() == 1; }));
    drainMessages();
    ASSERT_EQ (got.lines.size(), 1u);
    EXPECT_EQ (got.lines[0].token, 2u);
    EXPECT_EQ (got.lines[0].delivery, (int) Delivery::Final);
    EXPECT_EQ (got.lines[0].texts, (Texts { "new transcription" }));
    EXPECT_EQ (probe->mostAtOnce.load(), 1) << "jobs never overlap";
    EXPECT_EQ (manager.getProgress(), progressOf (AnalysisState::Ready, 1.0f, "Ready", "", 2));
}

TEST (AnalysisManagerReplacement, AResultAlreadyPostedForAnOldSongGenerationIsDropped)
{
    for (const bool oldJobIsAlignment : { false, true })
    {
        SCOPED_TRACE (oldJobIsAlignment ? "old alignment" : "old transcription");
        auto probe = std::make_shared<Probe>();
        AnalysisManager manager (fakeTranscriber (probe, inSequence ({ returnsAtOnce (linesOf ({ "old song" })),
                                                                       returnsAtOnce (linesOf ({ "new song" })) })));
        const auto oldSong = makeSong();
        Deliveries got;

        if (oldJobIsAlignment)
            manager.startAlignment (oldSong, 1, 1, linesOf ({ "old song" }), "m", got.alignment());
        else
            manager.startTranscription (oldSong, 1, "m", got.transcription());
        ASSERT_TRUE (waitUntilJobsLetGo (oldSong));  // its result is queued for the message thread now

        // The old job has already returned, so there is nothing left to cancel; the start for the
        // new song must still stop the old result, already queued, from reaching the callback.
        manager.startTranscription (makeSong(), 2, "m", got.transcription());
        ASSERT_TRUE (pumpMessagesUntil ([&] { return got.count() >= 1; }));
        drainMessages();
        ASSERT_EQ (got.lines.size(), 1u);
        EXPECT_EQ (got.lines[0].token, 2u);
        EXPECT_EQ (got.lines[0].texts, (Texts { "new song" }));
    }
}

TEST (AnalysisManagerCancel, EveryCancelStopsARunningLyricJobPromptly)
{
    struct Case
    {
        const char* name;
        std::function<void (AnalysisManager&)> cancel;
    };
    // All four cancel calls, including the worker cancel with either scope and cancelAll, must end
    // a running lyric job.
    const std::vector<Case> cases {
        { "cancelLyricsJob", [] (AnalysisManager& m) { m.cancelLyricsJob(); } },
        { "cancelWorkerJob (LyricsOnly)", [] (AnalysisManager& m) { m.cancelWorkerJob (AnalysisManager::CancelScope::LyricsOnly); } },
        { "cancelWorkerJob (AnyJob)", [] (AnalysisManager& m) { m.cancelWorkerJob (AnalysisManager::CancelScope::AnyJob); } },
        { "cancelAll", [] (AnalysisManager& m) { m.cancelAll(); } },
    };
    for (const auto& c : cases)
        for (const bool alignment : { false, true })
        {
            SCOPED_TRACE (std::string (c.name) + (alignment ? ", alignment" : ", transcription"));
            auto probe = std::make_shared<Probe>();
            AnalysisManager manager (fakeTranscriber (probe, runsUntilCancelled (std::make_shared<Gate>())));
            const auto song = makeSong();
            Deliveries got;
            if (alignment)
                manager.startAlignment (song, 8, 3, linesOf ({ "a" }), "m", got.alignment());
            else
                manager.startTranscription (song, 8, "m", got.transcription());
            ASSERT_TRUE (waitFor ([&] { return probe->inCall.load() == 1; }));

            c.cancel (manager);
            // The cancel waited for the job, so its end is already published.
            EXPECT_EQ (probe->returned.load(), 1);
            // The Cancelled record keeps the job's tokens: 8, and 3 for an alignment or 0 for a
            // transcription.
            EXPECT_EQ (manager.getProgress(), progressOf (AnalysisState::Cancelled, -1.0f, "Cancelled", "", 8, alignment ? 3 : 0));
            drainMessages();
            EXPECT_EQ (got.count(), 0u);
        }
}

TEST (AnalysisManagerCancel, ACancelDropsAResultAlreadyPostedAndASuccessThatCameTooLate)
{
    {
        SCOPED_TRACE ("already posted");
        AnalysisManager manager (fakeTranscriber (std::make_shared<Probe>(), returnsAtOnce (linesOf ({ "x" }))));
        const auto song = makeSong();
        Deliveries got;
        manager.startTranscription (song, 1, "m", got.transcription());
        // The job has returned and posted its result, and the record already reads Ready for token
        // 1.
        ASSERT_TRUE (waitUntilJobsLetGo (song));
        manager.cancelLyricsJob();
        drainMessages();
        EXPECT_EQ (got.count(), 0u);
        EXPECT_EQ (manager.getProgress(), progressOf (AnalysisState::Ready, 1.0f, "Ready", "", 1))
            << "a cancel by itself publishes nothing";
    }
    {
        SCOPED_TRACE ("success returned after the cancel");
        auto probe = std::make_shared<Probe>();
        auto gate = std::make_shared<Gate>();
        auto sawCancel = std::make_shared<std::atomic<bool>> (false);
        // This script ignores its cancel until the gate opens, and it sets sawCancel once it sees
        // the flag.
        AnalysisManager manager (fakeTranscriber (probe, ignoresCancelUntil (gate, linesOf ({ "late" }), sawCancel)));
        const auto song = makeSong();
        Deliveries got;
        manager.startAlignment (song, 1, 2, linesOf ({ "a" }), "m", got.alignment());
        ASSERT_TRUE (waitFor ([&] { return probe->inCall.load() == 1; }));

        // cancelLyricsJob waits for the job, so the gate is opened from another thread once the
        // script has seen the cancel; otherwise the cancel would wait on a script that waits on
        // it.
        std::thread opener ([&] { if (waitFor ([&] { return sawCancel->load(); })) gate->open(); });
        manager.cancelLyricsJob();
        opener.join();
        EXPECT_EQ (probe->returned.load(), 1);
        // The success came after the cancel, so the record is Cancelled with tokens 1 and 2, and
        // nothing is delivered.
        EXPECT_EQ (manager.getProgress(), progressOf (AnalysisState::Cancelled, -1.0f, "Cancelled", "", 1, 2))
            << "a result that will not be delivered is not shown as ready";
        drainMessages();
        EXPECT_EQ (got.count(), 0u);
    }
}

TEST (AnalysisManagerStuckJob, ANewJobWaitsBehindAJobThatIgnoresItsCancelAndRunsRightAfterIt)
{
    auto probe = std::make_shared<Probe>();
    auto oldGate = std::make_shared<Gate>();
    auto newGate = std::make_shared<Gate>();
    // The old script ignores cancelling; once its gate opens it still reports progress, posts a
    // partial list and returns success.
    AnalysisManager manager (fakeTranscriber (probe, inSequence ({
        [oldGate] (const TranscriberCall& call)
        {
            waitFor ([&] { return oldGate->isOpen(); });
            call.progress (0.9f, "old job still talking");
            call.partialLines (linesOf ({ "old partial" }));
            return succeeded (linesOf ({ "old" }));
        },
        [newGate] (const TranscriberCall&)
        {
            waitFor ([&] { return newGate->isOpen(); });
            return succeeded (linesOf ({ "new" }));
        } })));
    const auto oldSong = makeSong();
    Deliveries got;

    manager.startTranscription (oldSong, 1, "m", got.transcription());
    ASSERT_TRUE (waitFor ([&] { return probe->inCall.load() == 1; }));

    const auto started = Clock::now();
    // The old job never ends on its own, so this start waits jobChangeWaitMs and then returns with
    // the new job queued behind it; the 5 ms slack allows for timer resolution.
    manager.startTranscription (makeSong(), 2, "m", got.transcription());
    EXPECT_GE (msSince (started), AnalysisManager::jobChangeWaitMs - 5.0) << "the start gave the old job its time";
    EXPECT_EQ (probe->calls.load(), 1) << "the new job does not run beside the old one";
    EXPECT_EQ (manager.getProgress(), progressOf (AnalysisState::Queued, 0.0f, "Queued", "", 2));

    oldGate->open();
    // Opening the old gate lets the old job finish, and the worker then starts the queued job.
    ASSERT_TRUE (waitFor ([&] { return probe->calls.load() == 2; })) << "the new job runs once the old one has ended";
    // The old job's 0.9 progress, its partial list and its success are all dropped, so the record
    // still shows the new job queued.
    EXPECT_EQ (manager.getProgress(), progressOf (AnalysisState::Queued, 0.0f, "Queued", "", 2))
        << "the old job's progress and end do not overwrite the new job's state";

    newGate->open();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return got.count() >= 1; }));
    // After the new result arrives, the test also waits for the old job to release its song, so
    // all of its posts are drained before the counts are checked.
    ASSERT_TRUE (waitUntilJobsLetGo (oldSong));
    drainMessages();
    ASSERT_EQ (got.lines.size(), 1u);
    EXPECT_EQ (got.lines[0].token, 2u);
    EXPECT_EQ (got.lines[0].texts, (Texts { "new" }));
    EXPECT_EQ (probe->mostAtOnce.load(), 1);
    EXPECT_EQ (manager.getProgress(), progressOf (AnalysisState::Ready, 1.0f, "Ready", "", 2));
}

TEST (AnalysisManagerStuckJob, CancellingDropsTheJobWaitingBehindAStuckOne)
{
    auto probe = std::make_shared<Probe>();
    auto gate = std::make_shared<Gate>();
    AnalysisManager manager (fakeTranscriber (probe, ignoresCancelUntil (gate, linesOf ({ "x" }))));
    const auto oldSong = makeSong();
    const auto newSong = makeSong();
    Deliveries got;

    manager.startTranscription (oldSong, 1, "m", got.transcription());
    ASSERT_TRUE (waitFor ([&] { return probe->inCall.load() == 1; }));
    // The alignment queued behind the stuck job shows "Queued alignment" with tokens 2 and 6.
    manager.startAlignment (newSong, 2, 6, linesOf ({ "a" }), "m", got.alignment());
    EXPECT_EQ (manager.getProgress(), progressOf (AnalysisState::Queued, 0.0f, "Queued alignment", "", 2, 6));

    // The cancel drops the queued alignment, which never ran, and publishes Cancelled for its
    // tokens.
    manager.cancelLyricsJob();
    EXPECT_EQ (manager.getProgress(), progressOf (AnalysisState::Cancelled, -1.0f, "Cancelled", "", 2, 6))
        << "a job dropped before it ran still ends, or it would look queued for ever";
    // A use count of 1 means only the test still holds the new song.
    EXPECT_EQ (newSong.use_count(), 1) << "the dropped job let go of its inputs";

    gate->open();
    ASSERT_TRUE (waitUntilJobsLetGo (oldSong));
    drainMessages();
    EXPECT_EQ (got.count(), 0u);
    EXPECT_EQ (probe->calls.load(), 1) << "the dropped job never ran";
    // When the stuck job finally ends, its success neither delivers nor replaces the Cancelled
    // record.
    EXPECT_EQ (manager.getProgress(), progressOf (AnalysisState::Cancelled, -1.0f, "Cancelled", "", 2, 6));
}

} // namespace
} // namespace cvt::tunewright
