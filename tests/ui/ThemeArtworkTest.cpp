// The three theme images: made once and shared, and fit for their roles (an
// opaque texture, a ring that leaves the visualiser's centre clear, a logo on a
// transparent ground).
#include "ui/theme/ThemeArtwork.h"
#include "ui/theme/ThemeAssets.h"
#include "ThemeTestSupport.h"

namespace cvt::tunewright
{
namespace
{
TEST (ThemeArtwork, ImagesAreMadeOnceAndShared)
{
    // Fetching all three images here and then again below lets their pixel-data pointers be
    // compared. Equal pointers mean the second call handed back the same shared image rather than
    // painting a new one.
    const auto texture = ThemeAssets::getMainBackgroundImage();
    const auto ring = ThemeAssets::getRoundWaveformImage();
    const auto logo = ThemeAssets::getBrandLogoImage();
    // ASSERT rather than EXPECT, because every later check reads sizes or pixels, which mean
    // nothing on an invalid image.
    ASSERT_TRUE (texture.isValid() && ring.isValid() && logo.isValid());

    EXPECT_EQ (ThemeAssets::getMainBackgroundImage().getPixelData(), texture.getPixelData());
    EXPECT_EQ (ThemeAssets::getRoundWaveformImage().getPixelData(), ring.getPixelData());
    EXPECT_EQ (ThemeAssets::getBrandLogoImage().getPixelData(), logo.getPixelData());

    // The ring must be square so that one half-width serves as both centre coordinate and radius
    // in the centre test.
    EXPECT_EQ (ring.getWidth(), ring.getHeight());
    // The logo box in the header is 126 x 42; the image keeps that shape.
    EXPECT_EQ (logo.getWidth() * 42, logo.getHeight() * 126);
}

TEST (ThemeArtwork, TextureIsOpaqueAndVaried)
{
    const auto texture = ThemeAssets::getMainBackgroundImage();
    float darkest = 1.0f, brightest = 0.0f;
    // Every 7th pixel in each direction is sampled, which keeps the loop short yet crosses the
    // whole texture. The ASSERT inside stops at the first sample that is not fully opaque.
    for (int y = 0; y < texture.getHeight(); y += 7)
        for (int x = 0; x < texture.getWidth(); x += 7)
        {
            const auto c = texture.getPixelAt (x, y);
            ASSERT_EQ (c.getAlpha(), 255) << x << "," << y;
            darkest = std::min (darkest, c.getPerceivedBrightness());
            brightest = std::max (brightest, c.getPerceivedBrightness());
        }
    // Requiring one sample darker than 0.12 and another brighter than 0.35 rules out a flat fill.
    EXPECT_LT (darkest, 0.12f);
    EXPECT_GT (brightest, 0.35f);
}

TEST (ThemeArtwork, RingLeavesTheCentreClear)
{
    const auto ring = ThemeAssets::getRoundWaveformImage();
    // half is both the centre coordinate and the radius the bands are measured against. For a
    // 200-pixel ring, half is 100, so the centre band covers radius 0 to under 55 and the ring
    // band covers 75 to under 90.
    const float half = 0.5f * (float) ring.getWidth();
    float centreAlpha = 0.0f, ringAlpha = 0.0f;
    for (int step = 0; step < 360; step += 3)
    {
        // A unit vector for every 3 degrees, giving 120 spokes out from the centre.
        const auto direction = juce::Point<float> (0.0f, 0.0f).getPointOnCircumference (1.0f, juce::degreesToRadians ((float) step));
        // Steps of 4 pixels are enough for the clear centre, where the largest alpha found must
        // stay below 0.02.
        for (float r = 0.0f; r < 0.55f * half; r += 4.0f)
        {
            const auto p = juce::Point<float> (half, half) + direction * r;
            centreAlpha = std::max (centreAlpha, ring.getPixelAt ((int) p.x, (int) p.y).getFloatAlpha());
        }
        // Steps of 1 pixel across the ring band, so that a thin ring cannot fall between samples.
        for (float r = 0.75f * half; r < 0.9f * half; r += 1.0f)
        {
            const auto p = juce::Point<float> (half, half) + direction * r;
            ringAlpha = std::max (ringAlpha, ring.getPixelAt ((int) p.x, (int) p.y).getFloatAlpha());
        }
    }
    EXPECT_LT (centreAlpha, 0.02f);
    EXPECT_GT (ringAlpha, 0.9f);
    // A transparent corner shows the square image does not paint over the panel outside the ring.
    EXPECT_EQ (ring.getPixelAt (0, 0).getAlpha(), 0);
}

TEST (ThemeArtwork, LogoHasWhiteWordmarkAndColouredEmblemOnClearGround)
{
    const auto logo = ThemeAssets::getBrandLogoImage();
    int white = 0, coloured = 0;
    for (int y = 0; y < logo.getHeight(); ++y)
        for (int x = 0; x < logo.getWidth(); ++x)
        {
            const auto c = logo.getPixelAt (x, y);
            // White means opaque, nearly unsaturated and nearly full brightness. Coloured means
            // opaque and saturated above 0.6. A pixel can count as neither.
            if (c.getAlpha() > 240 && c.getSaturation() < 0.1f && c.getBrightness() > 0.95f)
                ++white;
            if (c.getAlpha() > 240 && c.getSaturation() > 0.6f)
                ++coloured;
        }
    EXPECT_GT (white, 300);
    EXPECT_GT (coloured, 100);
    // Only three corners are checked; the bottom-left one is not.
    for (auto corner : { juce::Point<int> (0, 0), juce::Point<int> (logo.getWidth() - 1, 0),
                         juce::Point<int> (logo.getWidth() - 1, logo.getHeight() - 1) })
        EXPECT_EQ (logo.getPixelAt (corner.x, corner.y).getAlpha(), 0) << corner.toString();
}
} // namespace
} // namespace cvt::tunewright
