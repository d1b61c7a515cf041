// LyricWindow: the separate top-level window that shows the lyrics view
// (LyricWindowContent) when it is not docked in the main editor. It has its
// own neon look-and-feel and palette copy, reports its bounds whenever it is
// moved or resized (so that the editor can store them with the session), and is
// hidden rather than destroyed when closed. The main editor creates it on first
// use and keeps it.
#pragma once

#include "ui/lyrics/LyricWindowContent.h"
#include "ui/theme/NeonLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace cvt::tunewright
{

class LyricWindow : public juce::DocumentWindow
{
public:
    static constexpr int initialWidth = 640;
    static constexpr int initialHeight = 560;

    // Opens centred on screen at 640 x 560, visible at once.
    LyricWindow (PracticeEngine& engine, SongDocument& document, const ThemePalette& palette);
    ~LyricWindow() override;

    // Optional. When onClosed is unset the close button just hides the window.
    std::function<void()> onClosed;
    // Called with getWindowStateAsString() after every move or resize, except
    // while restoreBoundsFromString is at work.
    std::function<void (const juce::String& windowState)> onBoundsChanged;

    // Copies the palette into the window's look-and-feel and the content.
    void setTheme (const ThemePalette& palette);
    const ThemePalette& getTheme() const noexcept { return palette; }

    // Applies a state string saved by getWindowStateAsString, then keeps the
    // window on the display that holds it (shrunk and moved inside its user
    // area). An empty text does nothing.
    void restoreBoundsFromString (const juce::String& windowState);

    LyricWindowContent& getContent() noexcept { return *content; }

    void closeButtonPressed() override;
    void moved() override;
    void resized() override;

private:
    void reportBounds();

    ThemePalette palette;
    NeonButtonLookAndFeel lookAndFeel;
    LyricWindowContent* content = nullptr;  // owned by the window as its content component
    bool restoring = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LyricWindow)
};

} // namespace cvt::tunewright
