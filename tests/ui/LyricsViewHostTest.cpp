// The lyrics view's host without an editor: docked, the view is made once,
// wired once, shown with the stored values and hidden by Escape, and the editor
// hears when to give the visualiser its place back; what the session records
// comes from the view the user had in front, else from the stored values. On
// a display (the "LyricWindow.OnScreenUnderXvfb" entry) the view also moves
// between its own window and the main window, keeping its edit mode.
#include "LyricWindowTestSupport.h"

#include "ui/editor/LyricsViewHost.h"

namespace cvt::tunewright
{
namespace
{
class LyricsViewHostTest : public ::testing::Test
{
protected:
    LyricsViewHostTest()
    {
        document.reset (test::lyricRate);
        parent.setSize (800, 600);
        stored.lyricFontSize = 24.0f;
        stored.followMode = false;
        stored.lyricWindowBounds = "10 10 640 560";
    }

    void makeHost (bool startDocked)
    {
        host = std::make_unique<LyricsViewHost> (engine, document, parent, startDocked);
        host->wireContent = [this] (LyricWindowContent&) { ++wired; };
        host->onPresentationChanged = [this] { ++presentationChanges; };
        host->onDockedShowingChanged = [this] (bool showing) { dockedShowingReports.push_back (showing); };
    }

    PracticeEngine engine;
    SongDocument document;
    juce::Component parent;
    PresentationState stored;
    ThemePalette palette = ThemePalette::withAccent (0.3f, 0.8f);
    std::unique_ptr<LyricsViewHost> host;
    int wired = 0;
    int presentationChanges = 0;
    std::vector<bool> dockedShowingReports;
};

TEST_F (LyricsViewHostTest, DockedTheViewIsMadeOnceShownWithTheStoredValuesAndHiddenByEscape)
{
    makeHost (true);
    EXPECT_FALSE (host->describe (stored).showing);
    EXPECT_FLOAT_EQ (host->describe (stored).fontSize, 24.0f);
    EXPECT_EQ (host->describe (stored).windowBounds, "10 10 640 560") << "no window yet: the stored place stays";

    host->open (true, stored, palette);
    auto* view = host->getDockedView();
    ASSERT_NE (view, nullptr);
    EXPECT_EQ (view->getParentComponent(), &parent);
    EXPECT_TRUE (view->isVisible());
    EXPECT_TRUE (view->isDockedMode());
    EXPECT_TRUE (view->isEditMode());
    EXPECT_FLOAT_EQ (view->getFontSize(), 24.0f);
    EXPECT_FALSE (view->isFollowMode());
    EXPECT_EQ (host->getWindow(), nullptr);
    EXPECT_EQ (dockedShowingReports, std::vector<bool> { true });
    EXPECT_EQ (presentationChanges, 1);

    host->setDockedBounds ({ 5, 6, 300, 200 });
    EXPECT_EQ (view->getBounds(), juce::Rectangle<int> (5, 6, 300, 200));

    // The user's own font size is what the session records while the view shows.
    view->setFontSize (30.0f);
    EXPECT_TRUE (host->describe (stored).showing);
    EXPECT_FLOAT_EQ (host->describe (stored).fontSize, 30.0f);

    EXPECT_TRUE (host->closeForEscape());
    EXPECT_FALSE (view->isVisible());
    EXPECT_EQ (dockedShowingReports, (std::vector<bool> { true, false }));
    EXPECT_EQ (presentationChanges, 2);
    EXPECT_FALSE (host->closeForEscape()) << "nothing left to close";
    EXPECT_EQ (presentationChanges, 2);

    host->open (false, stored, palette);
    EXPECT_EQ (host->getDockedView(), view) << "made once, then shown again";
    EXPECT_FALSE (view->isEditMode());
    EXPECT_EQ (wired, 1);
}

TEST_F (LyricsViewHostTest, HidingWithoutADockedViewStillGivesTheVisualiserItsPlace)
{
    makeHost (false);
    host->hideDocked();
    EXPECT_EQ (dockedShowingReports, std::vector<bool> { false });
    EXPECT_FALSE (host->closeForEscape());
}

TEST_F (LyricsViewHostTest, TheDockedViewLeavesItsParentWithTheHost)
{
    makeHost (true);
    host->open (false, stored, palette);
    ASSERT_EQ (parent.getNumChildComponents(), 1);
    host.reset();
    EXPECT_EQ (parent.getNumChildComponents(), 0);
}

bool haveDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty()
           && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

class LyricsViewHostOnScreen : public LyricsViewHostTest
{
protected:
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "no display";
    }
};

TEST_F (LyricsViewHostOnScreen, TheViewMovesBetweenItsWindowAndTheMainWindowKeepingItsEditMode)
{
    makeHost (false);
    host->open (true, stored, palette);
    auto* window = host->getWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (window->getContent().isEditMode());
    EXPECT_FALSE (window->getContent().isDockedMode());
    EXPECT_FLOAT_EQ (window->getContent().getFontSize(), 24.0f);
    EXPECT_TRUE (host->describe (stored).showing);
    EXPECT_EQ (host->describe (stored).windowBounds, window->getWindowStateAsString());

    host->toggleDock (stored, palette);
    EXPECT_TRUE (host->isDocked());
    EXPECT_FALSE (window->isVisible());
    ASSERT_NE (host->getDockedView(), nullptr);
    EXPECT_TRUE (host->getDockedView()->isVisible());
    EXPECT_TRUE (host->getDockedView()->isEditMode());

    host->toggleDock (stored, palette);
    EXPECT_FALSE (host->isDocked());
    EXPECT_FALSE (host->getDockedView()->isVisible());
    EXPECT_EQ (host->getWindow(), window) << "the window is kept, not made again";
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (window->getContent().isEditMode());
    EXPECT_EQ (wired, 2) << "each view wired once";

    // Closing the window hides it and tells the session.
    const auto before = presentationChanges;
    window->closeButtonPressed();
    EXPECT_FALSE (window->isVisible());
    EXPECT_GT (presentationChanges, before);
    EXPECT_FALSE (host->describe (stored).showing);
}

} // namespace
} // namespace cvt::tunewright
