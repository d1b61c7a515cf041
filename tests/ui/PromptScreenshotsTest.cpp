// Real prompts on a real (virtual) screen: the editor in a desktop window with
// its default dialogs (JUCE alert windows), captured with imagemagick's import.
// It shows the startup recovery offer (raised by the editor's first timer tick
// on screen), the save prompt of the replacement guard, the speech model
// download prompt and the download in progress against a model host on
// 127.0.0.1, and the alignment review dialog with a proposal and after
// applying it. Runs only when TUNEWRIGHT_SCREENSHOT_DIR names a folder and a
// display is present (prompt_screenshots_under_xvfb.sh, CTest label "gui").
#include "EditorPromptsTestSupport.h"

#include "support/ModelHostHarness.h"
#include "ui/review/AlignmentReviewDialog.h"

#include <cstdlib>

namespace cvt::tunewright
{
namespace
{
using test::pumpFor;
using test::pumpUntil;

template <typename WindowType>
WindowType* findOnDesktop()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = dynamic_cast<WindowType*> (desktop.getComponent (i)); window != nullptr && window->isShowing())
            return window;
    return nullptr;
}

class PromptScreenshots : public test::SessionFixture
{
protected:
    void SetUp() override
    {
        const char* shots = std::getenv ("TUNEWRIGHT_SCREENSHOT_DIR");
        if (shots == nullptr || *shots == 0 || std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "set TUNEWRIGHT_SCREENSHOT_DIR and run under a display (prompt_screenshots_under_xvfb.sh)";
        folder = juce::File (juce::String::fromUTF8 (shots));
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override
    {
        editor.reset();
        test::restoreModelSettings();
    }

    // The whole screen as it is now, after the windows have had time to paint.
    juce::Image capture (const juce::String& name)
    {
        pumpFor (800);
        const auto file = folder.getChildFile (name);
        file.deleteFile();
        juce::ChildProcess import;
        EXPECT_TRUE (import.start (juce::StringArray { "import", "-window", "root", file.getFullPathName() }));
        EXPECT_TRUE (import.waitForProcessToFinish (30000));
        auto image = juce::ImageFileFormat::loadFrom (file);
        EXPECT_TRUE (image.isValid()) << name;
        return image;
    }

    // Presses a button of the alert window on screen, as a click would.
    void pressOnAlert (const juce::String& button)
    {
        auto* alert = findOnDesktop<juce::AlertWindow>();
        ASSERT_NE (alert, nullptr);
        alert->triggerButtonClick (button);
        EXPECT_TRUE (pumpUntil ([] { return findOnDesktop<juce::AlertWindow>() == nullptr; }, 5000));
    }

    juce::AlertWindow* waitForAlert (const juce::String& title)
    {
        pumpUntil ([] { return findOnDesktop<juce::AlertWindow>() != nullptr; }, 5000);
        auto* alert = findOnDesktop<juce::AlertWindow>();
        if (alert != nullptr)
            EXPECT_EQ (alert->getName(), title);
        else
            ADD_FAILURE() << "no alert window \"" << title << "\" appeared";
        return alert;
    }

    juce::File folder;
    std::unique_ptr<TunewrightAudioProcessorEditor> editor;
};

TEST_F (PromptScreenshots, RecoveryOfferSavePromptModelDownloadAndReviewDialog)
{
    // A standalone start that finds the autosave of an earlier run.
    {
        processor.reset();
        SessionSnapshotData autosave;
        autosave.savedAtEpochMs = juce::Time::currentTimeMillis();
        autosave.hasUnsavedUserEdits = true;
        autosave.document.lines = { test::wordTimedLine ("Recovered from the last run", 44100, {}) };
        juce::String error;
        ASSERT_TRUE (SessionSerializer::saveToFile (autosaveFile(), autosave, error)) << error;
        processor = makeProcessor (true);
    }

    editor = std::make_unique<TunewrightAudioProcessorEditor> (*processor);
    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    editor->setVisible (true);

    // 1. The first timer tick on screen offers the recovery.
    if (waitForAlert ("Recover Previous Unsaved Session?") == nullptr)
        return;
    capture ("recovery-offer.png");
    pressOnAlert ("Recover Session");
    EXPECT_EQ (editor->getBannerText(), "Recovered previous session.");

    // 2. The replacement guard before loading another song over unsaved edits.
    processor->getDocument().setLines ({ test::wordTimedLine ("An edit nobody saved", 44100, {}) });
    editor->handleSelectedAudioFile (wav ("Next Song.wav"));
    if (waitForAlert ("Save Changes Before Replacing Session?") == nullptr)
        return;
    capture ("save-prompt.png");
    pressOnAlert ("Cancel");

    // 3. The model download prompt, then the download running against a local
    //    host that stalls half way, so that its progress stays on screen.
    test::ScopedModelsDirectory models;
    test::TempDir served;
    const auto model = test::modelBytes (400'000, 5);
    test::writeBytes (served.file ("ggml-shot.bin"), model);
    test::LocalModelHost host (served.path(), R"([{"stallAfter": 200000, "stallSeconds": 20}])");
    ASSERT_TRUE (host.isRunning());
    test::offerModels (
        { test::specFor ("shot", "ggml-shot.bin", served.file ("ggml-shot.bin"), host.url ("ggml-shot.bin")) });

    editor->promptToDownloadWhisperModel (false);
    if (waitForAlert ("Download Local Whisper Model") == nullptr)
        return;
    capture ("model-download-prompt.png");
    pressOnAlert ("Download");
    EXPECT_EQ (editor->getBannerText(), "Downloading local Whisper model...");
    pumpFor (1500);
    capture ("model-download-progress.png");
    processor->getAnalysisManager().cancelAll();

    // 4. The alignment review dialog with a proposal for two of three lines.
    auto& document = processor->getDocument();
    auto timed = [] (const char* id, const char* text, int64_t start, int64_t end)
    {
        LyricLine line;
        line.id = id;
        line.text = text;
        line.startSample = start;
        line.endSample = end;
        line.timingLevel = TimingLevel::Line;
        return line;
    };
    document.setLines ({ timed ("line_1", "Hello darkness my old friend", 44100, 176400),
                         timed ("line_2", "I've come to talk with you again", 220500, 352800),
                         timed ("line_3", "Because a vision softly creeping", 396900, 529200) });
    auto p1 = timed ("line_1", "Hello darkness my old friend", 52920, 180810);
    auto p2 = timed ("line_2", "I have come to talk with you again", 224910, 361620);
    p2.reviewState = ReviewState::NeedsReview;
    document.storeAlignmentCandidate (processor->getSongGeneration(), document.getRevision(), { p1, p2 });

    editor->openAlignmentReviewDialog();
    ASSERT_TRUE (pumpUntil ([] { return findOnDesktop<juce::DialogWindow>() != nullptr; }, 5000));
    auto* dialog = findOnDesktop<juce::DialogWindow>();
    EXPECT_EQ (dialog->getName(), "Review Re-aligned Lyrics (Current -> Proposed)");
    auto* review = dynamic_cast<AlignmentReviewComponent*> (dialog->getContentComponent());
    ASSERT_NE (review, nullptr);
    capture ("review-dialog.png");

    review->getApplyButton().triggerClick();
    EXPECT_TRUE (pumpUntil ([] { return findOnDesktop<juce::DialogWindow>() == nullptr; }, 5000));
    EXPECT_EQ (editor->getBannerText(), "Applied alignment to 1 line(s).");
    EXPECT_EQ (document.getState().lines[0].startSample, 52920);
    capture ("review-applied.png");
}

} // namespace
} // namespace cvt::tunewright
