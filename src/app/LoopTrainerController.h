// Runs the loop trainer against the practice engine on the message thread. The
// processor owns one and ticks it (about 30 times a second while it is on):
// while a loop is set and playing, each tick reads the engine's count of loop
// passes and sets the speed the plan gives for the pass now playing, and keeps
// the line the window shows ("Trainer: pass 3 · 70 % → 100 %").
//
// Switched on, the trainer waits for a loop and for playback; its schedule
// starts at the first tick that finds both, and starts again when the loop's
// bounds change (another loop is another exercise). It switches itself off,
// and says why, when the loop is cleared or switched off and when the speed is
// moved by hand: either means the user has taken over.
#pragma once

#include "audio/LoopTrainer.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace cvt::tunewright
{

class PracticeEngine;

class LoopTrainerController
{
public:
    // A plan with a problem is kept as the user wrote it (the window shows it
    // back) and run brought into range; problemWith() names what is wrong.
    void setPlan (const LoopTrainerPlan& plan);
    const LoopTrainerPlan& getPlan() const noexcept { return plan; }

    // On: waits for a loop and playback; the sentence of a plan that cannot
    // run is returned (and the trainer stays off). Off: the speed stays where
    // the trainer left it.
    juce::String setEnabled (bool on);
    bool isEnabled() const noexcept { return enabled; }
    bool isRunning() const noexcept { return trainer.has_value(); }

    // Reads the engine's snapshot and sets its speed as the plan says.
    void tick (PracticeEngine& engine);

    // What the window shows: the run's progress, what it waits for, or why it
    // stopped; empty while off with nothing to say.
    juce::String getReadout() const { return readout; }

private:
    void stop (const juce::String& why);

    LoopTrainerPlan plan;
    bool enabled = false;
    std::optional<LoopTrainer> trainer;
    int64_t loopStart = 0;
    int64_t loopEnd = 0;
    double speedSet = 0.0;
    juce::String readout;
};

} // namespace cvt::tunewright
