// NeonButtonLookAndFeel: the look-and-feel the main editor installs on itself (and
// the lyric window on itself) so that every text button and toggle in the
// application is drawn in the neon style, and framework widgets (menus, tooltips,
// sliders, text editors, alert windows) pick up the theme's colours.
#pragma once

#include "ui/theme/ThemePalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace cvt::tunewright
{

class NeonButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    NeonButtonLookAndFeel();
    explicit NeonButtonLookAndFeel (const ThemePalette& palette);

    // Copies the palette and recolours the framework colour defaults from it.
    // Components using this look-and-feel must be repainted by the caller.
    void setTheme (const ThemePalette& palette);
    const ThemePalette& getTheme() const noexcept { return palette; }

    // A text button's colour: buttonOnColourId while toggled on, if the button
    // sets one; otherwise buttonColourId. This look-and-feel's own default for both
    // is transparent, which means "use the accent rule" (cyan when active).
    static juce::Colour ownButtonColour (const juce::Button& button);

    // Toggled on, or labelled "Play" / "Pause" (the transport's play button glows
    // as active whatever its toggle state).
    static bool isActiveButton (const juce::Button& button);

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

private:
    ThemePalette palette;
};

} // namespace cvt::tunewright
