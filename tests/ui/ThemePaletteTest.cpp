// The palette's derived accent colour for given hue and brightness.
#include "ui/theme/ThemePalette.h"
#include "ThemeTestSupport.h"

#include <limits>

namespace cvt::tunewright
{
namespace
{
struct AccentCase
{
    float hue, brightness;
    float expectedHue, expectedValue;
};

TEST (ThemePalette, PrimaryAccentFollowsHueAndBrightness)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const AccentCase cases[] {
        { 0.75f, 0.85f, 0.75f, 0.85f },  // the defaults: a violet
        { 0.5f, 1.0f, 0.5f, 1.0f },
        { 0.0f, 0.6f, 0.0f, 0.6f },
        { 0.1f, 0.2f, 0.1f, 0.45f },     // too dark is lifted to 0.45
        { 0.1f, 0.35f, 0.1f, 0.45f },    // even at the low end of the user's range
        { 0.3f, 1.7f, 0.3f, 1.0f },      // too bright is held at 1
        { 1.25f, 0.85f, 0.25f, 0.85f },  // hues from files wrap around
        { -0.25f, 0.85f, 0.75f, 0.85f },
        { nan, nan, 0.75f, 0.85f },       // unreadable values fall back to the defaults
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.hue) + " / " + juce::String (c.brightness));
        const auto accent = ThemePalette::withAccent (c.hue, c.brightness).primaryAccent();
        EXPECT_EQ (accent.getAlpha(), 255);
        EXPECT_LT (test::hueDistance (accent.getHue(), c.expectedHue), 0.004f);
        EXPECT_NEAR (accent.getSaturation(), 0.82f, 0.01f);
        EXPECT_NEAR (accent.getBrightness(), c.expectedValue, 0.5f / 255.0f + 1e-4f);
    }
}

TEST (ThemePalette, DefaultsAndAccentChanges)
{
    const ThemePalette defaults;
    EXPECT_EQ (defaults.hue, 0.75f);
    EXPECT_EQ (defaults.brightness, 0.85f);
    EXPECT_EQ (defaults.primaryAccent(), juce::Colour (128, 39, 217));

    // Changing the accent leaves the twelve fixed colours alone.
    auto changed = ThemePalette::withAccent (0.1f, 0.5f);
    EXPECT_NE (changed, defaults);
    changed.hue = defaults.hue;
    changed.brightness = defaults.brightness;
    EXPECT_EQ (changed, defaults);
}
} // namespace
} // namespace cvt::tunewright
