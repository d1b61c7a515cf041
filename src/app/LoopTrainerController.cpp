#include "app/LoopTrainerController.h"

#include "audio/PracticeEngine.h"

#include <cmath>

namespace cvt::tunewright
{
namespace
{
// The engine keeps the speed it is given; a difference beyond rounding is a
// speed someone else set.
constexpr double speedTolerance = 1.0e-6;

juce::String percent (double speed)
{
    return juce::String (juce::roundToInt (speed * 100.0)) + " %";
}
} // namespace

void LoopTrainerController::setPlan (const LoopTrainerPlan& newPlan)
{
    plan = newPlan;
    if (trainer.has_value())
        trainer.reset(); // the next tick starts the new schedule from its start speed
    if (enabled)
        readout = "Trainer: waiting for the loop to play";
}

juce::String LoopTrainerController::setEnabled (bool on)
{
    trainer.reset();
    if (on)
    {
        if (const char* problem = LoopTrainer::problemWith (plan))
        {
            enabled = false;
            readout = problem;
            return readout;
        }
        enabled = true;
        readout = "Trainer: waiting for the loop to play";
        return {};
    }
    enabled = false;
    readout.clear();
    return {};
}

void LoopTrainerController::stop (const juce::String& why)
{
    enabled = false;
    trainer.reset();
    readout = why;
}

void LoopTrainerController::tick (PracticeEngine& engine)
{
    if (! enabled)
        return;

    const auto now = engine.getSnapshot();
    if (trainer.has_value())
    {
        if (! now.loopEnabled)
            return stop ("Trainer stopped: the loop was cleared.");
        if (std::abs (engine.getSpeed() - speedSet) > speedTolerance)
            return stop ("Trainer stopped: the speed was changed by hand.");
        if (now.loopStartSample != loopStart || now.loopEndSample != loopEnd)
            trainer.reset();
    }

    if (! trainer.has_value())
    {
        if (! now.loopEnabled || ! now.isPlaying)
        {
            readout = now.loopEnabled ? "Trainer: waiting for the loop to play" : "Trainer: waiting for a loop";
            return;
        }
        trainer.emplace (plan);
        trainer->start (now.loopPasses);
        loopStart = now.loopStartSample;
        loopEnd = now.loopEndSample;
        speedSet = -1.0;
    }

    const double speed = trainer->speedFor (now.loopPasses);
    if (speed != speedSet)
    {
        engine.setSpeed (speed);
        speedSet = engine.getSpeed();
    }

    const auto& running = trainer->plan();
    if (trainer->reachedTarget (now.loopPasses))
        readout = "Trainer: reached " + percent (running.targetSpeed);
    else
        readout = "Trainer: pass " + juce::String (trainer->passesDone (now.loopPasses) + 1) + juce::String::fromUTF8 (" · ")
                  + percent (speed) + juce::String::fromUTF8 (" → ") + percent (running.targetSpeed);
}

} // namespace cvt::tunewright
