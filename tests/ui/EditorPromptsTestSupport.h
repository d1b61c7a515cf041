// Helpers for the editor's prompt and chooser tests: a processor and editor
// whose autosave, settings and home folder live in a temporary folder, and a
// script that stands in for the user at the editor's dialog seam, recording
// every message box and file chooser and answering them from the test.
#pragma once

#include "app/ProcessorSessionTestSupport.h"
#include "support/ModelHostHarness.h"
#include "ui/editor/PluginEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace cvt::tunewright::test
{

// The editor's choosers start in the user's music and documents folders,
// which JUCE takes from HOME: for the whole run that is a temporary folder.
class UiHomeFolderSandbox : public ::testing::Environment
{
public:
    void SetUp() override
    {
        home = juce::File::createTempFile ("tunewright-ui-home");
        home.createDirectory();
        if (const char* previous = std::getenv ("HOME"))
            previousHome = previous;
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        if (previousHome.isNotEmpty())
            ::setenv ("HOME", previousHome.toRawUTF8(), 1);
        home.deleteRecursively();
    }

private:
    juce::File home;
    juce::String previousHome;
};

// "a | b | c": lists compared as one text, so a failure shows them whole.
inline juce::String joined (const juce::StringArray& items)
{
    return items.joinIntoString (" | ");
}

struct RecordedBox
{
    juce::String title;
    juce::String message;
    juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon;
    juce::StringArray buttons;
    std::function<void (int)> answer;
    bool answered = false;
};

struct RecordedChooser
{
    ChooserRequest request;
    std::function<void (const juce::Array<juce::File>&)> answer;
    bool answered = false;
};

// Stands in for the user. Message boxes and choosers are recorded in the
// order they were opened; the test answers the newest open one.
class DialogScript
{
public:
    void install (EditorDialogs& dialogs)
    {
        dialogs.showMessageBox = [this] (const juce::MessageBoxOptions& options, std::function<void (int)> done)
        {
            RecordedBox box;
            box.title = options.getTitle();
            box.message = options.getMessage();
            box.icon = options.getIconType();
            for (int i = 0; i < options.getNumButtons(); ++i)
                box.buttons.add (options.getButtonText (i));
            box.answer = std::move (done);
            boxes.push_back (std::move (box));
            events.add ("box: " + boxes.back().title);
        };
        dialogs.launchChooser = [this] (const ChooserRequest& request,
                                        std::function<void (const juce::Array<juce::File>&)> done)
        {
            choosers.push_back ({ request, std::move (done) });
            events.add ("chooser: " + request.title);
        };
    }

    // Presses the button with this text on the newest unanswered box. The
    // result code is the one juce::MessageBoxOptions gives that button.
    void press (const juce::String& buttonText)
    {
        auto& box = openBox();
        const int index = box.buttons.indexOf (buttonText);
        ASSERT_GE (index, 0) << "no button \"" << buttonText << "\" on \"" << box.title << "\"";
        box.answered = true;
        if (box.answer)   // a box that only informs may come without a completion
            box.answer ((index + 1) % box.buttons.size());
    }

    // Closes the newest unanswered box without pressing a button.
    void dismiss()
    {
        auto& box = openBox();
        box.answered = true;
        if (box.answer)
            box.answer (0);
    }

    void choose (const juce::Array<juce::File>& files)
    {
        auto& chooser = openChooser();
        chooser.answered = true;
        chooser.answer (files);
    }

    void choose (const juce::File& file) { choose (juce::Array<juce::File> { file }); }
    void cancelChooser() { choose (juce::Array<juce::File>()); }

    RecordedBox& openBox()
    {
        for (auto it = boxes.rbegin(); it != boxes.rend(); ++it)
            if (! it->answered)
                return *it;
        ADD_FAILURE() << "no message box is open";
        static RecordedBox none;
        none.answer = [] (int) {};
        return none;
    }

    RecordedChooser& openChooser()
    {
        for (auto it = choosers.rbegin(); it != choosers.rend(); ++it)
            if (! it->answered)
                return *it;
        ADD_FAILURE() << "no file chooser is open";
        static RecordedChooser none;
        none.answer = [] (const juce::Array<juce::File>&) {};
        return none;
    }

    int openBoxCount() const
    {
        return (int) std::count_if (boxes.begin(), boxes.end(), [] (const RecordedBox& b) { return ! b.answered; });
    }

    int openChooserCount() const
    {
        return (int) std::count_if (choosers.begin(), choosers.end(),
                                    [] (const RecordedChooser& c) { return ! c.answered; });
    }

    std::vector<RecordedBox> boxes;
    std::vector<RecordedChooser> choosers;
    juce::StringArray events;   // "box: <title>" / "chooser: <title>", in order
};

// A processor in the fixture's folder and an editor on it whose dialogs the
// script answers.
class EditorFixture : public SessionFixture
{
protected:
    EditorFixture() { makeEditor(); }

    ~EditorFixture() override
    {
        editor.reset();
        test::restoreModelSettings();
    }

    void makeEditor()
    {
        // What follows a read is under test here; reading off the message
        // thread has tests of its own.
        processor->getMediaPreloader().setReadsInline (true);
        editor.reset();
        editor = std::make_unique<TunewrightAudioProcessorEditor> (*processor);
        script = DialogScript();
        script.install (editor->getDialogs());
    }

    // A song loaded cleanly (no unsaved edits).
    juce::File loadSong (const juce::String& name = "first.wav")
    {
        const auto file = wav (name);
        juce::String error;
        EXPECT_TRUE (processor->loadSongFile (file, error, false)) << error;
        return file;
    }

    // A user edit the session has not saved.
    void makeUserEdit (const char* text = "an unsaved line")
    {
        processor->getDocument().setLines ({ wordTimedLine (text, 1000, { { "an", 1000 } }) });
        ASSERT_TRUE (processor->hasUnsavedUserEditsFlag());
    }

    juce::String firstLineText() const
    {
        const auto& lines = processor->getDocument().getState().lines;
        return lines.empty() ? juce::String() : lines.front().text;
    }

    juce::String songName() const { return processor->getSongPath().fromLastOccurrenceOf ("/", false, false); }

    std::unique_ptr<TunewrightAudioProcessorEditor> editor;
    DialogScript script;
};

} // namespace cvt::tunewright::test
