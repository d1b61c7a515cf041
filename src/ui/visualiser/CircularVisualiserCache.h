// Layers of the circular visualiser that change far less often than it is
// painted (30 times a second): the textured panel background, which depends
// only on the size and the theme, and the accent glow, whose shape depends only
// on the ring's radius and the accent (its strength, which follows the music,
// is applied as opacity when it is drawn). Each is rendered once into an image
// and blitted afterwards; filling the large radial gradient and scaling the
// panel texture on every paint cost more than the rest of the panel together.
// Used by CircularVisualiser::paint.
#pragma once

#include "ui/theme/ThemePalette.h"

#include <juce_graphics/juce_graphics.h>

namespace cvt::tunewright
{

class CircularVisualiserCache
{
public:
    // ThemeAssets::drawWorkAreaBackground over `area` with the visualiser's values.
    void drawBackground (juce::Graphics& g, juce::Rectangle<int> area, const ThemePalette& palette);
    // A radial gradient from `accent` at `alpha` in the centre to transparent at
    // 1.45 x radius, over the circle of 1.5 x radius.
    void drawGlow (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour accent, float alpha);

    static constexpr float backgroundCornerRadius = 12.0f;
    static constexpr float backgroundImageOpacity = 0.54f;
    static constexpr float backgroundOverlayAlpha = 0.52f;

    // Whole-pixel strips covering the ring between two radii around a centre
    // (a disc when inner is 0): a clip the renderer handles as fast as a rectangle.
    static juce::RectangleList<int> annulusStrips (juce::Point<float> centre, float inner, float outer);

private:
    juce::Image background;        // the panel with its rounded, anti-aliased border
    juce::Image backgroundOpaque;  // the same without alpha: its interior is copied, not blended
    juce::Rectangle<int> backgroundArea;
    ThemePalette backgroundPalette;

    juce::Image glow;
    juce::Point<float> glowCentreInImage;
    float glowRadius = 0.0f;
    juce::Colour glowAccent;
};

} // namespace cvt::tunewright
