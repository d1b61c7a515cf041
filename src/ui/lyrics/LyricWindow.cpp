// LyricWindow; see LyricWindow.h.
#include "ui/lyrics/LyricWindow.h"

#include "ui/lyrics/LyricWindowRules.h"

namespace cvt::tunewright
{

LyricWindow::LyricWindow (PracticeEngine& engine, SongDocument& document, const ThemePalette& initialPalette)
    : juce::DocumentWindow ("Corvantis Tunewright - Lyrics", initialPalette.background,
                            juce::DocumentWindow::allButtons),
      palette (initialPalette),
      lookAndFeel (initialPalette)
{
    setLookAndFeel (&lookAndFeel);
    setUsingNativeTitleBar (true);

    // A raw pointer is kept for setTheme and getContent. The window owns the content, and false
    // keeps the window from resizing to fit it, so centreWithSize sets the size.
    content = new LyricWindowContent (engine, document);
    content->setTheme (palette);
    setContentOwned (content, false);

    setResizable (true, true);
    // The user can resize between 480 x 360 and 1800 x 1400.
    setResizeLimits (480, 360, 1800, 1400);
    centreWithSize (initialWidth, initialHeight);
    setVisible (true);
}

LyricWindow::~LyricWindow()
{
    // Taking the look-and-feel away below re-lays the window out; its owner is
    // being torn down and must not hear about that.
    onBoundsChanged = nullptr;
    onClosed = nullptr;
    // The content uses this window's look-and-feel: it must go first.
    clearContentComponent();
    // The pointer is cleared so that later calls skip the content the window has just deleted.
    content = nullptr;
    setLookAndFeel (nullptr);
}

void LyricWindow::setTheme (const ThemePalette& newPalette)
{
    palette = newPalette;
    lookAndFeel.setTheme (palette);
    setBackgroundColour (palette.background);
    if (content != nullptr)
        content->setTheme (palette);
    repaint();
}

void LyricWindow::restoreBoundsFromString (const juce::String& windowState)
{
    if (windowState.isEmpty())
        return;
    // While restoring is set, reportBounds stays silent, so the owner never hears about the state
    // or the clamp in between.
    restoring = true;
    restoreWindowStateFromString (windowState);
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getBounds()))
    {
        const auto kept = LyricWindowRules::keepOnDisplay (getBounds(), display->userArea);
        // setBounds is called only when clamping changed something, which avoids a needless move
        // or resize.
        if (kept != getBounds())
            setBounds (kept);
    }
    restoring = false;
}

void LyricWindow::closeButtonPressed()
{
    // The owner decides what closing means. Without an owner, the window is only hidden and keeps
    // its content.
    if (onClosed)
        onClosed();
    else
        setVisible (false);
}

void LyricWindow::moved()
{
    juce::DocumentWindow::moved();
    reportBounds();
}

void LyricWindow::resized()
{
    juce::DocumentWindow::resized();
    reportBounds();
}

void LyricWindow::reportBounds()
{
    if (! restoring && onBoundsChanged)
        onBoundsChanged (getWindowStateAsString());
}

} // namespace cvt::tunewright
