// The loop trainer run against the engine: the schedule as heard, pass by
// pass, with the controller ticked between audio blocks as the window's timer
// would; what it shows as it goes; and the user taking over (loop cleared,
// speed moved by hand), which switches it off with a reason.
#include "app/LoopTrainerController.h"
#include "audio/AudioFileLoader.h"
#include "audio/PracticeEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace cvt::tunewright
{
namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 512;
constexpr int blocksPerTick = 3; // about 30 ticks a second

AudioFileDataPtr toneSong (double seconds)
{
    const auto frames = (int64_t) (seconds * rate);
    std::vector<float> left ((size_t) frames), right ((size_t) frames);
    for (int64_t i = 0; i < frames; ++i)
        left[(size_t) i] = right[(size_t) i] = 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (double) i / rate);
    return AudioFileLoader::createFromMemory (left.data(), right.data(), frames, rate, "tone");
}

struct LoopedEngine
{
    static constexpr int64_t loopA = (int64_t) rate;
    static constexpr int64_t loopB = (int64_t) (2 * rate);

    LoopedEngine()
    {
        engine.prepare (rate, blockSize, 2);
        engine.setSong (toneSong (4.0), PracticeEngine::StemPolicy::clearStems);
        EXPECT_TRUE (engine.setLoopA (loopA));
        EXPECT_TRUE (engine.setLoopB (loopB));
        EXPECT_TRUE (engine.setLoopEnabled (true));
        engine.seekToSample (loopA);
        render();
    }

    void render()
    {
        float* channels[2] = { left.data(), right.data() };
        engine.processBlock (channels, 2, blockSize, false);
        frames += blockSize;
    }

    PracticeEngine engine;
    std::vector<float> left = std::vector<float> (blockSize), right = std::vector<float> (blockSize);
    int64_t frames = 0; // output frames rendered
};

TEST (LoopTrainerController, EachPassIsHeardAtTheScheduledSpeedAndTheWindowFollows)
{
    LoopedEngine looped;
    auto& engine = looped.engine;
    LoopTrainerController controller;
    controller.setPlan ({ 0.6, 0.1, 2, 1.0 });
    ASSERT_EQ (controller.setEnabled (true), "");
    controller.tick (engine);
    EXPECT_EQ (controller.getReadout(), "Trainer: waiting for the loop to play");
    EXPECT_FALSE (controller.isRunning());

    engine.play();
    looped.render();
    controller.tick (engine);
    EXPECT_EQ (controller.getReadout(), juce::String::fromUTF8 ("Trainer: pass 1 · 60 % → 100 %"));

    // The output frame at which the listener hears each wrap from B to A; the
    // frames between two of them are what that pass took.
    std::vector<double> heardWraps;
    juce::StringArray readouts;
    auto previous = engine.getSnapshot();
    const int64_t startFrame = looped.frames;
    for (int k = 1; looped.frames - startFrame < (int64_t) (17.5 * rate); ++k)
    {
        looped.render();
        if (k % blocksPerTick == 0)
        {
            controller.tick (engine);
            readouts.addIfNotAlreadyThere (controller.getReadout());
        }
        const auto now = engine.getSnapshot();
        if (now.playheadSample < previous.playheadSample)
            heardWraps.push_back ((double) looped.frames - (double) (now.playheadSample - LoopedEngine::loopA) / now.speed);
        previous = now;
    }

    ASSERT_GE (heardWraps.size(), 10u);
    for (size_t pass = 1; pass < heardWraps.size(); ++pass)
    {
        SCOPED_TRACE ("pass " + std::to_string (pass + 1));
        const double outputFrames = heardWraps[pass] - heardWraps[pass - 1];
        const double measured = (double) (LoopedEngine::loopB - LoopedEngine::loopA) / outputFrames;
        const double scheduled = std::min (0.6 + 0.1 * (double) (pass / 2), 1.0);
        EXPECT_NEAR (measured, scheduled, scheduled * 0.01);
    }

    // Every step of the schedule was shown, in order, and the run ends on the target.
    const auto pass = [] (int n, int percent) { return juce::String::fromUTF8 ("Trainer: pass ") + juce::String (n) + juce::String::fromUTF8 (" · ") + juce::String (percent) + juce::String::fromUTF8 (" % → 100 %"); };
    const juce::StringArray expected { pass (1, 60), pass (2, 60), pass (3, 70), pass (4, 70), pass (5, 80),
                                       pass (6, 80), pass (7, 90), pass (8, 90), "Trainer: reached 100 %" };
    EXPECT_EQ (readouts.joinIntoString ("\n"), expected.joinIntoString ("\n"));
    EXPECT_TRUE (controller.isEnabled());
    EXPECT_DOUBLE_EQ (engine.getSpeed(), 1.0);
}

TEST (LoopTrainerController, TheUserTakingOverSwitchesItOffWithAReason)
{
    struct Case
    {
        const char* name;
        std::function<void (PracticeEngine&)> takeOver;
        const char* readout;
        double speedAfter;
    };
    const Case cases[] = {
        { "loop cleared", [] (PracticeEngine& e) { e.clearLoop(); }, "Trainer stopped: the loop was cleared.", 0.6 },
        { "loop switched off", [] (PracticeEngine& e) { e.setLoopEnabled (false); }, "Trainer stopped: the loop was cleared.", 0.6 },
        { "speed moved by hand", [] (PracticeEngine& e) { e.setSpeed (0.85); }, "Trainer stopped: the speed was changed by hand.", 0.85 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LoopedEngine looped;
        LoopTrainerController controller;
        controller.setPlan ({ 0.6, 0.1, 2, 1.0 });
        ASSERT_EQ (controller.setEnabled (true), "");
        looped.engine.play();
        looped.render();
        controller.tick (looped.engine);
        ASSERT_TRUE (controller.isRunning());

        c.takeOver (looped.engine);
        looped.render();
        controller.tick (looped.engine);
        EXPECT_FALSE (controller.isEnabled());
        EXPECT_FALSE (controller.isRunning());
        EXPECT_EQ (controller.getReadout(), c.readout);
        EXPECT_DOUBLE_EQ (looped.engine.getSpeed(), c.speedAfter) << "the trainer leaves the speed where it is";

        // Switched off, ticks leave the engine alone.
        looped.engine.setSpeed (0.9);
        controller.tick (looped.engine);
        EXPECT_DOUBLE_EQ (looped.engine.getSpeed(), 0.9);
    }
}

TEST (LoopTrainerController, APlanThatCannotRunIsRefusedAndANewLoopStartsTheScheduleAgain)
{
    LoopTrainerController controller;
    controller.setPlan ({ 0.9, 0.1, 2, 0.5 });
    EXPECT_EQ (controller.setEnabled (true), "The loop trainer's target speed must be between its start speed and 150 %.");
    EXPECT_FALSE (controller.isEnabled());

    LoopedEngine looped;
    controller.setPlan ({ 0.5, 0.25, 1, 1.0 });
    ASSERT_EQ (controller.setEnabled (true), "");
    looped.engine.play();
    looped.render();
    controller.tick (looped.engine);
    EXPECT_DOUBLE_EQ (looped.engine.getSpeed(), 0.5);

    // Moving B is another loop: the schedule starts again at its start speed.
    for (int k = 0; k < 400 && looped.engine.getSnapshot().loopPasses < 2; ++k)
    {
        looped.render();
        controller.tick (looped.engine);
    }
    EXPECT_DOUBLE_EQ (looped.engine.getSpeed(), 1.0);
    ASSERT_TRUE (looped.engine.setLoopB ((int64_t) (1.5 * rate)));
    controller.tick (looped.engine);
    EXPECT_DOUBLE_EQ (looped.engine.getSpeed(), 0.5);
    EXPECT_EQ (controller.getReadout(), juce::String::fromUTF8 ("Trainer: pass 1 · 50 % → 100 %"));
}

} // namespace
} // namespace cvt::tunewright
