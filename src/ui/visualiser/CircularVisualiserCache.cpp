// CircularVisualiserCache; see CircularVisualiserCache.h.
#include "ui/visualiser/CircularVisualiserCache.h"

#include "ui/theme/ThemeAssets.h"

#include <cmath>

namespace cvt::tunewright
{
namespace
{
// The images hold one pixel per logical pixel. On a scaled display they would
// blur, so there the layers are drawn directly instead.
bool drawsOnePixelPerUnit (juce::Graphics& g)
{
    // Allows for float rounding: a scale factor within 0.0001 of 1 still counts as one device
    // pixel per logical pixel.
    return std::abs (g.getInternalContext().getPhysicalPixelScaleFactor() - 1.0f) < 1.0e-4f;
}

void fillGlow (juce::Graphics& g, juce::Point<float> centre, float radius, juce::Colour accent, float alpha)
{
    // The gradient runs from full alpha at the centre to transparent 1.45 x radius to the right;
    // being radial, that distance holds in every direction.
    g.setGradientFill (juce::ColourGradient (accent.withAlpha (alpha), centre.x, centre.y, accent.withAlpha (0.0f),
                                             centre.x + 1.45f * radius, centre.y, true));
    // The filled circle spans 1.5 x radius, a little past where the gradient reaches zero, so the
    // fade is never cut off.
    g.fillEllipse (centre.x - 1.5f * radius, centre.y - 1.5f * radius, 3.0f * radius, 3.0f * radius);
}
} // namespace

void CircularVisualiserCache::drawBackground (juce::Graphics& g, juce::Rectangle<int> area,
                                              const ThemePalette& palette)
{
    // An empty area draws nothing and leaves the cached image and backgroundArea unchanged.
    if (area.isEmpty())
        return;
    if (! drawsOnePixelPerUnit (g))
    {
        ThemeAssets::drawWorkAreaBackground (g, area.toFloat(), backgroundCornerRadius, palette,
                                             backgroundImageOpacity, backgroundOverlayAlpha);
        return;
    }
    // The image is rebuilt only when the size or the palette changes. A move to a new position
    // with the same size reuses it, because the image is always drawn from its own origin.
    if (! background.isValid() || backgroundArea.getWidth() != area.getWidth()
        || backgroundArea.getHeight() != area.getHeight() || ! (backgroundPalette == palette))
    {
        // Cleared to transparent, so the pixels outside the rounded corners stay see-through in
        // the ARGB copy.
        background = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        {
            juce::Graphics ig (background);
            ThemeAssets::drawWorkAreaBackground (ig, background.getBounds().toFloat(), backgroundCornerRadius,
                                                 palette, backgroundImageOpacity, backgroundOverlayAlpha);
        }
        // The RGB copy drops alpha, so drawing it overwrites pixels instead of blending them. It
        // is only drawn where the ARGB image is fully opaque.
        backgroundOpaque = background.convertedToFormat (juce::Image::RGB);
        backgroundPalette = palette;
    }
    backgroundArea = area;

    // Inside the rounded border every pixel is opaque: copy those from the
    // image without alpha, and blend only the border band and the corners.
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // With the 12 pixel corner radius, corner is 14. For a 300 x 200 area the pieces are a centre
    // band 296 x 172 at (x+2, y+14), plus top and bottom bands 272 x 12 at (x+14, y+2) and (x+14,
    // y+186).
    const int edge = 2, corner = (int) std::ceil (backgroundCornerRadius) + edge;
    juce::RectangleList<int> inside;
    // For areas no larger than 28 pixels on a side, inside stays empty and the whole panel is
    // blended in the second pass.
    if (w > 2 * corner && h > 2 * corner)
    {
        inside.addWithoutMerging ({ x + edge, y + corner, w - 2 * edge, h - 2 * corner });
        inside.addWithoutMerging ({ x + corner, y + edge, w - 2 * corner, corner - edge });
        inside.addWithoutMerging ({ x + corner, y + h - corner, w - 2 * corner, corner - edge });
    }
    {
        juce::Graphics::ScopedSaveState state (g);
        // With an empty list the clip becomes empty, reduceClipRegion returns false, and the
        // opaque copy is skipped.
        if (g.reduceClipRegion (inside))
            g.drawImageAt (backgroundOpaque, x, y);
    }
    juce::Graphics::ScopedSaveState state (g);
    // Excluding the interior leaves only the border band and corners for the alpha-blended draw,
    // so no pixel is painted twice.
    for (const auto& r : inside)
        g.excludeClipRegion (r);
    g.drawImageAt (background, x, y);
}

juce::RectangleList<int> CircularVisualiserCache::annulusStrips (juce::Point<float> centre, float inner, float outer)
{
    // Each strip is 8 rows high. The last one can reach up to 7 rows past the circle's bottom,
    // which only adds clip that is never filled.
    constexpr int strip = 8;
    juce::RectangleList<int> strips;
    const int top = (int) std::floor (centre.y - outer), bottom = (int) std::ceil (centre.y + outer);
    for (int y = top; y < bottom; y += strip)
    {
        // y0 and y1 are the strip's top and bottom edges measured from the centre.
        const float y0 = (float) y - centre.y, y1 = (float) (y + strip) - centre.y;
        // Widest reach of the outer circle and narrowest of the hole within the strip.
        const float near = (y0 <= 0.0f && y1 >= 0.0f) ? 0.0f : std::min (std::abs (y0), std::abs (y1));
        const float far = std::max (std::abs (y0), std::abs (y1));
        if (near >= outer)
            continue;
        // reach is the outer circle's half-width at the row nearest the centre. For centre y 100,
        // outer 50 and the strip at y 50, near is 42 and reach is about 27.1, giving columns 72 to
        // 128 around x 100.
        const float reach = std::sqrt (outer * outer - near * near);
        const int left = (int) std::floor (centre.x - reach), right = (int) std::ceil (centre.x + reach);
        // If any row of the strip lies outside the hole, the strip is kept whole. When inner is 0
        // this always holds, so the result is a disc.
        if (far >= inner)
        {
            strips.addWithoutMerging ({ left, y, right - left, strip });
            continue;
        }
        const float hole = std::sqrt (inner * inner - far * far);
        // The hole's edges are rounded inward, so the two side pieces overlap the hole slightly
        // rather than leave a gap in the ring.
        const int holeLeft = (int) std::ceil (centre.x - hole), holeRight = (int) std::floor (centre.x + hole);
        strips.addWithoutMerging ({ left, y, holeLeft - left, strip });
        strips.addWithoutMerging ({ holeRight, y, right - holeRight, strip });
    }
    return strips;
}

void CircularVisualiserCache::drawGlow (juce::Graphics& g, juce::Point<float> centre, float radius,
                                        juce::Colour accent, float alpha)
{
    // A zero radius or zero alpha draws nothing and leaves the cached image as it was.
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
    // The extra pixel on each side leaves room for the 3 pixels of padding added to the image
    // side. For centre (200.3, 150.7) and radius 100: left 49, top -1, centre in image (151.3,
    // 151.7), side 303.
    const int top = (int) std::floor (centre.y - 1.5f * radius) - 1;
    const juce::Point<float> inImage (centre.x - (float) left, centre.y - (float) top);
    // The fractional position of the centre is part of the key. A move by whole pixels reuses the
    // image; a sub-pixel move renders it again.
    if (! glow.isValid() || glowRadius != radius || glowAccent != accent || glowCentreInImage != inImage)
    {
        const int side = (int) std::ceil (3.0f * radius) + 3;
        glow = juce::Image (juce::Image::ARGB, side, side, true);
        juce::Graphics ig (glow);
        // The image is rendered at full strength and scaled by alpha only at blit time, so changes
        // in the music level never trigger a new render.
        fillGlow (ig, inImage, radius, accent, 1.0f);
        glowRadius = radius;
        glowAccent = accent;
        glowCentreInImage = inImage;
    }
    // Beyond 1.45 x radius the gradient is transparent: blend only the disc.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (annulusStrips (centre, 0.0f, 1.45f * radius + 1.0f));
    // Alpha above 1 is capped here, because the cached image already holds full strength.
    g.setOpacity (std::min (alpha, 1.0f));
    g.drawImageAt (glow, left, top);
}

} // namespace cvt::tunewright
