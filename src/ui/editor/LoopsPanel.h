// LoopsPanel: the practice aids in one compact card, shown in a call-out from
// the "Loops" button: the song's named loops with where they lie (click to
// recall, double-click or Rename to rename, X to delete, "+ Save loop" for the
// A-B loop now set), the loop trainer (start, step, every how many passes,
// target; on/off; what it is doing) and the count-in (on/off, the song's tempo
// or a chosen one, clicks). Like the side panels it
// keeps nothing of its own beyond what it shows: every action calls one
// callback, and the owner pushes the state back through the setters, which
// never call back.
#pragma once

#include "app/NamedLoops.h"
#include "audio/CountIn.h"
#include "audio/LoopTrainer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace cvt::tunewright
{

class LoopsPanel : public juce::Component
{
public:
    static constexpr int preferredWidth = 390;
    static constexpr int visibleRows = 6;

    LoopsPanel();
    ~LoopsPanel() override;

    std::function<void()> onAddLoop;
    std::function<void (int index)> onRecallLoop;
    std::function<void (int index, const juce::String& name)> onRenameLoop;
    std::function<void (int index)> onDeleteLoop;
    std::function<void (const LoopTrainerPlan& plan)> onTrainerPlanChanged;
    std::function<void (bool on)> onTrainerToggled;
    std::function<void (const CountInSettings& settings)> onCountInChanged;

    void setLoops (const std::vector<NamedLoop>& loops, double sampleRate);
    void setTrainer (const LoopTrainerPlan& plan, bool enabled, const juce::String& readout);
    void setCountIn (const CountInSettings& settings);
    // The song's tempo in BPM, 0 while it is not known.
    void setSongTempo (double bpm);

    // The height that shows everything at preferredWidth.
    int getPreferredHeight() const;

    // For tests: the rows' controls and the settings.
    int getRowCount() const noexcept { return (int) rows.size(); }
    juce::Label& getRowName (int index);
    juce::Label& getRowTimes (int index);
    juce::TextButton& getRowRename (int index);
    juce::TextButton& getRowDelete (int index);
    juce::TextButton& getAddButton() noexcept { return addButton; }
    juce::ToggleButton& getTrainerToggle() noexcept { return trainerToggle; }
    juce::Slider& getStartSlider() noexcept { return startSlider; }
    juce::Slider& getStepSlider() noexcept { return stepSlider; }
    juce::Slider& getPassesSlider() noexcept { return passesSlider; }
    juce::Slider& getTargetSlider() noexcept { return targetSlider; }
    juce::Label& getReadout() noexcept { return readoutLabel; }
    juce::ToggleButton& getCountInToggle() noexcept { return countInToggle; }
    juce::ToggleButton& getSongTempoToggle() noexcept { return songTempoToggle; }
    juce::Label& getSongTempoLabel() noexcept { return songTempoLabel; }
    juce::Slider& getBpmSlider() noexcept { return bpmSlider; }
    juce::Slider& getClicksSlider() noexcept { return clicksSlider; }
    juce::Label& getEmptyListLabel() noexcept { return emptyLabel; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    struct Row;
    void rebuildRows();
    void planMoved();
    void countInMoved();
    LoopTrainerPlan planShown() const;
    CountInSettings countInShown() const;

    void showTempoChoice();

    std::vector<NamedLoop> shownLoops;
    double shownRate = 0.0;
    double songTempo = 0.0;
    std::vector<std::unique_ptr<Row>> rows;

    juce::Label title { {}, "Loops" };
    juce::TextButton addButton { "+ Save loop" };
    juce::Label emptyLabel;
    juce::Viewport listView;
    juce::Component listContent;

    juce::Label trainerTitle { {}, "Loop trainer" };
    juce::ToggleButton trainerToggle { "On" };
    juce::Label startLabel { {}, "Start %" }, stepLabel { {}, "Step %" }, passesLabel { {}, "Every N passes" },
        targetLabel { {}, "Target %" };
    juce::Slider startSlider, stepSlider, passesSlider, targetSlider;
    juce::Label readoutLabel;

    juce::Label countInTitle { {}, "Count-in" };
    juce::ToggleButton countInToggle { "On" };
    juce::ToggleButton songTempoToggle { "Song tempo" };
    juce::Label songTempoLabel;
    juce::Label bpmLabel { {}, "BPM" }, clicksLabel { {}, "Clicks" };
    juce::Slider bpmSlider, clicksSlider;
};

} // namespace cvt::tunewright
