// ThemeAssets' three images, made on first use and kept; see ThemeAssets.h.
#include "ui/theme/ThemeAssets.h"

#include "ui/theme/ThemeArtwork.h"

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

} // namespace cvt::tunewright::ThemeAssets
