// The A-B button's call-out, wired to the processor: saving, recalling,
// renaming and deleting loops, the trainer and the count-in reach the
// processor and come back on refresh; a save without A-B goes to the banner.
#include "ui/editor/LoopsCallOut.h"
#include "EditorPromptsTestSupport.h"
#include "ThemeTestSupport.h"

namespace cvt::tunewright
{
namespace
{
// Each test gets a fresh processor and editor from the fixture, with message boxes and file
// choosers answered by its script.
class LoopsCallOut : public test::EditorFixture
{
protected:
    // Gives the editor a size, clicks the A-B button, then pumps the message loop for up to 5000
    // ms until a CallOutBox among the editor's children holds a LoopsCallOutContent; returns null
    // when none appears, which the caller asserts against.
    LoopsCallOutContent* openCallOut()
    {
        editor->setSize (1280, 960);
        editor->getLoopsButton().triggerClick();
        LoopsCallOutContent* found = nullptr;
        // found is assigned inside the condition, and the lambda returns as soon as it is
        // non-null, so it keeps the match after pumping stops.
        test::pumpUntil (
            [&] {
                for (auto* child : editor->getChildren())
                    if (auto* box = dynamic_cast<juce::CallOutBox*> (child))
                        for (auto* inner : box->getChildren())
                            if ((found = dynamic_cast<LoopsCallOutContent*> (inner)) != nullptr)
                                return true;
                return false;
            },
            5000);
        return found;
    }
};

TEST_F (LoopsCallOut, TheButtonOpensTheCardAndItsControlsReachTheProcessor)
{
    loadSong();
    auto* content = openCallOut();
    ASSERT_NE (content, nullptr);
    auto& panel = content->getPanel();

    // Nothing to save yet: the banner says why.
    panel.getAddButton().triggerClick();
    // Saving with no A-B set shows an error banner instead of adding a row.
    ASSERT_TRUE (test::pumpUntil ([&] { return editor->isBannerVisible(); }, 2000));
    EXPECT_EQ (editor->getBannerText(), "Set A and B first: a loop is saved from the A-B loop.");
    EXPECT_TRUE (editor->isBannerError());

    auto& engine = processor->getEngine();
    // A and B are set on the engine directly; the next save copies them into a loop the processor
    // names "Loop 1".
    ASSERT_TRUE (engine.setLoopA (11025));
    ASSERT_TRUE (engine.setLoopB (44100));
    panel.getAddButton().triggerClick();
    ASSERT_TRUE (test::pumpUntil ([&] { return panel.getRowCount() == 1; }, 2000));
    EXPECT_EQ (panel.getRowName (0).getText(), "Loop 1");

    // The spaces are trimmed by the processor, and the card only shows "intro" after it refreshes
    // from the processor's list.
    panel.getRowName (0).setText ("  intro ", juce::sendNotificationSync);
    ASSERT_TRUE (test::pumpUntil ([&] { return panel.getRowName (0).getText() == "intro"; }, 2000))
        << "the card shows the name as the processor keeps it";
    EXPECT_EQ (processor->getNamedLoops()[0].name, "intro");

    // The loop is cleared first, so the enabled loop with the saved bounds after the click on the
    // row name can only come from recall.
    engine.clearLoop();
    juce::Component& name = panel.getRowName (0);
    name.mouseDown (test::mouseEventAt (name, { 5.0f, 5.0f }));
    name.mouseUp (test::mouseEventAt (name, { 5.0f, 5.0f }));
    auto transport = engine.getSnapshot();
    EXPECT_TRUE (transport.loopEnabled);
    EXPECT_EQ (transport.loopStartSample, 11025);
    EXPECT_EQ (transport.loopEndSample, 44100);

    panel.getTrainerToggle().triggerClick();
    // The start slider works in percent: 50 becomes a start speed of 0.5.
    panel.getStartSlider().setValue (50.0, juce::sendNotificationSync);
    panel.getCountInToggle().triggerClick();
    ASSERT_TRUE (test::pumpUntil ([&] { return processor->getCountIn().enabled; }, 2000));
    EXPECT_TRUE (processor->getLoopTrainer().isEnabled());
    EXPECT_EQ (processor->getLoopTrainer().getPlan().startSpeed, 0.5);
    // The count-in setting reaches the engine as well as the processor.
    EXPECT_TRUE (engine.getCountIn().enabled);
    EXPECT_EQ (panel.getReadout().getText(), "Trainer: waiting for the loop to play");

    // Deleting the only row empties both the card and the processor's list.
    panel.getRowDelete (0).triggerClick();
    ASSERT_TRUE (test::pumpUntil ([&] { return panel.getRowCount() == 0; }, 2000));
    EXPECT_TRUE (processor->getNamedLoops().empty());
}

} // namespace
} // namespace cvt::tunewright
