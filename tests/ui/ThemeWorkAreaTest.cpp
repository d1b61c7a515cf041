// The textured work-area panel: how base, texture, overlay and outline combine,
// the panel's shape, and that nothing is drawn for an empty area.
#include "ui/theme/ThemeAssets.h"
#include "ThemeTestSupport.h"

namespace cvt::tunewright
{
namespace
{
juce::Image plainTexture (juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, 40, 30, false);
    image.clear (image.getBounds(), colour);
    return image;
}

// base 0xff04050a, then the texture at opacity o, then 0xff04060d at alpha a
juce::Colour expectedInterior (juce::Colour texture, float o, float a)
{
    auto channel = [&] (int base, int tex, int overlay)
    {
        const float withTexture = (float) base + ((float) tex - (float) base) * o;
        return (juce::uint8) juce::roundToInt (withTexture + ((float) overlay - withTexture) * a);
    };
    return juce::Colour (channel (0x04, texture.getRed(), 0x04), channel (0x05, texture.getGreen(), 0x06),
                         channel (0x0a, texture.getBlue(), 0x0d));
}

struct CompositeCase
{
    float brightness, imageOpacity, overlayAlpha;
    float expectedTextureOpacity, expectedOverlayAlpha;
};

TEST (ThemeWorkArea, TextureOpacityFollowsBrightnessWithinLimits)
{
    const CompositeCase cases[] {
        { 0.85f, 0.65f, 0.44f, 0.5525f, 0.44f }, // the transport bar at default brightness
        { 0.2f, 0.65f, 0.44f, 0.2275f, 0.44f },  // dim: brightness counts as 0.35
        { 1.0f, 1.0f, 0.05f, 0.92f, 0.15f },     // the texture never covers fully, the overlay never vanishes
        { 0.35f, 0.2f, 0.95f, 0.15f, 0.85f },    // nor does the texture vanish, nor the overlay black out
    };
    const auto white = plainTexture (juce::Colours::white);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.brightness) + " " + juce::String (c.imageOpacity) + " " + juce::String (c.overlayAlpha));
        EXPECT_NEAR (ThemeAssets::textureOpacity (c.imageOpacity, c.brightness), c.expectedTextureOpacity, 1e-5f);

        const auto palette = ThemePalette::withAccent (0.75f, c.brightness);
        const auto image = test::paintedImage (120, 80, test::sentinel, [&] (juce::Graphics& g)
        {
            ThemeAssets::drawWorkAreaBackgroundWith (white, g, { 10.0f, 10.0f, 100.0f, 60.0f }, 8.0f, palette,
                                                     c.imageOpacity, c.overlayAlpha);
        });
        const auto expected = expectedInterior (juce::Colours::white, c.expectedTextureOpacity, c.expectedOverlayAlpha);
        for (auto p : { juce::Point<int> (60, 40), juce::Point<int> (13, 40), juce::Point<int> (106, 66) })
            EXPECT_TRUE (test::coloursNear (image.getPixelAt (p.x, p.y), expected, 2)) << "at " << p.toString();
    }
}

TEST (ThemeWorkArea, ScaledTextureFillsTheWholePanel)
{
    // A square texture in a wide panel: scaled to cover, cropped top and bottom,
    // never leaving bare bands at the sides.
    juce::Image texture (juce::Image::ARGB, 20, 20, false);
    texture.clear ({ 0, 0, 20, 10 }, juce::Colours::red);
    texture.clear ({ 0, 10, 20, 10 }, juce::Colours::blue);
    const ThemePalette palette;
    const auto image = test::paintedImage (220, 60, test::sentinel, [&] (juce::Graphics& g)
    {
        ThemeAssets::drawWorkAreaBackgroundWith (texture, g, { 10.0f, 5.0f, 200.0f, 50.0f }, 0.0f, palette, 0.9f, 0.15f);
    });
    for (int x : { 13, 110, 206 })
    {
        EXPECT_GT (image.getPixelAt (x, 15).getRed(), 150) << x;
        EXPECT_GT (image.getPixelAt (x, 45).getBlue(), 150) << x;
    }
}

TEST (ThemeWorkArea, SamePanelOffGridOrOnADenseScreen)
{
    // The panel's inside is kept per size; it must land in the right place when
    // the panel sits between pixels, and stay sharp and right on a 2x screen.
    const auto white = plainTexture (juce::Colours::white);
    const auto palette = ThemePalette::withAccent (0.75f, 0.2f);
    const auto expected = expectedInterior (juce::Colours::white, 0.2275f, 0.44f);

    const auto offGrid = test::paintedImage (120, 80, test::sentinel, [&] (juce::Graphics& g)
    {
        ThemeAssets::drawWorkAreaBackgroundWith (white, g, { 10.5f, 10.5f, 100.0f, 60.0f }, 8.0f, palette, 0.65f, 0.44f);
    });
    EXPECT_TRUE (test::coloursNear (offGrid.getPixelAt (12, 40), expected, 2));
    EXPECT_TRUE (test::coloursNear (offGrid.getPixelAt (109, 40), expected, 2));
    EXPECT_EQ (offGrid.getPixelAt (8, 40), test::sentinel);

    const auto dense = test::paintedImage (240, 160, test::sentinel, [&] (juce::Graphics& g)
    {
        g.addTransform (juce::AffineTransform::scale (2.0f));
        ThemeAssets::drawWorkAreaBackgroundWith (white, g, { 10.0f, 10.0f, 100.0f, 60.0f }, 8.0f, palette, 0.65f, 0.44f);
    });
    for (auto p : { juce::Point<int> (120, 80), juce::Point<int> (24, 80), juce::Point<int> (216, 130) })
        EXPECT_TRUE (test::coloursNear (dense.getPixelAt (p.x, p.y), expected, 2)) << p.toString();
    EXPECT_EQ (dense.getPixelAt (17, 80), test::sentinel);
}

TEST (ThemeWorkArea, RoundedShapeWithAccentOutline)
{
    const auto palette = ThemePalette::withAccent (0.5f, 1.0f); // a cyan accent
    const auto image = test::paintedImage (120, 80, test::sentinel, [&] (juce::Graphics& g)
    {
        ThemeAssets::drawWorkAreaBackground (g, { 10.0f, 10.0f, 100.0f, 60.0f }, 12.0f, palette, 0.65f, 0.44f);
    });

    // Outside the rounded corner, and outside the panel, nothing changes.
    EXPECT_EQ (image.getPixelAt (11, 11), test::sentinel);
    EXPECT_EQ (image.getPixelAt (108, 68), test::sentinel);
    EXPECT_EQ (image.getPixelAt (5, 40), test::sentinel);

    // The outline runs along the edge in the accent's hue.
    for (auto p : { juce::Point<int> (60, 10), juce::Point<int> (10, 40), juce::Point<int> (109, 40), juce::Point<int> (60, 69) })
    {
        const auto edge = image.getPixelAt (p.x, p.y);
        EXPECT_LT (test::hueDistance (edge.getHue(), 0.5f), 0.06f) << p.toString() << " " << test::describe (edge);
        EXPECT_GT (edge.getSaturation(), 0.4f) << p.toString();
    }
}

TEST (ThemeWorkArea, EmptyAreasDrawNothing)
{
    const ThemePalette palette;
    for (auto area : { juce::Rectangle<float> (10.0f, 10.0f, 0.0f, 40.0f), juce::Rectangle<float> (10.0f, 10.0f, 40.0f, 0.0f),
                       juce::Rectangle<float> (10.0f, 10.0f, -5.0f, 40.0f), juce::Rectangle<float> () })
    {
        const auto image = test::paintedImage (60, 60, test::sentinel, [&] (juce::Graphics& g)
        {
            ThemeAssets::drawWorkAreaBackground (g, area, 8.0f, palette, 0.65f, 0.44f);
        });
        EXPECT_TRUE (test::allPixelsAre (image, test::sentinel)) << area.toString();
    }
}

TEST (ThemeWorkArea, RealTextureStaysDarkButVisible)
{
    // What matters for legibility: white text must stand out on every panel, and
    // the texture must still show as texture.
    const ThemePalette palette;
    const auto image = test::paintedImage (640, 400, juce::Colours::black, [&] (juce::Graphics& g)
    {
        ThemeAssets::drawWorkAreaBackground (g, { 0.0f, 0.0f, 640.0f, 400.0f }, 10.0f, palette, 0.65f, 0.44f);
    });
    double sum = 0.0, sumSquares = 0.0;
    float brightest = 0.0f;
    int count = 0;
    for (int y = 4; y < 396; y += 3)
        for (int x = 4; x < 636; x += 3)
        {
            const float b = image.getPixelAt (x, y).getPerceivedBrightness();
            sum += b;
            sumSquares += (double) b * b;
            brightest = std::max (brightest, b);
            ++count;
        }
    const double mean = sum / count;
    const double spread = std::sqrt (sumSquares / count - mean * mean);
    EXPECT_LT (mean, 0.25);
    EXPECT_LT (brightest, 0.6f);
    EXPECT_GT (spread, 0.01);
}
} // namespace
} // namespace cvt::tunewright
