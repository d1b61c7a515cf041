// The neon button look with a smaller label font, for the lyrics view's many
// narrow buttons ("A+" is 30 pixels wide): the framework's text-button font
// for a 30-pixel button is 16 pixels high, which cuts most of their labels to
// an ellipsis. Used by LyricWindowContent on its own buttons only.
#pragma once

#include "ui/theme/NeonLookAndFeel.h"

namespace cvt::tunewright
{

class LyricWindowButtonLookAndFeel : public NeonButtonLookAndFeel
{
public:
    static constexpr float maximumFontHeight = 12.5f;

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
};

} // namespace cvt::tunewright
