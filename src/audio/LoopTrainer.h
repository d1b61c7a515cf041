// The loop trainer's schedule: with a loop set, the speed starts low and rises
// by a step after every so many passes until it reaches the target. A plain
// record and a small class for the message thread: the controller (the
// processor) starts it with the engine's loop-pass counter
// (TransportSnapshot::loopPasses), and after each snapshot asks which speed
// applies and sets it on the engine. The engine counts a pass when its read
// position wraps from B back to A, so a new speed set then covers the whole of
// the next pass as heard.
#pragma once

#include <cstdint>

namespace cvt::tunewright
{

struct LoopTrainerPlan
{
    double startSpeed = 0.6;
    double step = 0.05; // added after every `passesPerStep` passes
    int passesPerStep = 2;
    double targetSpeed = 1.0; // the speed stays here once reached
};

class LoopTrainer
{
public:
    static constexpr double minSpeed = 0.25; // the engine's range
    static constexpr double maxSpeed = 1.5;
    static constexpr double maxStep = 0.5;

    // Why a plan cannot run, as a sentence for the user; nullptr when it can.
    static const char* problemWith (const LoopTrainerPlan& plan) noexcept;

    // A plan with a problem is brought into range (start and target clamped,
    // the target no lower than the start, the step and passes at least their
    // smallest useful values).
    explicit LoopTrainer (const LoopTrainerPlan& plan) noexcept;

    // Counting starts at the engine's counter as it stands now.
    void start (uint64_t loopPassesNow) noexcept { origin = loopPassesNow; }

    // Passes finished since start(), from the engine's counter.
    int64_t passesDone (uint64_t loopPassesNow) const noexcept;

    // The speed for the pass that plays once `loopPassesNow` passes are counted.
    double speedFor (uint64_t loopPassesNow) const noexcept;
    bool reachedTarget (uint64_t loopPassesNow) const noexcept;

    const LoopTrainerPlan& plan() const noexcept { return schedule; }

private:
    LoopTrainerPlan schedule;
    uint64_t origin = 0;
};

} // namespace cvt::tunewright
