/*
 * Lays out three stacked sections: the saved loops in a scrolling list, the trainer's four
 * settings with its read-out, and the count-in settings. Each user action becomes one callback
 * that carries the whole state now shown. The setters fill the controls with notifications off, so
 * the owner pushing state back never re-enters the callbacks. setLoops rebuilds the loop rows only
 * when the list really changed. getPreferredHeight and resized use the same arithmetic and must
 * stay in step.
 */
#include "ui/editor/LoopsPanel.h"

#include "presentation/LoopSpanText.h"

#include <cmath>

namespace cvt::tunewright
{
namespace
{
// These sizes are shared by getPreferredHeight and resized, so changing one here changes both the
// reported height and the layout.
constexpr int margin = 10;
constexpr int rowHeight = 26;
constexpr int gap = 6;
constexpr int sliderHeight = 24;
constexpr int labelWidth = 110;

// A loop's name: a click recalls it, a double-click edits it.
class LoopNameLabel final : public juce::Label
{
public:
    std::function<void()> onClick;

    // Recall fires only on a plain click: not after a drag and not while the editor is open. The
    // first click of a double-click also has a click count of one, so it recalls before the second
    // click opens the editor.
    void mouseUp (const juce::MouseEvent& e) override
    {
        juce::Label::mouseUp (e);
        if (! isBeingEdited() && e.getNumberOfClicks() == 1 && e.mouseWasClicked() && onClick)
            onClick();
    }
};

// Every setting uses the same inc/dec style with a 60-pixel text box on the left, and the suffix
// follows the value in that box.
void setUpSlider (juce::Slider& slider, double low, double high, double step, const juce::String& suffix,
                  const juce::String& tooltip)
{
    slider.setSliderStyle (juce::Slider::IncDecButtons);
    slider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 60, sliderHeight);
    slider.setRange (low, high, step);
    slider.setTextValueSuffix (suffix);
    slider.setTooltip (tooltip);
}

} // namespace

// One loop's controls. Each row lives in a unique_ptr, so the label pointers its callbacks capture
// stay valid until the next rebuild.
struct LoopsPanel::Row
{
    LoopNameLabel name;
    juce::Label times;
    juce::TextButton rename { "Rename" };
    juce::TextButton remove { "X" };
};

LoopsPanel::LoopsPanel()
{
    title.setFont (juce::FontOptions (15.0f, juce::Font::bold));
    trainerTitle.setFont (juce::FontOptions (14.0f, juce::Font::bold));
    countInTitle.setFont (juce::FontOptions (14.0f, juce::Font::bold));
    addButton.setTooltip ("Save the A-B loop now set under a name, to come back to it later");
    addButton.onClick = [this] {
        if (onAddLoop)
            onAddLoop();
    };
    emptyLabel.setText ("No saved loops yet: set A and B, then + Save loop.", juce::dontSendNotification);
    emptyLabel.setFont (juce::FontOptions (12.5f));
    // The viewport does not own listContent, which is a member here. Only a vertical scroll bar is
    // shown.
    listView.setViewedComponent (&listContent, false);
    listView.setScrollBarsShown (true, false);

    trainerToggle.setTooltip ("Loop trainer: play the loop slow first and speed it up as you get it; "
                              "it stops when you clear the loop or move the speed yourself");
    trainerToggle.onClick = [this] {
        if (onTrainerToggled)
            onTrainerToggled (trainerToggle.getToggleState());
    };
    // The trainer's speeds are shown as whole percents from 25 to 150. setTrainer and planShown
    // convert them to and from fractions of normal speed.
    setUpSlider (startSlider, 25.0, 150.0, 1.0, " %", "The speed the trainer starts the loop at");
    setUpSlider (stepSlider, 1.0, 50.0, 1.0, " %", "How much faster each step plays");
    setUpSlider (passesSlider, 1.0, 16.0, 1.0, {}, "How many passes of the loop to play before each step up");
    setUpSlider (targetSlider, 25.0, 150.0, 1.0, " %", "The speed the trainer stops speeding up at");
    // A move of any of the four settings sends the whole plan as now shown.
    for (auto* slider : { &startSlider, &stepSlider, &passesSlider, &targetSlider })
        slider->onValueChange = [this] { planMoved(); };
    readoutLabel.setFont (juce::FontOptions (13.0f));
    readoutLabel.setTooltip ("What the loop trainer is doing");

    countInToggle.setTooltip ("Count-in: clicks before the loop starts from A each time you press play");
    // All four count-in controls route through countInMoved, which sends the complete settings
    // rather than the one value that moved.
    countInToggle.onClick = [this] { countInMoved(); };
    setUpSlider (bpmSlider, CountInSettings::minBpm, CountInSettings::maxBpm, 1.0, {},
                 "The count-in's tempo in beats per minute");
    setUpSlider (clicksSlider, 1.0, CountInSettings::maxClicks, 1.0, {},
                 "How many clicks before the loop starts (4 is one bar of 4/4)");
    songTempoToggle.setTooltip ("Click at the song's own tempo, slowed or sped up with the song; "
                                "off: click at the tempo chosen below");
    songTempoToggle.onClick = [this] { countInMoved(); };
    songTempoLabel.setFont (juce::FontOptions (12.5f));
    songTempoLabel.setJustificationType (juce::Justification::centredRight);
    bpmSlider.onValueChange = [this] { countInMoved(); };
    clicksSlider.onValueChange = [this] { countInMoved(); };

    for (auto* c : std::initializer_list<juce::Component*> {
             &title, &addButton, &emptyLabel, &listView, &trainerTitle, &trainerToggle, &startLabel, &stepLabel,
             &passesLabel, &targetLabel, &startSlider, &stepSlider, &passesSlider, &targetSlider, &readoutLabel,
             &countInTitle, &countInToggle, &songTempoToggle, &songTempoLabel, &bpmLabel, &clicksLabel, &bpmSlider, &clicksSlider })
        addAndMakeVisible (c);

    // The controls are filled from default-constructed settings. The setters do not notify, so no
    // callback fires during construction, and the tempo label gets its "not known" text.
    setTrainer ({}, false, {});
    setCountIn ({});
    rebuildRows();
    setSize (preferredWidth, getPreferredHeight());
}

LoopsPanel::~LoopsPanel() = default;

juce::Label& LoopsPanel::getRowName (int index)
{
    // at throws std::out_of_range for an index outside the rows.
    return rows.at ((size_t) index)->name;
}

juce::Label& LoopsPanel::getRowTimes (int index)
{
    return rows.at ((size_t) index)->times;
}

juce::TextButton& LoopsPanel::getRowRename (int index)
{
    return rows.at ((size_t) index)->rename;
}

juce::TextButton& LoopsPanel::getRowDelete (int index)
{
    return rows.at ((size_t) index)->remove;
}

void LoopsPanel::setLoops (const std::vector<NamedLoop>& loops, double sampleRate)
{
    // The rows are rebuilt only when the rate or any name, start or end differs. The call-out's
    // timer pushes the same list ten times a second, and rebuilding each time would destroy every
    // row, including a name being edited.
    const bool same = sampleRate == shownRate && loops.size() == shownLoops.size()
                      && std::equal (loops.begin(), loops.end(), shownLoops.begin(),
                                     [] (const NamedLoop& a, const NamedLoop& b) { return a.name == b.name && a.startSample == b.startSample && a.endSample == b.endSample; });
    if (same)
        return;
    shownLoops = loops;
    shownRate = sampleRate;
    rebuildRows();
}

void LoopsPanel::rebuildRows()
{
    // Destroying the rows also removes their components from listContent.
    rows.clear();
    for (size_t i = 0; i < shownLoops.size(); ++i)
    {
        // Each callback captures the row's index, which stays matched to shownLoops until the next
        // rebuild.
        const int index = (int) i;
        auto row = std::make_unique<Row>();
        const auto& loop = shownLoops[i];
        row->name.setText (loop.name, juce::dontSendNotification);
        // The name is editable on double-click only, and losing focus keeps the typed text rather
        // than discarding it.
        row->name.setEditable (false, true, false);
        row->name.setTooltip ("Click to loop " + loop.name + "; double-click to rename it");
        row->name.onClick = [this, index] {
            if (onRecallLoop)
                onRecallLoop (index);
        };
        // Storing the typed name in shownLoops first means setLoops sees no change when the owner
        // keeps that name, so the rows are not rebuilt under the label.
        row->name.onTextChange = [this, index, label = &row->name] {
            // What was typed is shown until the owner pushes the name it kept.
            shownLoops[(size_t) index].name = label->getText();
            if (onRenameLoop)
                onRenameLoop (index, label->getText());
        };
        // The span text uses the rate last shown, which is 0 while no song is loaded.
        row->times.setText (loopSpanText (loop.startSample, loop.endSample, shownRate), juce::dontSendNotification);
        row->times.setFont (juce::FontOptions (12.5f));
        row->times.setJustificationType (juce::Justification::centredRight);
        // The span text ignores the mouse, so clicks on it fall through to listContent.
        row->times.setInterceptsMouseClicks (false, false);
        row->rename.setTooltip ("Rename this loop");
        // Rename opens the same editor a double-click does, so both paths end in onTextChange.
        row->rename.onClick = [label = &row->name] { label->showEditor(); };
        row->remove.setTooltip ("Delete this loop (the song and its A-B stay as they are)");
        row->remove.onClick = [this, index] {
            if (onDeleteLoop)
                onDeleteLoop (index);
        };
        listContent.addAndMakeVisible (row->name);
        listContent.addAndMakeVisible (row->times);
        listContent.addAndMakeVisible (row->rename);
        listContent.addAndMakeVisible (row->remove);
        rows.push_back (std::move (row));
    }
    // The empty hint and the list share one area, and exactly one of them is visible.
    emptyLabel.setVisible (rows.empty());
    listView.setVisible (! rows.empty());
    // Keeps the width once one is set, and takes the height the new row count needs.
    setSize (getWidth() > 0 ? getWidth() : preferredWidth, getPreferredHeight());
    // resized is called directly because setSize lays nothing out when the size is unchanged, and
    // the new rows still need bounds.
    resized();
}

void LoopsPanel::setTrainer (const LoopTrainerPlan& plan, bool enabled, const juce::String& readout)
{
    trainerToggle.setToggleState (enabled, juce::dontSendNotification);
    // Fractions become whole percents: a start speed of 0.75 shows as 75.
    startSlider.setValue (std::round (plan.startSpeed * 100.0), juce::dontSendNotification);
    stepSlider.setValue (std::round (plan.step * 100.0), juce::dontSendNotification);
    passesSlider.setValue (plan.passesPerStep, juce::dontSendNotification);
    targetSlider.setValue (std::round (plan.targetSpeed * 100.0), juce::dontSendNotification);
    readoutLabel.setText (readout, juce::dontSendNotification);
}

void LoopsPanel::setCountIn (const CountInSettings& settings)
{
    countInToggle.setToggleState (settings.enabled, juce::dontSendNotification);
    songTempoToggle.setToggleState (settings.atSongTempo, juce::dontSendNotification);
    bpmSlider.setValue (settings.bpm, juce::dontSendNotification);
    clicksSlider.setValue (settings.clicks, juce::dontSendNotification);
    showTempoChoice();
}

void LoopsPanel::setSongTempo (double bpm)
{
    // Negative and zero tempos both count as unknown.
    songTempo = bpm > 0.0 ? bpm : 0.0;
    showTempoChoice();
}

// The chosen tempo is what clicks unless the song's own is asked for and known.
void LoopsPanel::showTempoChoice()
{
    const bool followsSong = songTempoToggle.getToggleState() && songTempo > 0.0;
    bpmSlider.setEnabled (! followsSong);
    bpmLabel.setEnabled (! followsSong);
    // The tempo is rounded for display: 119.6 shows as "120 BPM found".
    const auto text = songTempo > 0.0 ? juce::String (juce::roundToInt (songTempo)) + " BPM found"
                                      : juce::String ("Song tempo not known");
    songTempoLabel.setText (text, juce::dontSendNotification);
}

LoopTrainerPlan LoopsPanel::planShown() const
{
    // Percents go back to fractions, so 75 becomes 0.75, and passes is truncated to an int. The
    // braces follow the order start, step, passes, target.
    return { startSlider.getValue() / 100.0, stepSlider.getValue() / 100.0, (int) passesSlider.getValue(),
             targetSlider.getValue() / 100.0 };
}

CountInSettings LoopsPanel::countInShown() const
{
    // The braces follow the order on/off, BPM, clicks, song-tempo flag.
    return { countInToggle.getToggleState(), bpmSlider.getValue(), (int) clicksSlider.getValue(),
             songTempoToggle.getToggleState() };
}

void LoopsPanel::planMoved()
{
    if (onTrainerPlanChanged)
        onTrainerPlanChanged (planShown());
}

void LoopsPanel::countInMoved()
{
    if (onCountInChanged)
        onCountInChanged (countInShown());
}

int LoopsPanel::getPreferredHeight() const
{
    // With no loops the list keeps one row for the hint. Up to visibleRows rows are shown and any
    // more scroll. With no loops the total is 42 header + 26 list + 12 + 170 trainer + 108
    // count-in + 10 = 368. With eight loops the list is capped at 156, giving 498.
    const int listHeight = rows.empty() ? rowHeight : std::min ((int) rows.size(), visibleRows) * rowHeight;
    const int header = margin + rowHeight + gap;
    // The trainer section is a header row, four settings of 24 plus 4, the read-out row and a gap:
    // 26 + 112 + 26 + 6 = 170.
    const int trainer = rowHeight + 4 * (sliderHeight + 4) + rowHeight + gap;
    // The count-in section is the header and tempo rows plus two settings: 52 + 56 = 108.
    const int countIn = 2 * rowHeight + 2 * (sliderHeight + 4);
    return header + listHeight + gap * 2 + trainer + countIn + margin;
}

void LoopsPanel::resized()
{
    auto area = getLocalBounds().reduced (margin);
    auto header = area.removeFromTop (rowHeight);
    addButton.setBounds (header.removeFromRight (100));
    title.setBounds (header);
    area.removeFromTop (gap);

    // This must match the list height in getPreferredHeight.
    const int listHeight = rows.empty() ? rowHeight : std::min ((int) rows.size(), visibleRows) * rowHeight;
    const auto listArea = area.removeFromTop (listHeight);
    emptyLabel.setBounds (listArea);
    listView.setBounds (listArea);
    // The scroll bar's thickness is given up only when there are more rows than fit, so with up to
    // six rows the names get the full width.
    const int contentWidth = listArea.getWidth() - ((int) rows.size() > visibleRows ? listView.getScrollBarThickness() : 0);
    listContent.setSize (contentWidth, (int) rows.size() * rowHeight);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        // Each row is placed right to left: X 28, Rename 64, span 104, with 4-pixel gaps. At the
        // preferred width the content is 370 wide, which leaves 162 for the name.
        auto line = juce::Rectangle<int> (0, (int) i * rowHeight, contentWidth, rowHeight).reduced (0, 2);
        rows[i]->remove.setBounds (line.removeFromRight (28));
        line.removeFromRight (4);
        rows[i]->rename.setBounds (line.removeFromRight (64));
        line.removeFromRight (4);
        rows[i]->times.setBounds (line.removeFromRight (104));
        line.removeFromRight (4);
        rows[i]->name.setBounds (line);
    }
    area.removeFromTop (gap * 2);

    auto trainerHeader = area.removeFromTop (rowHeight);
    trainerToggle.setBounds (trainerHeader.removeFromRight (60));
    trainerTitle.setBounds (trainerHeader);
    // Each setting takes a 24-pixel line with a 110-pixel label on the left, then a 4-pixel gap.
    // That is the 28 per setting that getPreferredHeight counts.
    auto placeSetting = [&area] (juce::Label& label, juce::Slider& slider) {
        auto line = area.removeFromTop (sliderHeight);
        label.setBounds (line.removeFromLeft (labelWidth));
        slider.setBounds (line);
        area.removeFromTop (4);
    };
    placeSetting (startLabel, startSlider);
    placeSetting (stepLabel, stepSlider);
    placeSetting (passesLabel, passesSlider);
    placeSetting (targetLabel, targetSlider);
    readoutLabel.setBounds (area.removeFromTop (rowHeight));
    area.removeFromTop (gap);

    auto countInHeader = area.removeFromTop (rowHeight);
    countInToggle.setBounds (countInHeader.removeFromRight (60));
    countInTitle.setBounds (countInHeader);
    auto tempoLine = area.removeFromTop (rowHeight);
    songTempoToggle.setBounds (tempoLine.removeFromLeft (110));
    songTempoLabel.setBounds (tempoLine);
    placeSetting (bpmLabel, bpmSlider);
    placeSetting (clicksLabel, clicksSlider);
}

void LoopsPanel::paint (juce::Graphics& g)
{
    // Fills with a darker shade of the look-and-feel's window background colour.
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId).darker (0.2f));
}

} // namespace cvt::tunewright
