// ThemeAssets' image cache and the work-area panel background; see ThemeAssets.h.
#include "ui/ThemeAssets.h"

#include "ui/ThemeArtwork.h"

namespace cvt::tunewright::ThemeAssets
{

// The artwork is our own and drawn by code, so it cannot fail to decode; it is
// made on first use because rendering it costs a few milliseconds.
juce::Image getMainBackgroundImage()
{
    static const juce::Image image = ThemeArtwork::renderPanelTexture (ThemeArtwork::panelTextureWidth,
                                                                                 ThemeArtwork::panelTextureHeight);
    return image;
}

juce::Image getRoundWaveformImage()
{
    static const juce::Image image = ThemeArtwork::renderRoundWaveform (ThemeArtwork::roundWaveformSide);
    return image;
}

juce::Image getBrandLogoImage()
{
    static const juce::Image image = ThemeArtwork::renderBrandLogo (ThemeArtwork::brandLogoWidth,
                                                                            ThemeArtwork::brandLogoHeight);
    return image;
}

float textureOpacity (float imageOpacity, float brightness)
{
    return juce::jlimit (0.15f, 0.92f, imageOpacity * juce::jlimit (0.35f, 1.0f, brightness));
}

void drawWorkAreaBackground (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius,
                             const ThemePalette& palette, float imageOpacity, float overlayAlpha)
{
    // Checked here too so that an empty area never makes the texture.
    if (! (area.getWidth() > 0.0f && area.getHeight() > 0.0f))
        return;
    drawWorkAreaBackgroundWith (getMainBackgroundImage(), g, area, cornerRadius, palette, imageOpacity, overlayAlpha);
}

void drawWorkAreaBackgroundWith (const juce::Image& texture, juce::Graphics& g, juce::Rectangle<float> area,
                                 float cornerRadius, const ThemePalette& palette, float imageOpacity,
                                 float overlayAlpha)
{
    if (! (area.getWidth() > 0.0f && area.getHeight() > 0.0f))
        return;

    juce::Path shape;
    shape.addRoundedRectangle (area, juce::jmax (0.0f, cornerRadius));

    {
        const juce::Graphics::ScopedSaveState clipped (g);
        g.reduceClipRegion (shape);

        g.setColour (juce::Colour (0xff04050a));
        g.fillRect (area);

        if (texture.isValid())
        {
            g.setOpacity (textureOpacity (imageOpacity, palette.brightness));
            // Whole pixels, so that the texture's edge never leaves a half-covered seam.
            g.drawImage (texture, area.getSmallestIntegerContainer().toFloat(), juce::RectanglePlacement::fillDestination);
            g.setOpacity (1.0f);
        }

        g.setColour (juce::Colour (0xff04060d).withAlpha (juce::jlimit (0.15f, 0.85f, overlayAlpha)));
        g.fillRect (area);
    }

    g.setColour (palette.primaryAccent().withAlpha (0.55f));
    g.strokePath (shape, juce::PathStrokeType (1.1f));
}

} // namespace cvt::tunewright::ThemeAssets
