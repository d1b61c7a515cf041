// CircularVisualiserCache; see CircularVisualiserCache.h.
#include "ui/CircularVisualiserCache.h"

#include "ui/ThemeAssets.h"

#include <cmath>

namespace cvt::tunewright
{
namespace
{
// The images hold one pixel per logical pixel. On a scaled display they would
// blur, so there the layers are drawn directly instead.
bool drawsOnePixelPerUnit (juce::Graphics& g)
{
    return std::abs (g.getInternalContext().getPhysicalPixelScaleFactor() - 1.0f) < 1.0e-4f;
}

void fillGlow (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour accent, float alpha)
{
    g.setGradientFill (juce::ColourGradient (accent.withAlpha (alpha), centre.x, centre.y, accent.withAlpha (0.0f),
                                             centre.x + 1.45f * radius, centre.y, true));
    g.fillEllipse (centre.x - 1.5f * radius, centre.y - 1.5f * radius, 3.0f * radius, 3.0f * radius);
}
} // namespace

void CircularVisualiserCache::drawBackground (juce::Graphics& g, juce::Rectangle<int> area,
                                              const ThemePalette& palette)
{
    if (area.isEmpty())
        return;
    if (! drawsOnePixelPerUnit (g))
    {
        ThemeAssets::drawWorkAreaBackground (g, area.toFloat(), backgroundCornerRadius, palette,
                                             backgroundImageOpacity, backgroundOverlayAlpha);
        return;
    }
    if (! background.isValid() || backgroundArea.getWidth() != area.getWidth()
        || backgroundArea.getHeight() != area.getHeight() || ! (backgroundPalette == palette))
    {
        background = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        juce::Graphics ig (background);
        ThemeAssets::drawWorkAreaBackground (ig, background.getBounds().toFloat(), backgroundCornerRadius, palette,
                                             backgroundImageOpacity, backgroundOverlayAlpha);
        backgroundPalette = palette;
    }
    backgroundArea = area;
    g.drawImageAt (background, area.getX(), area.getY());
}

void CircularVisualiserCache::drawGlow (juce::Graphics& g, juce::Point<float> centre, float radius,
                                        juce::Colour accent, float alpha)
{
    if (radius <= 0.0f || alpha <= 0.0f)
        return;
    if (! drawsOnePixelPerUnit (g))
    {
        fillGlow (g, centre, radius, accent, alpha);
        return;
    }
    // The image starts on whole pixels; the centre keeps its fraction inside it,
    // so that the blit needs no resampling.
    const int left = (int) std::floor (centre.x - 1.5f * radius) - 1;
    const int top = (int) std::floor (centre.y - 1.5f * radius) - 1;
    const juce::Point<float> inImage (centre.x - (float) left, centre.y - (float) top);
    if (! glow.isValid() || glowRadius != radius || glowAccent != accent || glowCentreInImage != inImage)
    {
        const int side = (int) std::ceil (3.0f * radius) + 3;
        glow = juce::Image (juce::Image::ARGB, side, side, true);
        juce::Graphics ig (glow);
        fillGlow (ig, inImage, radius, accent, 1.0f);
        glowRadius = radius;
        glowAccent = accent;
        glowCentreInImage = inImage;
    }
    g.setOpacity (std::min (alpha, 1.0f));
    g.drawImageAt (glow, left, top);
    g.setOpacity (1.0f);
}

} // namespace cvt::tunewright
