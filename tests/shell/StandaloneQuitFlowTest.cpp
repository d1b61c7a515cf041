// The quit flow with its questions answered in code: no edits quits at once,
// edits ask once, Save (with and without a session file), Discard (back to the
// saved session, or to an empty start) and Cancel, and every failure keeps the
// application open with its message.
#include "app/ProcessorSessionTestSupport.h"
#include "shell/StandaloneQuitFlow.h"

namespace cvt::tunewright
{
namespace
{
using test::wordTimedLine;

struct Box
{
    juce::String title, message;
    juce::StringArray buttons;
    std::function<void (int)> answer;
};

class QuitFlow : public test::SessionFixture
{
protected:
    QuitFlow()
    {
        auto& host = flow.getHost();
        host.storeProcessorState = [this] { events.add ("store"); };
        host.forgetProcessorState = [this] { events.add ("forget"); };
        host.saveSettingsIfNeeded = [this] { events.add ("settings"); };
        host.quit = [this] { events.add ("quit"); };
        host.showMessageBox = [this] (const juce::MessageBoxOptions& o, std::function<void (int)> done)
        {
            Box box { o.getTitle(), o.getMessage(), {}, std::move (done) };
            for (int i = 0; i < o.getNumButtons(); ++i)
                box.buttons.add (o.getButtonText (i));
            boxes.push_back (box);
            events.add ("box");
        };
        host.chooseSaveFile = [this] (std::function<void (const juce::File&)> done)
        {
            chooser = std::move (done);
            events.add ("chooser");
        };
    }

    void answer (const juce::String& button)
    {
        ASSERT_FALSE (boxes.empty());
        const auto& b = boxes.back();
        const int index = b.buttons.indexOf (button);
        ASSERT_GE (index, 0) << button;
        b.answer ((index + 1) % b.buttons.size());
    }

    void edit()
    {
        processor->getDocument().setLines ({ wordTimedLine ("an edit", 1000, { { "an", 1000 } }) });
        ASSERT_TRUE (processor->hasUnsavedUserEditsFlag());
    }

    StandaloneQuitFlow flow { {} };
    juce::StringArray events;
    std::vector<Box> boxes;
    std::function<void (const juce::File&)> chooser;
};

TEST_F (QuitFlow, NoProcessorOrNoEditsQuitsAtOnce)
{
    flow.confirmAndQuit (nullptr);
    EXPECT_EQ (events.joinIntoString (","), "quit");

    events.clear();
    flow.confirmAndQuit (processor.get());
    EXPECT_EQ (events.joinIntoString (","), "store,settings,quit");
    EXPECT_TRUE (boxes.empty());
}

TEST_F (QuitFlow, EditsAskOnceAndCancelStaysOpen)
{
    juce::String error;
    ASSERT_TRUE (processor->loadSongFile (wav ("song.wav"), error, false)) << error;
    edit();
    flow.confirmAndQuit (processor.get());
    flow.confirmAndQuit (processor.get());   // a second close while asking is ignored
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0].title, "Save Changes Before Quitting?");
    EXPECT_EQ (boxes[0].message, "You have unsaved lyric, chord, or mix edits. Save your session before closing Tunewright?");
    EXPECT_EQ (boxes[0].buttons, (juce::StringArray { "Save", "Discard", "Cancel" }));
    EXPECT_TRUE (flow.isPromptActive());

    answer ("Cancel");
    EXPECT_FALSE (flow.isPromptActive());
    EXPECT_FALSE (events.contains ("quit"));
    EXPECT_TRUE (processor->hasUnsavedUserEditsFlag());

    // After a cancel the next close asks again.
    flow.confirmAndQuit (processor.get());
    EXPECT_EQ (boxes.size(), 2u);
}

TEST_F (QuitFlow, SaveWithoutASessionFileChoosesOneCancelKeepsEverything)
{
    edit();
    flow.confirmAndQuit (processor.get());
    answer ("Save");
    ASSERT_TRUE (chooser != nullptr);
    chooser (juce::File());
    EXPECT_FALSE (events.contains ("quit"));
    EXPECT_TRUE (processor->hasUnsavedUserEditsFlag());

    flow.confirmAndQuit (processor.get());
    answer ("Save");
    const auto target = dir.file ("mine.twsession");
    chooser (target);
    EXPECT_TRUE (target.existsAsFile());
    EXPECT_FALSE (processor->hasUnsavedUserEditsFlag());
    EXPECT_TRUE (events.joinIntoString (",").endsWith ("store,settings,quit")) << events.joinIntoString (",");
}

TEST_F (QuitFlow, SaveFailuresKeepTheApplicationOpen)
{
    edit();
    flow.confirmAndQuit (processor.get());
    answer ("Save");
    // A folder that cannot be created: a file stands where the folder should be.
    dir.file ("blocker").replaceWithText ("x");
    chooser (dir.file ("blocker/session.twsession"));
    ASSERT_EQ (boxes.size(), 2u);
    EXPECT_EQ (boxes[1].title, "Could Not Save Session");
    EXPECT_TRUE (boxes[1].message.isNotEmpty());
    EXPECT_EQ (boxes[1].buttons, juce::StringArray { "OK" });
    EXPECT_FALSE (events.contains ("quit"));
    EXPECT_TRUE (processor->hasUnsavedUserEditsFlag());
}

TEST_F (QuitFlow, SaveToTheCurrentSessionFile)
{
    const auto file = dir.file ("current.twsession");
    juce::String error;
    ASSERT_TRUE (processor->saveSessionFile (file, 0.5f, 0.8f, error)) << error;
    edit();
    flow.confirmAndQuit (processor.get());
    answer ("Save");
    EXPECT_EQ (chooser, nullptr);
    EXPECT_FALSE (processor->hasUnsavedUserEditsFlag());
    EXPECT_TRUE (events.contains ("quit"));

    SessionSnapshotData saved;
    ASSERT_TRUE (SessionSerializer::loadFromFile (file, saved, error)) << error;
    ASSERT_EQ (saved.document.lines.size(), 1u);
    EXPECT_EQ (saved.document.lines[0].text, "an edit");
}

TEST_F (QuitFlow, DiscardWithNothingSavedForgetsTheStoredState)
{
    juce::String error;
    ASSERT_TRUE (processor->loadSongFile (wav ("song.wav"), error, false)) << error;
    processor->clearCurrentSession (false, nullptr);
    edit();
    flow.confirmAndQuit (processor.get());
    answer ("Discard");
    EXPECT_TRUE (events.contains ("forget"));
    EXPECT_FALSE (events.contains ("store"));
    EXPECT_TRUE (events.joinIntoString (",").endsWith ("settings,quit"));
    EXPECT_FALSE (processor->hasLoadedSessionContent());
}

TEST_F (QuitFlow, DiscardReturnsToTheSavedSessionAndStoresIt)
{
    const auto file = dir.file ("saved.twsession");
    juce::String error;
    processor->getDocument().setLines ({ wordTimedLine ("saved line", 1000, { { "saved", 1000 } }) });
    ASSERT_TRUE (processor->saveSessionFile (file, 0.5f, 0.8f, error)) << error;
    edit();
    flow.confirmAndQuit (processor.get());
    answer ("Discard");
    EXPECT_TRUE (events.contains ("store"));
    EXPECT_TRUE (events.contains ("quit"));
    ASSERT_EQ (processor->getDocument().getState().lines.size(), 1u);
    EXPECT_EQ (processor->getDocument().getState().lines[0].text, "saved line");
}

TEST_F (QuitFlow, DiscardFailureWhenTheSavedSessionIsUnreadable)
{
    const auto file = dir.file ("saved.twsession");
    juce::String error;
    ASSERT_TRUE (processor->saveSessionFile (file, 0.5f, 0.8f, error)) << error;
    edit();
    file.replaceWithText ("not json");
    SessionSerializer::getBackupFileFor (file).deleteFile();
    flow.confirmAndQuit (processor.get());
    answer ("Discard");
    ASSERT_EQ (boxes.size(), 2u);
    EXPECT_EQ (boxes[1].title, "Could Not Discard Edits");
    EXPECT_TRUE (boxes[1].message.startsWith ("Could not restore saved session \"saved.twsession\": ")) << boxes[1].message;
    EXPECT_FALSE (events.contains ("quit"));
}

TEST_F (QuitFlow, UnwritableRecoverySnapshotKeepsTheApplicationOpen)
{
    juce::String error;
    ASSERT_TRUE (processor->loadSongFile (wav ("song.wav"), error, false)) << error;
    // The autosave's folder cannot exist: a file is in its way.
    const auto blocked = dir.file ("not-a-folder");
    blocked.replaceWithText ("x");
    processor->setAutosaveFileForTests (blocked.getChildFile ("autosave.cvtsong"));

    flow.confirmAndQuit (processor.get());
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0].title, "Could Not Save Recovery Snapshot");
    EXPECT_TRUE (boxes[0].message.startsWith ("Tunewright could not write an automatic recovery backup:\n"));
    EXPECT_TRUE (boxes[0].message.endsWith ("\n\nTunewright stayed open so your session is not lost."));
    EXPECT_FALSE (events.contains ("quit"));
}

} // namespace
} // namespace cvt::tunewright
