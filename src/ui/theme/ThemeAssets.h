// Shared theme artwork and the drawing helpers built on it: the textured panel
// background every work-area component paints behind itself (transport bar, side
// panel cards, timeline, visualiser, lyric window, editor), the circular
// visualiser's ring artwork, the maker logo in the editor header, and the chord
// colour rule used by the timeline's chord lane, the ribbon and the visualiser.
#pragma once

#include "ui/theme/ThemePalette.h"

#include <juce_graphics/juce_graphics.h>

namespace cvt::tunewright::ThemeAssets
{

// The three images are made once on first use and kept until the process ends.
// Callers still test isValid() and draw nothing for an invalid image.
juce::Image getMainBackgroundImage();
juce::Image getRoundWaveformImage();
juce::Image getBrandLogoImage();

// One textured work-area panel: dark base, the background texture at an opacity
// that follows the palette's brightness, a dark overlay, and an accent outline.
// Nothing is drawn for an empty area.
void drawWorkAreaBackground (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius,
                             const ThemePalette& palette, float imageOpacity, float overlayAlpha);

// drawWorkAreaBackground with the texture given by the caller (tests pass a plain
// image to measure the compositing; an invalid image leaves the texture out).
void drawWorkAreaBackgroundWith (const juce::Image& texture, juce::Graphics& g, juce::Rectangle<float> area,
                                 float cornerRadius, const ThemePalette& palette, float imageOpacity,
                                 float overlayAlpha);

// The opacity the texture is drawn at: imageOpacity x brightness (brightness held
// to 0.35...1), then held to 0.15...0.92 so the texture neither vanishes nor
// drowns the overlay.
float textureOpacity (float imageOpacity, float brightness);

// Colour of a chord label: its root's pitch-class colour, tinted towards violet for
// minor chords; muted for "no chord" labels; the primary accent for labels that do
// not start with a note name.
juce::Colour chordColourForLabel (const juce::String& label, const ThemePalette& palette);

} // namespace cvt::tunewright::ThemeAssets
