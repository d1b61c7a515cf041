// Free drawing functions for the neon buttons: the rounded glowing text button,
// the plain colour swatch and the tick-box toggle. NeonButtonLookAndFeel calls
// them for juce buttons; components that draw button-like areas themselves can
// call them directly with the state they know.
#pragma once

#include "ui/theme/ThemePalette.h"

#include <juce_graphics/juce_graphics.h>

namespace cvt::tunewright
{

struct NeonButtonState
{
    juce::Colour ownColour;   // the colour the button was given; transparent when none
    bool active = false;      // toggled on, or a "Play" / "Pause" button
    bool enabled = true;
    bool over = false;        // mouse over (also true while pressed)
    bool down = false;        // pressed
};

// The colour a text button glows in when not pressed: its own colour if that is
// visible against the black fill, otherwise cyan when active, else the primary accent.
juce::Colour neonButtonBaseColour (const NeonButtonState& state, const ThemePalette& palette);

// Glow ring, black body and outline of a text button; nothing for an area of 2
// pixels or less in either direction (the body sits 1 pixel inside the bounds).
void drawNeonButtonBackground (juce::Graphics& g, juce::Rectangle<float> bounds, const NeonButtonState& state,
                               const ThemePalette& palette);

// A button without text (a colour swatch): filled with its own colour, white rim.
void drawSwatchButtonBackground (juce::Graphics& g, juce::Rectangle<float> bounds, const NeonButtonState& state);

// White label centred in the button, up to two lines, narrowed to no less
// than neonLabelMinimumHorizontalScale of its width before it would be cut;
// nothing when the button is too small to have a body.
void drawNeonButtonText (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& text,
                         const juce::Font& font, bool enabled);
inline constexpr float neonLabelMinimumHorizontalScale = 0.8f;
// Whether drawNeonButtonText shows the whole one-line label in these bounds.
bool neonLabelFits (juce::Rectangle<int> bounds, const juce::String& text, const juce::Font& font);

// The tick box's side for a toggle of the given height, and the font height of its label.
float neonToggleBoxSize (float height);
float neonToggleFontHeight (float height);

// Tick box at the left (cyan rim and white check when ticked), label to its right.
// The font's height should be neonToggleFontHeight (bounds height).
void drawNeonToggle (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& text,
                     const juce::Font& font, bool ticked, const NeonButtonState& state,
                     const ThemePalette& palette);

} // namespace cvt::tunewright
