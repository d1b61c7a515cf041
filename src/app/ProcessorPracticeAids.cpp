// The practice aids the processor keeps for the session: the named loops of
// the song, the loop trainer and its timer, and the count-in the engine plays.
#include "app/NamedLoops.h"
#include "app/PluginProcessor.h"

namespace cvt::tunewright
{
namespace
{
// The trainer timer runs at 30 ticks per second, one tick about every 33 ms.
constexpr int trainerTicksPerSecond = 30;
}

bool TunewrightAudioProcessor::addNamedLoop (juce::String& error)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto transport = engine.getSnapshot();
    // A named loop needs a song and a loop whose end lies after its start. Equal start and end
    // counts as no loop.
    if (engine.getSong() == nullptr || transport.loopEndSample <= transport.loopStartSample)
    {
        error = "Set A and B first: a loop is saved from the A-B loop.";
        return false;
    }
    if (namedLoops.size() >= PracticeAidsData::maxNamedLoops)
    {
        error = "A song keeps at most " + juce::String ((int) PracticeAidsData::maxNamedLoops) + " named loops.";
        return false;
    }
    // The new loop takes a name derived from the existing loops and the current A and B positions.
    namedLoops.push_back ({ nextLoopName (namedLoops), transport.loopStartSample, transport.loopEndSample });
    markMetadataDirty (DocumentChangeKind::UserEdit);
    return true;
}

bool TunewrightAudioProcessor::renameNamedLoop (int index, const juce::String& name)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto cleaned = cleanLoopName (name);
    if (! isValidLoopIndex (namedLoops, index) || cleaned.isEmpty())
        return false;
    auto& loop = namedLoops[(size_t) index];
    if (loop.name == cleaned)
        return true;
    loop.name = cleaned;
    markMetadataDirty (DocumentChangeKind::UserEdit);
    return true;
}

bool TunewrightAudioProcessor::recallNamedLoop (int index)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! isValidLoopIndex (namedLoops, index) || engine.getSong() == nullptr)
        return false;
    const auto loop = namedLoops[(size_t) index];
    // B first when the new loop lies past the current B, so that A never passes B.
    if (loop.startSample >= engine.getSnapshot().loopEndSample)
        engine.setLoopB (loop.endSample);
    engine.setLoopA (loop.startSample);
    engine.setLoopB (loop.endSample);
    // If the loop cannot be enabled, false is returned with A and B already moved, and nothing is
    // marked dirty.
    if (! engine.setLoopEnabled (true))
        return false;
    const auto playhead = engine.getSnapshot().playheadSample;
    // A playhead outside the half-open range from start to end jumps to the loop start. A playhead
    // inside stays where it is.
    if (playhead < loop.startSample || playhead >= loop.endSample)
        engine.seekToSample (loop.startSample);
    markMetadataDirty (DocumentChangeKind::UserEdit);
    return true;
}

bool TunewrightAudioProcessor::deleteNamedLoop (int index)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! isValidLoopIndex (namedLoops, index))
        return false;
    // Erasing shifts every later loop down by one index.
    namedLoops.erase (namedLoops.begin() + index);
    markMetadataDirty (DocumentChangeKind::UserEdit);
    return true;
}

void TunewrightAudioProcessor::forgetNamedLoops()
{
    namedLoops.clear();
    // The loops are cleared, and the trainer and its timer are stopped, without marking anything
    // dirty; this runs while the workspace is reset.
    loopTrainer.setEnabled (false);
    loopTrainerTicks.stopTimer();
}

//==============================================================================
void TunewrightAudioProcessor::setLoopTrainerPlan (const LoopTrainerPlan& plan)
{
    JUCE_ASSERT_MESSAGE_THREAD
    loopTrainer.setPlan (plan);
    markMetadataDirty (DocumentChangeKind::UserEdit);
}

juce::String TunewrightAudioProcessor::setLoopTrainerEnabled (bool on)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const bool wasOn = loopTrainer.isEnabled();
    auto problem = loopTrainer.setEnabled (on);
    if (loopTrainer.isEnabled())
        loopTrainerTicks.startTimerHz (trainerTicksPerSecond);
    else
        loopTrainerTicks.stopTimer();
    // Only an actual change of the on or off state marks the session dirty.
    if (wasOn != loopTrainer.isEnabled())
        markMetadataDirty (DocumentChangeKind::UserEdit);
    return problem;
}

void TunewrightAudioProcessor::tickLoopTrainer()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const bool wasOn = loopTrainer.isEnabled();
    // The trainer can switch itself off during a tick. When it does, the timer stops and, if it
    // had been on, a user edit is recorded.
    loopTrainer.tick (engine);
    if (! loopTrainer.isEnabled())
    {
        loopTrainerTicks.stopTimer();
        if (wasOn)
            markMetadataDirty (DocumentChangeKind::UserEdit); // it switched itself off
    }
}

void TunewrightAudioProcessor::setCountIn (const CountInSettings& settings)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto held = inRange (settings);
    if (held == countIn)
        return;
    countIn = held;
    engine.setCountIn (countIn);
    markMetadataDirty (DocumentChangeKind::UserEdit);
}

// From a session: what it names replaces what there was, and is no edit.
void TunewrightAudioProcessor::applyPracticeAids (const PracticeAidsData& practice)
{
    // Everything here is replaced without marking dirty. The timer again follows the trainer's
    // state after setEnabled.
    namedLoops = practice.namedLoops;
    loopTrainer.setPlan (practice.trainerPlan);
    loopTrainer.setEnabled (practice.trainerEnabled);
    if (loopTrainer.isEnabled())
        loopTrainerTicks.startTimerHz (trainerTicksPerSecond);
    else
        loopTrainerTicks.stopTimer();
    // A count-in from a session also passes through inRange before the engine gets it.
    countIn = inRange (practice.countIn);
    engine.setCountIn (countIn);
}

} // namespace cvt::tunewright
