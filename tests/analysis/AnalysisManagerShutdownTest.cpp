// Analysis manager: destruction. Results still queued are never delivered;
// cooperating jobs are stopped and waited for; jobs that ignore their cancel
// flag are waited for up to the workers' limits and then left to finish on
// their own, without their results and without freeing what they still use.
#include "AnalysisManagerTestSupport.h"

namespace cvt::tunewright
{
namespace
{
using namespace test;

TEST (AnalysisManagerShutdown, ResultsStillQueuedWhenTheManagerGoesAreNeverDelivered)
{
    auto manager = std::make_unique<AnalysisManager> (
        fakeTranscriber (std::make_shared<Probe>(), returnsAtOnce (linesOf ({ "x" }))),
        fakeRecogniser (std::make_shared<Probe>(), [] (const std::atomic<bool>&, const ChordProgressCallback&) { return chordsOf ({ "C" }); }));
    const auto song = makeSong();
    Deliveries got;
    manager->startTranscription (song, 1, "m", got.transcription());
    manager->startChordAnalysis (song, 1, got.chord());
    ASSERT_TRUE (waitUntilJobsLetGo (song));

    manager.reset();
    drainMessages();
    EXPECT_EQ (got.count(), 0u);
}

TEST (AnalysisManagerShutdown, CooperatingJobsAreCancelledAndEndBeforeTheDestructorReturns)
{
    auto lyricProbe = std::make_shared<Probe>();
    auto chordProbe = std::make_shared<Probe>();
    auto manager = std::make_unique<AnalysisManager> (
        fakeTranscriber (lyricProbe, runsUntilCancelled (std::make_shared<Gate>())),
        fakeRecogniser (chordProbe, chordsUntilCancelled (std::make_shared<Gate>())));
    const auto song = makeSong();
    Deliveries got;
    manager->startAlignment (song, 1, 1, linesOf ({ "a" }), "m", got.alignment());
    manager->startChordAnalysis (song, 1, got.chord());
    ASSERT_TRUE (waitFor ([&] { return lyricProbe->inCall.load() == 1 && chordProbe->inCall.load() == 1; }));

    const auto started = Clock::now();
    manager.reset();
    EXPECT_LT (msSince (started), AnalysisManager::lyricWorkerStopMs);
    EXPECT_EQ (lyricProbe->returned.load(), 1);
    EXPECT_EQ (chordProbe->returned.load(), 1);
    EXPECT_TRUE (lyricProbe->destroyed.load()) << "the transcriber goes with the manager";
    EXPECT_TRUE (chordProbe->destroyed.load());
    EXPECT_EQ (song.use_count(), 1);
    drainMessages();
    EXPECT_EQ (got.count(), 0u);
}

TEST (AnalysisManagerShutdown, AJobThatStopsLateButWithinTheLimitIsWaitedFor)
{
    auto probe = std::make_shared<Probe>();
    auto manager = std::make_unique<AnalysisManager> (fakeTranscriber (probe, [] (const TranscriberCall& call)
    {
        waitFor ([&] { return call.cancel.load(); });
        std::this_thread::sleep_for (std::chrono::milliseconds (1000));  // finishing a chunk first
        return succeeded (linesOf ({ "late" }));
    }));
    const auto song = makeSong();
    Deliveries got;
    manager->startTranscription (song, 1, "m", got.transcription());
    ASSERT_TRUE (waitFor ([&] { return probe->inCall.load() == 1; }));

    const auto started = Clock::now();
    manager.reset();
    EXPECT_GE (msSince (started), 1000.0);
    EXPECT_EQ (probe->returned.load(), 1);
    EXPECT_TRUE (probe->destroyed.load());
    drainMessages();
    EXPECT_EQ (got.count(), 0u);
}

TEST (AnalysisManagerShutdown, JobsThatIgnoreCancellingAreLeftAtTheLimitsAndFinishSafelyOnTheirOwn)
{
    struct Case
    {
        const char* name;
        bool lyricStuck;
        bool chordStuck;
        int limitMs;
    };
    const std::vector<Case> cases {
        { "lyric job stuck", true, false, AnalysisManager::lyricWorkerStopMs },
        { "chord job stuck", false, true, AnalysisManager::chordWorkerStopMs },
        { "both stuck", true, true, AnalysisManager::lyricWorkerStopMs },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto lyricProbe = std::make_shared<Probe>();
        auto chordProbe = std::make_shared<Probe>();
        auto gate = std::make_shared<Gate>();
        auto manager = std::make_unique<AnalysisManager> (
            fakeTranscriber (lyricProbe, c.lyricStuck ? ignoresCancelUntil (gate, linesOf ({ "x" }))
                                                      : runsUntilCancelled (gate, linesOf ({ "x" }))),
            fakeRecogniser (chordProbe, c.chordStuck ? chordsIgnoringCancelUntil (gate) : chordsUntilCancelled (gate)));
        const auto song = makeSong();
        Deliveries got;
        manager->startTranscription (song, 1, "m", got.transcription());
        manager->startChordAnalysis (song, 1, got.chord());
        ASSERT_TRUE (waitFor ([&] { return lyricProbe->inCall.load() == 1 && chordProbe->inCall.load() == 1; }));

        const auto started = Clock::now();
        manager.reset();
        const auto tookMs = msSince (started);
        EXPECT_GE (tookMs, c.limitMs - 5.0) << "the stuck job was given its full time";
        EXPECT_LT (tookMs, c.limitMs + 3000.0) << "and no more than that";

        // What the stuck job still uses stays alive under it.
        EXPECT_EQ (lyricProbe->destroyed.load(), ! c.lyricStuck);
        EXPECT_EQ (chordProbe->destroyed.load(), ! c.chordStuck);
        EXPECT_EQ (lyricProbe->returned.load(), c.lyricStuck ? 0 : 1);
        EXPECT_EQ (chordProbe->returned.load(), c.chordStuck ? 0 : 1);

        gate->open();
        EXPECT_TRUE (waitFor ([&] { return lyricProbe->destroyed.load() && chordProbe->destroyed.load(); }))
            << "the abandoned job releases the transcriber and recogniser when it ends";
        EXPECT_TRUE (waitUntilJobsLetGo (song));
        drainMessages();
        EXPECT_EQ (got.count(), 0u) << "and delivers nothing";
    }
}

} // namespace
} // namespace cvt::tunewright
