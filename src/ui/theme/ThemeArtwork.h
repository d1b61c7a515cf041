// Our own artwork for the theme, drawn by code at first use instead of shipped as
// image files: the panel texture, the visualiser's ring and the maker logo.
// ThemeAssets caches the results; nothing else should call these per paint.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace cvt::tunewright::ThemeArtwork
{

// Sizes the cache renders at: the texture is scaled to fill panels of any size,
// the ring is drawn at about 2.5 x the visualiser's radius, and the logo at twice
// the header's 126 x 42 logo box so that it stays sharp on dense screens.
inline constexpr int panelTextureWidth = 960;
inline constexpr int panelTextureHeight = 600;
inline constexpr int roundWaveformSide = 512;
inline constexpr int brandLogoWidth = 252;
inline constexpr int brandLogoHeight = 84;

// Opaque dark haze with cyan and violet wisps, a faint dot grid and grain.
juce::Image renderPanelTexture (int width, int height);

// Transparent square with a ring of radial waveform bars around an empty centre.
juce::Image renderRoundWaveform (int side);

// Transparent "CORVANTIS" wordmark with a ring emblem.
juce::Image renderBrandLogo (int width, int height);

} // namespace cvt::tunewright::ThemeArtwork
