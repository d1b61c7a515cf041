/*
 * Shows one coloured message over the work area and hides it when the countdown that show() starts
 * runs out or dismiss() is called. The stored text and error flag let a later theme change
 * recolour a visible banner.
 */
#include "ui/editor/StatusBanner.h"

namespace cvt::tunewright
{

StatusBanner::StatusBanner()
{
    setFont (juce::FontOptions (12.5f));
    setJustificationType (juce::Justification::centred);
}

void StatusBanner::show (const juce::String& text, bool isError, const ThemePalette& palette)
{
    message = text;
    error = isError;
    setText (text, juce::dontSendNotification);
    applyColours (palette);
    setVisible (true);
    // Raises the banner above its siblings without taking keyboard focus.
    toFront (false);
    // Every show restarts the full countdown, even while an earlier message is still up.
    ticksRemaining = shownTicks;
}

void StatusBanner::setTheme (const ThemePalette& palette)
{
    // Before any show the message is empty and the colours are left as they are.
    if (message.isNotEmpty())
        applyColours (palette);
}

void StatusBanner::applyColours (const ThemePalette& palette)
{
    setColour (juce::Label::textColourId, error ? palette.accentCoral : palette.accentCyan);
    setColour (juce::Label::backgroundColourId, palette.panelRaised.withAlpha (0.95f));
}

void StatusBanner::tick()
{
    // A zero count stays zero, so ticks before any show or after a dismiss do nothing; the banner
    // hides on the tick that takes the count from 1 to 0.
    if (ticksRemaining > 0 && --ticksRemaining == 0)
        setVisible (false);
}

bool StatusBanner::dismiss()
{
    if (! isVisible())
        return false;
    setVisible (false);
    ticksRemaining = 0;
    return true;
}

} // namespace cvt::tunewright
