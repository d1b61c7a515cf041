// The Loops card: what each control reports through its callback (recall on a
// click, rename, delete, save; the trainer's plan and switch; the count-in),
// that the setters never call back, the list past six loops, a tooltip on
// every control; and, with TUNEWRIGHT_SCREENSHOT_DIR set, a picture of it.
#include "ui/editor/LoopsPanel.h"
#include "ScreenshotFolder.h"
#include "ThemeTestSupport.h"
#include "ui/theme/NeonLookAndFeel.h"

#include <vector>

namespace cvt::tunewright
{
namespace
{
// Presses and releases at the centre by calling the component's own mouse handlers, so no window
// or message loop is needed.
void click (juce::Component& component)
{
    const auto centre = component.getLocalBounds().getCentre().toFloat();
    component.mouseDown (test::mouseEventAt (component, centre));
    component.mouseUp (test::mouseEventAt (component, centre));
}

// Bounds in samples; at the 44100 rate the tests pass to setLoops, "solo" runs from 441000/44100 =
// 10.0 s to 529200/44100 = 12.0 s.
std::vector<NamedLoop> twoLoops()
{
    return { { "Loop 1", 44100, 132300 }, { "solo", 441000, 529200 } };
}

// Records each callback as one line of text in calls, in the order it fires, so a test can compare
// the whole sequence at once.
class LoopsCard : public ::testing::Test
{
protected:
    LoopsCard()
    {
        panel.onAddLoop = [this] { calls.add ("add"); };
        panel.onRecallLoop = [this] (int i) { calls.add ("recall " + juce::String (i)); };
        panel.onRenameLoop = [this] (int i, const juce::String& name) { calls.add ("rename " + juce::String (i) + " " + name); };
        panel.onDeleteLoop = [this] (int i) { calls.add ("delete " + juce::String (i)); };
        // A plan is written as start speed, step, passes per step and target speed.
        panel.onTrainerPlanChanged = [this] (const LoopTrainerPlan& p) {
            calls.add ("plan " + juce::String (p.startSpeed) + " " + juce::String (p.step) + " " + juce::String (p.passesPerStep) + " " + juce::String (p.targetSpeed));
        };
        panel.onTrainerToggled = [this] (bool on) { calls.add (on ? "trainer on" : "trainer off"); };
        // A count-in is written as on or off, "song " only when it follows the song tempo, then
        // beats per minute and clicks.
        panel.onCountInChanged = [this] (const CountInSettings& s) { calls.add ("count-in " + juce::String (s.enabled ? "on " : "off ") + (s.atSongTempo ? "song " : "") + juce::String (s.bpm) + " " + juce::String (s.clicks)); };
    }

    LoopsPanel panel;
    juce::StringArray calls;
};

TEST_F (LoopsCard, EachControlReportsThroughItsCallback)
{
    panel.setLoops (twoLoops(), 44100.0);
    // Plan of start 0.6, step 0.1, two passes, target 1.0; the trainer off and an empty readout.
    panel.setTrainer ({ 0.6, 0.1, 2, 1.0 }, false, {});
    panel.setCountIn ({ false, 120.0, 4, false });
    ASSERT_EQ (panel.getRowCount(), 2);

    // Clicking a row's name recalls it, as opposed to editing it.
    click (panel.getRowName (1));
    panel.getRowName (0).setText ("verse riff", juce::sendNotificationSync);
    click (panel.getRowDelete (1));
    click (panel.getAddButton());
    click (panel.getTrainerToggle());
    // A 70 % start reports the whole plan with the other fields as setTrainer left them: "plan 0.7
    // 0.1 2 1".
    panel.getStartSlider().setValue (70.0, juce::sendNotificationSync);
    panel.getPassesSlider().setValue (3.0, juce::sendNotificationSync);
    click (panel.getCountInToggle());
    panel.getBpmSlider().setValue (96.0, juce::sendNotificationSync);
    panel.getClicksSlider().setValue (3.0, juce::sendNotificationSync);
    click (panel.getSongTempoToggle());

    // Each slider or toggle sends the full plan or count-in, so every line repeats the earlier
    // values; the count-in toggle reports 120 BPM and four clicks from setCountIn.
    EXPECT_EQ (calls.joinIntoString ("\n"), juce::StringArray ({ "recall 1", "rename 0 verse riff", "delete 1", "add", "trainer on",
                                                                 "plan 0.7 0.1 2 1", "plan 0.7 0.1 3 1", "count-in on 120 4",
                                                                 "count-in on 96 4", "count-in on 96 3", "count-in on song 96 3" })
                                                .joinIntoString ("\n"));
}

TEST_F (LoopsCard, SettersShowTheStateWithoutCallingBack)
{
    panel.setLoops (twoLoops(), 44100.0);
    panel.setTrainer ({ 0.55, 0.05, 4, 1.2 }, true, juce::String::fromUTF8 ("Trainer: pass 3 · 60 % → 120 %"));
    // The fourth field is left out here, and the song-tempo toggle then reads on, so that field
    // defaults to on.
    panel.setCountIn ({ true, 88.0, 2 });
    EXPECT_TRUE (calls.isEmpty()) << calls.joinIntoString (", ");
    EXPECT_EQ (panel.getRowName (1).getText(), "solo");
    EXPECT_TRUE (panel.getTrainerToggle().getToggleState());
    // Speeds show as percent on the sliders: 0.55 as 55, 0.05 as 5 and 1.2 as 120.
    EXPECT_EQ (panel.getStartSlider().getValue(), 55.0);
    EXPECT_EQ (panel.getStepSlider().getValue(), 5.0);
    EXPECT_EQ (panel.getPassesSlider().getValue(), 4.0);
    EXPECT_EQ (panel.getTargetSlider().getValue(), 120.0);
    EXPECT_EQ (panel.getReadout().getText(), juce::String::fromUTF8 ("Trainer: pass 3 · 60 % → 120 %"));
    EXPECT_TRUE (panel.getCountInToggle().getToggleState());
    EXPECT_EQ (panel.getBpmSlider().getValue(), 88.0);
    EXPECT_EQ (panel.getClicksSlider().getValue(), 2.0);
    // The row's times are 441000 and 529200 samples at 44100 per second, shown as minutes, seconds
    // and tenths.
    EXPECT_EQ (panel.getRowTimes (1).getText(), juce::String (juce::CharPointer_UTF8 ("0:10.0 \xe2\x80\x93 0:12.0")));

    // The chosen tempo gives way only to a song tempo that is known.
    EXPECT_TRUE (panel.getSongTempoToggle().getToggleState());
    EXPECT_TRUE (panel.getBpmSlider().isEnabled());
    EXPECT_EQ (panel.getSongTempoLabel().getText(), "Song tempo not known");
    // A known tempo of 92.4 is shown rounded to 92 and disables the BPM slider while the count-in
    // follows the song tempo.
    panel.setSongTempo (92.4);
    EXPECT_FALSE (panel.getBpmSlider().isEnabled());
    EXPECT_EQ (panel.getSongTempoLabel().getText(), "92 BPM found");
    // Turning song tempo off enables the slider again, even though a tempo is known.
    panel.setCountIn ({ true, 88.0, 2, false });
    EXPECT_TRUE (panel.getBpmSlider().isEnabled());
    EXPECT_TRUE (calls.isEmpty()) << calls.joinIntoString (", ");

    // A rename the owner refused comes back as the name it kept.
    panel.getRowName (0).setText ("   ", juce::sendNotificationSync);
    // The panel keeps no name of its own after a rename: the next setLoops shows whatever the
    // owner passed, here the unchanged "Loop 1".
    panel.setLoops (twoLoops(), 44100.0);
    EXPECT_EQ (panel.getRowName (0).getText(), "Loop 1");
}

TEST_F (LoopsCard, TheListGrowsToSixRowsThenScrollsAndSaysWhenEmpty)
{
    // The panel is sized once here; from then on setLoops resizes it to its new preferred height.
    panel.setSize (LoopsPanel::preferredWidth, panel.getPreferredHeight());
    EXPECT_TRUE (panel.getEmptyListLabel().isVisible());
    const int emptyHeight = panel.getPreferredHeight();

    std::vector<NamedLoop> loops;
    int lastHeight = emptyHeight;
    // Nine loops go past the six visible rows, so both the growing and the scrolling stages are
    // checked.
    for (int n = 1; n <= 9; ++n)
    {
        loops.push_back ({ "Loop " + juce::String (n), n * 1000, n * 1000 + 500 });
        panel.setLoops (loops, 44100.0);
        EXPECT_FALSE (panel.getEmptyListLabel().isVisible());
        EXPECT_EQ (panel.getRowCount(), n);
        // Past visibleRows the height stops growing and the extra rows scroll; up to it each added
        // row makes the panel taller.
        if (n > LoopsPanel::visibleRows)
        {
            EXPECT_EQ (panel.getPreferredHeight(), lastHeight) << "past six rows the list scrolls";
        }
        else if (n > 1)
        {
            EXPECT_GT (panel.getPreferredHeight(), lastHeight) << n;
        }
        lastHeight = panel.getPreferredHeight();
        EXPECT_EQ (panel.getHeight(), lastHeight);
    }
    // Every row stays reachable and whole.
    for (int i = 0; i < panel.getRowCount(); ++i)
        EXPECT_GE (panel.getRowName (i).getWidth(), 150) << i;
}

TEST_F (LoopsCard, EveryControlHasATooltip)
{
    panel.setLoops (twoLoops(), 44100.0);
    int checked = 0;
    // Walks the whole component tree with an explicit stack, so controls nested inside rows and
    // sections are reached too.
    std::vector<juce::Component*> pending { &panel };
    while (! pending.empty())
    {
        auto* c = pending.back();
        pending.pop_back();
        for (auto* child : c->getChildren())
            pending.push_back (child);
        auto* client = dynamic_cast<juce::SettableTooltipClient*> (c);
        // A control is any button, any slider, or a label the user can edit; read-only labels need
        // no tooltip.
        const bool control = dynamic_cast<juce::Button*> (c) != nullptr
                             || (dynamic_cast<juce::Slider*> (c) != nullptr)
                             || (dynamic_cast<juce::Label*> (c) != nullptr && static_cast<juce::Label*> (c)->isEditable());
        if (! control || dynamic_cast<juce::Slider*> (c->getParentComponent()) != nullptr)
            continue; // a slider's own buttons and text box carry the slider's tooltip
        ++checked;
        ASSERT_NE (client, nullptr);
        EXPECT_TRUE (client->getTooltip().isNotEmpty()) << c->getName() << " " << typeid (*c).name();
    }
    // The count, 2 * 3 + 1 + 2 + 7 = 16, fixes how many controls the panel has with two loop rows,
    // so a control that is added or removed must change it too.
    EXPECT_EQ (checked, 2 * 3 + 1 + 2 + 7);
}

TEST_F (LoopsCard, Screenshot)
{
    const auto folder = test::screenshotFolder();
    // Skipped unless the folder is given, so ordinary runs write nothing.
    if (folder == juce::File())
        GTEST_SKIP() << "TUNEWRIGHT_SCREENSHOT_DIR is not set";
    ASSERT_TRUE (folder.createDirectory());
    NeonButtonLookAndFeel neon;
    // The look and feel is local to this test, which is why the panel is reset to nullptr before
    // the test ends: the fixture's panel outlives it.
    panel.setLookAndFeel (&neon);
    panel.setLoops ({ { "verse riff", 44100, 132300 }, { "solo", 441000, 529200 }, { "Loop 3", 600000, 700000 } }, 44100.0);
    panel.setTrainer ({ 0.6, 0.1, 2, 1.0 }, true, juce::String::fromUTF8 ("Trainer: pass 3 · 70 % → 100 %"));
    panel.setCountIn ({ true, 96.0, 4 });
    panel.setSongTempo (96.0);
    const auto image = test::paintedComponent (panel, juce::Colour (0xff05060b));
    const auto file = folder.getChildFile ("loops-panel.png");
    // The old picture is deleted first because juce::FileOutputStream writes at the end of an
    // existing file instead of replacing it.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    juce::PNGImageFormat png;
    EXPECT_TRUE (png.writeImageToStream (image, out));
    panel.setLookAndFeel (nullptr);
}

} // namespace
} // namespace cvt::tunewright
