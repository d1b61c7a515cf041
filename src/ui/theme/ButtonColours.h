// The colouring every coloured text button in the program shares: one colour
// whether on or off (the state shows in the colour the caller picks), white text.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cvt::tunewright
{

void colourTextButton (juce::Button& button, juce::Colour colour);

} // namespace cvt::tunewright
