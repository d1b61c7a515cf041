/*
 * Wires each LoopsPanel action to one processor call, followed by a refresh that pushes the
 * processor's loops, trainer, count-in and song tempo back into the panel. The 10 Hz timer repeats
 * that refresh for as long as the content lives. Once shown, the content is owned by the call-out
 * box.
 */
#include "ui/editor/LoopsCallOut.h"

namespace cvt::tunewright
{

LoopsCallOutContent::LoopsCallOutContent (TunewrightAudioProcessor& p, std::function<void (const juce::String&)> reportProblem)
    : processor (p)
{
    addAndMakeVisible (panel);
    panel.onAddLoop = [this, reportProblem] {
        juce::String error;
        // The error is reported only on a refusal and only when a reporter was given; the panel is
        // refreshed either way.
        if (! processor.addNamedLoop (error) && reportProblem)
            reportProblem (error);
        refresh();
    };
    panel.onRecallLoop = [this] (int index) {
        processor.recallNamedLoop (index);
        refresh();
    };
    // The panel has already stored the typed name, so this refresh rebuilds the rows only if the
    // processor kept a different name.
    panel.onRenameLoop = [this] (int index, const juce::String& name) {
        processor.renameNamedLoop (index, name);
        refresh();
    };
    // Deleting changes the list, and rebuilding it would destroy the row whose X button is still
    // running this handler. That is why the refresh is deferred here.
    panel.onDeleteLoop = [this] (int index) {
        processor.deleteNamedLoop (index);
        refreshSoon();
    };
    panel.onTrainerPlanChanged = [this] (const LoopTrainerPlan& plan) {
        processor.setLoopTrainerPlan (plan);
        refresh();
    };
    panel.onTrainerToggled = [this] (bool on) {
        processor.setLoopTrainerEnabled (on); // a refusal shows as the read-out
        refresh();
    };
    panel.onCountInChanged = [this] (const CountInSettings& settings) {
        processor.setCountIn (settings);
        refresh();
    };
    refresh();
    setSize (panel.getWidth(), panel.getHeight());
    startTimerHz (10);
}

LoopsCallOutContent::~LoopsCallOutContent()
{
    stopTimer();
}

void LoopsCallOutContent::refresh()
{
    const auto& trainer = processor.getLoopTrainer();
    const auto song = processor.getEngine().getSong();
    // With no song loaded the rate passed is 0.
    panel.setLoops (processor.getNamedLoops(), song != nullptr ? song->sampleRate : 0.0);
    panel.setSongTempo (processor.getSongTempo());
    panel.setTrainer (trainer.getPlan(), trainer.isEnabled(), trainer.getReadout());
    panel.setCountIn (processor.getCountIn());
    // The content follows the panel's preferred height as rows come and go, and keeps its own
    // width.
    if (panel.getPreferredHeight() != getHeight())
        setSize (getWidth(), panel.getPreferredHeight());
}

// The rows' own callbacks run inside the row a refresh may rebuild: it waits
// until they have returned.
void LoopsCallOutContent::refreshSoon()
{
    // The safe pointer turns the deferred refresh into a no-op if the call-out was closed before
    // the refresh runs.
    juce::Component::SafePointer<LoopsCallOutContent> self (this);
    juce::MessageManager::callAsync (
        [self] {
            if (self != nullptr)
                self->refresh();
        });
}

void LoopsCallOutContent::timerCallback()
{
    refresh();
}

void showLoopsCallOut (juce::Component& anchor, juce::Component& parent, TunewrightAudioProcessor& processor,
                       std::function<void (const juce::String&)> reportProblem)
{
    auto content = std::make_unique<LoopsCallOutContent> (processor, std::move (reportProblem));
    // The anchor's bounds are converted into the parent's coordinates, where the box is placed.
    // The box takes ownership of the content.
    juce::CallOutBox::launchAsynchronously (std::move (content), parent.getLocalArea (&anchor, anchor.getLocalBounds()),
                                            &parent);
}

} // namespace cvt::tunewright
