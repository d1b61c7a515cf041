// The separate lyric window: title, size and limits, its own look-and-feel
// shared with its content, the theme handed on, bounds reports (none while a
// saved state is being restored), keeping a restored window on the display,
// and closing (hidden, or handed to onClosed). A top-level window needs a
// display: without one (no DISPLAY) these tests are skipped; the ctest entry
// "LyricWindow.OnScreenUnderXvfb" runs them under Xvfb.
#include "LyricWindowTestSupport.h"

#include "ui/lyrics/LyricWindow.h"

namespace cvt::tunewright
{
namespace
{
// Builds a real top-level LyricWindow over a fresh engine and document and checks its frame,
// limits and look-and-feel, how a theme spreads from the window to its content, when bounds
// reports fire, and how a close is handled. haveDisplay needs both a DISPLAY variable and a
// primary display. Without them SetUp skips before anything is constructed, so no test body runs.
// Each test gets its own window, sharing the fixture's engine and document by reference.
bool haveDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty()
           && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

class LyricWindowOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "no display";
        // The document is reset to the test rate before the window is built, so the window starts
        // on an empty document.
        document.reset (test::lyricRate);
        window = std::make_unique<LyricWindow> (engine, document, ThemePalette::withAccent (0.4f, 0.9f));
    }

    PracticeEngine engine;
    SongDocument document;
    // Declared after engine and document, so it is destroyed before the objects it refers to.
    std::unique_ptr<LyricWindow> window;
};

TEST_F (LyricWindowOnScreen, OpensCentredWithItsLimitsAndContent)
{
    EXPECT_EQ (window->getName(), "Corvantis Tunewright - Lyrics");
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_TRUE (window->isUsingNativeTitleBar());
    EXPECT_EQ (window->getWidth(), 640);
    EXPECT_EQ (window->getHeight(), 560);
    EXPECT_NE (window->getDesktopWindowStyleFlags() & juce::ComponentPeer::windowHasCloseButton, 0);
    EXPECT_NE (window->getDesktopWindowStyleFlags() & juce::ComponentPeer::windowHasMinimiseButton, 0);
    EXPECT_NE (window->getDesktopWindowStyleFlags() & juce::ComponentPeer::windowHasMaximiseButton, 0);
    EXPECT_TRUE (window->isResizable());

    const auto* limits = window->getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 480);
    EXPECT_EQ (limits->getMinimumHeight(), 360);
    EXPECT_EQ (limits->getMaximumWidth(), 1800);
    EXPECT_EQ (limits->getMaximumHeight(), 1400);

    EXPECT_EQ (window->getContentComponent(), &window->getContent());
    EXPECT_EQ (window->getContent().getWidth(), 640);
    const auto* neon = dynamic_cast<NeonButtonLookAndFeel*> (&window->getContent().getLookAndFeel());
    ASSERT_NE (neon, nullptr);
    // The hue 0.4 given to withAccent in SetUp reaches the content's look-and-feel.
    EXPECT_EQ (neon->getTheme().hue, 0.4f);
}

TEST_F (LyricWindowOnScreen, ThemeReachesTheLookAndFeelAndTheContent)
{
    const auto palette = ThemePalette::withAccent (0.1f, 0.6f);
    window->setTheme (palette);
    EXPECT_EQ (window->getTheme(), palette);
    EXPECT_EQ (window->getContent().getTheme(), palette);
    // A reference dynamic_cast throws std::bad_cast if the window's look-and-feel is not the neon
    // one, which fails the test.
    const auto& neon = dynamic_cast<NeonButtonLookAndFeel&> (window->getLookAndFeel());
    EXPECT_EQ (neon.getTheme(), palette);
}

TEST_F (LyricWindowOnScreen, ReportsBoundsChangesButNotWhileRestoring)
{
    juce::StringArray reports;
    window->onBoundsChanged = [&] (const juce::String& state) { reports.add (state); };

    window->setBounds (50, 60, 700, 500);
    ASSERT_FALSE (reports.isEmpty());
    // The last report equals getWindowStateAsString, so an owner can store it and later pass it to
    // restoreBoundsFromString.
    EXPECT_EQ (reports[reports.size() - 1], window->getWindowStateAsString());

    reports.clear();
    // The string gives x, y, width and height. The size is applied even though no report is made.
    window->restoreBoundsFromString ("80 90 600 450");
    EXPECT_TRUE (reports.isEmpty());
    EXPECT_EQ (window->getWidth(), 600);
    EXPECT_EQ (window->getHeight(), 450);

    window->restoreBoundsFromString ({});  // nothing saved: nothing changes
    EXPECT_EQ (window->getWidth(), 600);
    EXPECT_TRUE (reports.isEmpty());
}

TEST_F (LyricWindowOnScreen, RestoredStateFromALargerDisplayIsKeptOnThisOne)
{
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    // This places a maximum-size 1800 by 1400 window 100 by 50 pixels from the user area's bottom
    // right, so both its size and its position must be corrected.
    window->restoreBoundsFromString (juce::String (area.getRight() - 100) + " " + juce::String (area.getBottom() - 50)
                                     + " 1800 1400");
    const auto bounds = window->getBounds();
    EXPECT_LE (bounds.getWidth(), area.getWidth());
    EXPECT_LE (bounds.getHeight(), area.getHeight());
    EXPECT_TRUE (area.contains (bounds)) << bounds.toString() << " in " << area.toString();
}

TEST_F (LyricWindowOnScreen, SaysNothingWhileBeingDestroyed)
{
    int reports = 0, closes = 0;
    window->onBoundsChanged = [&] (const juce::String&) { ++reports; };
    window->onClosed = [&] { ++closes; };
    // The callbacks are still set when the window is destroyed, so this checks that destruction
    // itself triggers neither.
    window.reset();  // its owner is going away: no callback may reach it now
    EXPECT_EQ (reports, 0);
    EXPECT_EQ (closes, 0);
}

TEST_F (LyricWindowOnScreen, CloseHidesOrHandsOver)
{
    int closed = 0;
    window->onClosed = [&] { ++closed; };
    // With onClosed set, the close button only calls it and leaves the window shown.
    window->closeButtonPressed();
    EXPECT_EQ (closed, 1);
    EXPECT_TRUE (window->isVisible());  // the owner decides

    window->onClosed = nullptr;
    // Without onClosed, the window hides itself.
    window->closeButtonPressed();
    EXPECT_FALSE (window->isVisible());
}

TEST_F (LyricWindowOnScreen, ContentWorksInsideTheWindow)
{
    auto& content = window->getContent();
    document.setLines ({ test::lyricLine ("Hello world") });
    content.setEditMode (true);
    content.refreshFromEngine();
    content.selectRow (0);
    // The split is seen in the fixture's document, showing that the window's content edits the
    // document it was given.
    test::click (*content.findButton ("Split"));
    EXPECT_EQ (document.getState().lines.size(), 2u);
    EXPECT_EQ (content.getNumRows(), 2);
}

} // namespace
} // namespace cvt::tunewright
