/*
 * Sets one background colour for both toggle states and white text for both, so toggling alone
 * never changes the button's colours.
 */
#include "ui/theme/ButtonColours.h"

namespace cvt::tunewright
{

void colourTextButton (juce::Button& button, juce::Colour colour)
{
    button.setColour (juce::TextButton::buttonColourId, colour);
    button.setColour (juce::TextButton::buttonOnColourId, colour);
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
}

} // namespace cvt::tunewright
