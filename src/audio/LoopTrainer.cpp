#include "audio/LoopTrainer.h"

#include "audio/PracticeEngine.h"

#include <algorithm>
#include <cmath>

namespace cvt::tunewright
{
static_assert (LoopTrainer::minSpeed == PracticeEngine::minSpeed && LoopTrainer::maxSpeed == PracticeEngine::maxSpeed);

namespace
{
bool within (double value, double low, double high)
{
    return std::isfinite (value) && value >= low && value <= high;
}
} // namespace

const char* LoopTrainer::problemWith (const LoopTrainerPlan& plan) noexcept
{
    if (! within (plan.startSpeed, minSpeed, maxSpeed))
        return "The loop trainer's start speed must be between 25 % and 150 %.";
    if (! within (plan.targetSpeed, plan.startSpeed, maxSpeed))
        return "The loop trainer's target speed must be between its start speed and 150 %.";
    if (! within (plan.step, 0.0, maxStep) || plan.step == 0.0)
        return "The loop trainer's step must be above 0 % and at most 50 %.";
    if (plan.passesPerStep < 1)
        return "The loop trainer needs at least one pass per step.";
    return nullptr;
}

LoopTrainer::LoopTrainer (const LoopTrainerPlan& plan) noexcept : schedule (plan)
{
    const auto finiteOr = [] (double value, double fallback) { return std::isfinite (value) ? value : fallback; };
    schedule.startSpeed = std::clamp (finiteOr (plan.startSpeed, 1.0), minSpeed, maxSpeed);
    schedule.targetSpeed = std::clamp (finiteOr (plan.targetSpeed, schedule.startSpeed), schedule.startSpeed, maxSpeed);
    schedule.step = std::clamp (finiteOr (plan.step, 0.01), 0.01, maxStep);
    schedule.passesPerStep = std::max (plan.passesPerStep, 1);
}

int64_t LoopTrainer::passesDone (uint64_t loopPassesNow) const noexcept
{
    return loopPassesNow > origin ? (int64_t) (loopPassesNow - origin) : 0;
}

double LoopTrainer::speedFor (uint64_t loopPassesNow) const noexcept
{
    const int64_t steps = passesDone (loopPassesNow) / schedule.passesPerStep;
    // A whole number of steps from the start, so that rounding never adds up; the
    // last step lands on the target exactly.
    const double speed = schedule.startSpeed + (double) steps * schedule.step;
    return speed >= schedule.targetSpeed - 1.0e-9 ? schedule.targetSpeed : speed;
}

bool LoopTrainer::reachedTarget (uint64_t loopPassesNow) const noexcept
{
    return speedFor (loopPassesNow) == schedule.targetSpeed;
}

} // namespace cvt::tunewright
