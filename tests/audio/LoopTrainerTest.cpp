// The loop trainer: its schedule of speeds by passes, the sentences for plans
// that cannot run, the engine's count of loop passes, and the whole thing
// driven through the engine, where each pass is measured at the speed the
// schedule gives it.
#include "audio/LoopTrainer.h"
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
using test::renderBlocks;
constexpr double rate = 44100.0;
constexpr int blockSize = 512;

TEST (LoopTrainer, SpeedRisesByTheStepAfterEveryNPassesUpToTheTarget)
{
    struct Case
    {
        const char* name;
        LoopTrainerPlan plan;
        uint64_t origin;
        std::vector<double> speeds; // for 0, 1, 2 ... passes done
    };
    const Case cases[] = {
        { "60 % by 10 every 2 to 100 %", { 0.6, 0.1, 2, 1.0 }, 0, { 0.6, 0.6, 0.7, 0.7, 0.8, 0.8, 0.9, 0.9, 1.0, 1.0, 1.0 } },
        { "a step past the target stops on it", { 0.6, 0.15, 1, 1.0 }, 0, { 0.6, 0.75, 0.9, 1.0, 1.0 } },
        { "counted from where the engine's counter stood", { 0.5, 0.05, 3, 0.6 }, 41, { 0.5, 0.5, 0.5, 0.55, 0.55, 0.55, 0.6, 0.6 } },
        { "start at the target", { 0.8, 0.1, 2, 0.8 }, 3, { 0.8, 0.8, 0.8 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_EQ (LoopTrainer::problemWith (c.plan), nullptr);
        LoopTrainer trainer (c.plan);
        trainer.start (c.origin);
        EXPECT_EQ (trainer.speedFor (0), c.plan.startSpeed) << "a counter behind the start counts as no pass";
        for (size_t done = 0; done < c.speeds.size(); ++done)
        {
            EXPECT_NEAR (trainer.speedFor (c.origin + done), c.speeds[done], 1.0e-12) << done;
            EXPECT_EQ (trainer.reachedTarget (c.origin + done), c.speeds[done] == c.plan.targetSpeed) << done;
        }
        EXPECT_EQ (trainer.speedFor (c.origin + 1000), c.plan.targetSpeed);
    }
}

TEST (LoopTrainer, PlansThatCannotRunGetASentenceAndAreBroughtIntoRange)
{
    struct Case
    {
        LoopTrainerPlan plan;
        const char* sentence;
        LoopTrainerPlan runs;
    };
    const Case cases[] = {
        { { 0.1, 0.05, 2, 1.0 }, "The loop trainer's start speed must be between 25 % and 150 %.", { 0.25, 0.05, 2, 1.0 } },
        { { 0.8, 0.05, 2, 0.7 }, "The loop trainer's target speed must be between its start speed and 150 %.", { 0.8, 0.05, 2, 0.8 } },
        { { 0.8, 0.05, 2, 2.0 }, "The loop trainer's target speed must be between its start speed and 150 %.", { 0.8, 0.05, 2, 1.5 } },
        { { 0.6, 0.0, 2, 1.0 }, "The loop trainer's step must be above 0 % and at most 50 %.", { 0.6, 0.01, 2, 1.0 } },
        { { 0.6, -0.1, 2, 1.0 }, "The loop trainer's step must be above 0 % and at most 50 %.", { 0.6, 0.01, 2, 1.0 } },
        { { 0.6, 0.1, 0, 1.0 }, "The loop trainer needs at least one pass per step.", { 0.6, 0.1, 1, 1.0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sentence);
        const char* problem = LoopTrainer::problemWith (c.plan);
        ASSERT_NE (problem, nullptr);
        EXPECT_STREQ (problem, c.sentence);
        const LoopTrainer trainer (c.plan);
        EXPECT_EQ (trainer.plan().startSpeed, c.runs.startSpeed);
        EXPECT_EQ (trainer.plan().step, c.runs.step);
        EXPECT_EQ (trainer.plan().passesPerStep, c.runs.passesPerStep);
        EXPECT_EQ (trainer.plan().targetSpeed, c.runs.targetSpeed);
    }
}

TEST (LoopTrainer, EachPassThroughTheEnginePlaysAtItsScheduledSpeed)
{
    // A one-second loop of a tone, from 60 % by 10 % every 2 passes to 100 %.
    const auto song = test::makeSong ((int64_t) (4 * rate), rate, test::sine (440.0, rate, 0.3f));
    const int64_t loopA = (int64_t) rate, loopB = (int64_t) (2 * rate);
    auto engine = std::make_unique<PracticeEngine>();
    engine->prepare (rate, blockSize, 2);
    engine->setSong (song, PracticeEngine::StemPolicy::clearStems);
    ASSERT_TRUE (engine->setLoopA (loopA));
    ASSERT_TRUE (engine->setLoopB (loopB));
    ASSERT_TRUE (engine->setLoopEnabled (true));
    engine->seekToSample (loopA);
    renderBlocks (*engine, 1);

    const LoopTrainerPlan plan { 0.6, 0.1, 2, 1.0 };
    LoopTrainer trainer (plan);
    trainer.start (engine->getSnapshot().loopPasses);
    engine->setSpeed (trainer.speedFor (engine->getSnapshot().loopPasses));
    engine->play();

    // The controller's part, between blocks: the counter in, the speed out. The
    // output frame of every wrap the listener hears comes from the playhead.
    std::vector<double> heardWraps;
    TransportSnapshot previous = engine->getSnapshot();
    for (int k = 0; k < (int) (17.5 * rate / blockSize); ++k)
    {
        const auto out = renderBlocks (*engine, 1);
        const auto& now = out.snapshots.back();
        engine->setSpeed (trainer.speedFor (now.loopPasses));
        if (now.playheadSample < previous.playheadSample)
            heardWraps.push_back ((double) (k * blockSize) - (double) (now.playheadSample - loopA) / now.speed);
        previous = now;
    }
    ASSERT_GE (heardWraps.size(), 10u);
    // The engine counts a pass as it reads the wrap, the listener hears it a
    // latency later: the count is never behind, and at most one ahead.
    const auto counted = trainer.passesDone (engine->getSnapshot().loopPasses);
    EXPECT_GE (counted, (int64_t) heardWraps.size());
    EXPECT_LE (counted, (int64_t) heardWraps.size() + 1);

    // Pass i lies between heard wraps i - 1 and i (pass 0 began with play).
    for (size_t pass = 1; pass < heardWraps.size(); ++pass)
    {
        SCOPED_TRACE (pass);
        const double duration = heardWraps[pass] - heardWraps[pass - 1];
        const double speed = (double) (loopB - loopA) / duration;
        const double scheduled = std::min (0.6 + 0.1 * (double) (pass / 2), 1.0);
        EXPECT_NEAR (speed, scheduled, scheduled * 0.01);
    }
}

} // namespace
} // namespace cvt::tunewright
