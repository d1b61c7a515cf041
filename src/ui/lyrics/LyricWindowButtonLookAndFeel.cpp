// LyricWindowButtonLookAndFeel; see LyricWindowButtonLookAndFeel.h.
#include "ui/lyrics/LyricWindowButtonLookAndFeel.h"

namespace cvt::tunewright
{

juce::Font LyricWindowButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // The label is 60% of the button height, capped at 12.5: a 30-pixel button gets 12.5 instead
    // of 18, and a 20-pixel one gets 12.
    return withDefaultMetrics (juce::FontOptions (juce::jmin (maximumFontHeight, (float) buttonHeight * 0.6f)));
}

} // namespace cvt::tunewright
