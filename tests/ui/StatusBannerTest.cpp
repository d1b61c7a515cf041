// The status banner on its own: shown for its ticks and then hidden, in coral
// for an error and the accent otherwise (following a theme change while
// shown), and dismissed by Escape only when there is something to dismiss.
#include "ui/editor/StatusBanner.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
TEST (StatusBanner, ShowsForItsTicksThenHides)
{
    StatusBanner banner;
    const ThemePalette palette;
    banner.show ("Saved session.", false, palette);
    EXPECT_TRUE (banner.isVisible());
    EXPECT_EQ (banner.getMessage(), "Saved session.");
    EXPECT_EQ (banner.getText(), "Saved session.");
    for (int i = 1; i < StatusBanner::shownTicks; ++i)
        banner.tick();
    EXPECT_TRUE (banner.isVisible()) << "one tick left";
    banner.tick();
    EXPECT_FALSE (banner.isVisible());
    banner.tick();
    EXPECT_EQ (banner.getTicksRemaining(), 0);

    banner.show ("Again.", false, palette);
    EXPECT_EQ (banner.getTicksRemaining(), StatusBanner::shownTicks) << "a new message starts its full time";
}

TEST (StatusBanner, ErrorsAreCoralAndAThemeChangeRecoloursTheBannerShown)
{
    StatusBanner banner;
    const ThemePalette palette;
    banner.show ("Could not read the file.", true, palette);
    EXPECT_TRUE (banner.isError());
    EXPECT_EQ (banner.findColour (juce::Label::textColourId), palette.accentCoral);

    banner.show ("Loaded.", false, palette);
    EXPECT_EQ (banner.findColour (juce::Label::textColourId), palette.accentCyan);
    ThemePalette warm;
    warm.accentCyan = juce::Colour (0xff40e0a0);
    warm.panelRaised = juce::Colour (0xff302010);
    banner.setTheme (warm);
    EXPECT_EQ (banner.findColour (juce::Label::textColourId), warm.accentCyan);
    EXPECT_EQ (banner.findColour (juce::Label::backgroundColourId), warm.panelRaised.withAlpha (0.95f));
}

TEST (StatusBanner, DismissSaysWhetherThereWasABanner)
{
    StatusBanner banner;
    EXPECT_FALSE (banner.dismiss());
    banner.show ("Loaded.", false, ThemePalette());
    EXPECT_TRUE (banner.dismiss());
    EXPECT_FALSE (banner.isVisible());
    EXPECT_EQ (banner.getTicksRemaining(), 0);
    EXPECT_FALSE (banner.dismiss());
}

} // namespace
} // namespace cvt::tunewright
