// NeonButtonLookAndFeel: which colour a button glows in, how its states show,
// the swatch and toggle styles, and that tiny buttons draw nothing.
#include "ui/theme/NeonButtonDrawing.h"
#include "ui/theme/NeonLookAndFeel.h"
#include "ThemeTestSupport.h"

namespace cvt::tunewright
{
namespace
{
// The same coral as in the gallery, used as a button's own colour.
const juce::Colour coral { 0xffff6b70 };

// One row of the base-colour table: a label, the button's own colour, whether it is active, and
// the colour neonButtonBaseColour must return.
struct BaseColourCase
{
    const char* what;
    juce::Colour own;
    bool active;
    juce::Colour expected;
};

// Taken together, the cases show that an own colour counts only when visible, and it is then
// returned opaque even over the active flag. Otherwise the result is cyan when active and
// primaryAccent when not. A nearly transparent colour, a very dark one or the panel colour all
// count as no colour.
TEST (ThemeNeonButton, BaseColourIsOwnColourOnlyWhenVisible)
{
    // A hue of 0.1 keeps primaryAccent apart from accentCyan, so the two fallbacks can be told
    // apart.
    const auto palette = ThemePalette::withAccent (0.1f, 0.9f);
    const BaseColourCase cases[] {
        { "own colour", coral, false, coral },
        { "own colour wins over active", coral, true, coral },
        { "translucent own colour becomes opaque", coral.withAlpha (0.5f), false, coral },
        { "no colour", juce::Colours::transparentBlack, false, palette.primaryAccent() },
        { "no colour, active", juce::Colours::transparentBlack, true, palette.accentCyan },
        { "almost transparent", coral.withAlpha ((juce::uint8) 10), false, palette.primaryAccent() },
        { "too dark", juce::Colour (0xff202020), true, palette.accentCyan },
        { "panel colour", palette.panelRaised, false, palette.primaryAccent() },
    };
    for (const auto& c : cases)
    {
        // A fresh state for each case, so fields the case does not set keep their defaults.
        NeonButtonState state;
        state.ownColour = c.own;
        state.active = c.active;
        EXPECT_EQ (neonButtonBaseColour (state, palette), c.expected) << c.what;
    }
}

// Both buttons share one look-and-feel. The 80 × 28 size fixes the coordinates that rim, body and
// the label boxes below rely on.
class NeonButtons : public ::testing::Test
{
protected:
    NeonButtons()
    {
        button.setLookAndFeel (&lookAndFeel);
        button.setSize (80, 28);
        toggle.setLookAndFeel (&lookAndFeel);
        toggle.setSize (160, 24);
    }
    // Detaches both buttons, so neither still points at lookAndFeel when the fixture is torn down.
    ~NeonButtons() override
    {
        button.setLookAndFeel (nullptr);
        toggle.setLookAndFeel (nullptr);
    }

    // The state set here stays on the button until the next call.
    juce::Image paintButton (juce::Button::ButtonState state)
    {
        button.setState (state);
        return test::paintedComponent (button);
    }

    // A point on the rim, halfway down the left edge (the body starts 1 pixel in).
    static juce::Colour rim (const juce::Image& image) { return image.getPixelAt (1, 14); }
    // A point in the body, clear of the rim and the label.
    static juce::Colour body (const juce::Image& image) { return image.getPixelAt (5, 14); }

    // The highest HSB brightness in the area. It shows whether white label text is drawn there.
    static float brightestIn (const juce::Image& image, juce::Rectangle<int> area)
    {
        float brightest = 0.0f;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                brightest = std::max (brightest, image.getPixelAt (x, y).getBrightness());
        return brightest;
    }

    NeonButtonLookAndFeel lookAndFeel;
    juce::TextButton button { "Stop" };
    juce::ToggleButton toggle { "Auto lyrics" };
};

TEST_F (NeonButtons, StatesShowInRimAndBody)
{
    button.setColour (juce::TextButton::buttonColourId, coral);

    const auto normal = paintButton (juce::Button::buttonNormal);
    const auto over = paintButton (juce::Button::buttonOver);
    const auto down = paintButton (juce::Button::buttonDown);
    // The disabled image is painted in the normal state, so only the enabled flag differs from
    // normal.
    button.setEnabled (false);
    const auto disabled = paintButton (juce::Button::buttonNormal);

    EXPECT_LT (test::hueDistance (rim (normal).getHue(), coral.getHue()), 0.03f) << test::describe (rim (normal));
    EXPECT_GT (rim (over).getBrightness(), rim (normal).getBrightness());
    EXPECT_LT (rim (disabled).getBrightness(), 0.5f * rim (normal).getBrightness());

    // Pressed: cyan rim on a blue-black body, whatever the button's colour.
    EXPECT_LT (test::hueDistance (rim (down).getHue(), juce::Colour (0xff00d5f5).getHue()), 0.04f) << test::describe (rim (down));
    // Pressed bodies have an exact colour, and every other state's body is exactly black.
    EXPECT_EQ (body (down), juce::Colour (0xff0a0d16));
    for (const auto* image : { &normal, &over, &disabled })
        EXPECT_EQ (body (*image), juce::Colours::black);

    // The label is white, dimmed when disabled.
    const juce::Rectangle<int> label (20, 6, 40, 16);
    EXPECT_GT (brightestIn (normal, label), 0.95f);
    EXPECT_LT (brightestIn (disabled, label), 0.45f);
    // Disabled text is dimmed to a brightness between 0.3 and 0.45, not hidden.
    EXPECT_GT (brightestIn (disabled, label), 0.3f);
}

TEST_F (NeonButtons, ActiveButtonsWithoutColourGlowCyanOthersTakeTheAccent)
{
    // Hues are read from the look-and-feel's current theme, so the checks follow whatever theme it
    // starts with.
    const auto cyanHue = lookAndFeel.getTheme().accentCyan.getHue();
    const auto accentHue = lookAndFeel.getTheme().primaryAccent().getHue();

    // "Stop" with no colour and no toggle takes the primary accent.
    EXPECT_LT (test::hueDistance (rim (paintButton (juce::Button::buttonNormal)).getHue(), accentHue), 0.03f);

    // The text alone makes "Play" and "Pause" active, with no colour or toggle set.
    button.setButtonText ("Play");
    EXPECT_LT (test::hueDistance (rim (paintButton (juce::Button::buttonNormal)).getHue(), cyanHue), 0.03f);
    button.setButtonText ("Pause");
    EXPECT_LT (test::hueDistance (rim (paintButton (juce::Button::buttonNormal)).getHue(), cyanHue), 0.03f);

    button.setButtonText ("Loop");
    // "Loop" is not active by its text. Toggling it on is what makes it glow cyan.
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_LT (test::hueDistance (rim (paintButton (juce::Button::buttonNormal)).getHue(), cyanHue), 0.03f);

    // A toggled button keeps the colour it was given, and takes its "on" colour if it has one.
    button.setColour (juce::TextButton::buttonColourId, coral);
    EXPECT_LT (test::hueDistance (rim (paintButton (juce::Button::buttonNormal)).getHue(), coral.getHue()), 0.03f);
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff2ce09b));
    EXPECT_LT (test::hueDistance (rim (paintButton (juce::Button::buttonNormal)).getHue(), juce::Colour (0xff2ce09b).getHue()), 0.03f);
}

TEST_F (NeonButtons, ThemeChangeRecoloursTheAccent)
{
    // After the theme change, both the button rim and the slider track colour take the new accent.
    lookAndFeel.setTheme (ThemePalette::withAccent (0.33f, 1.0f));
    const auto image = paintButton (juce::Button::buttonNormal);
    EXPECT_LT (test::hueDistance (rim (image).getHue(), 0.33f), 0.03f) << test::describe (rim (image));
    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::trackColourId), lookAndFeel.getTheme().primaryAccent());
}

TEST_F (NeonButtons, SwatchesFillWithTheirColour)
{
    const juce::Colour magenta (0xffec26cc);
    // Empty text together with a colour gives the swatch style, drawn here on a 28-pixel square.
    button.setButtonText ({});
    button.setColour (juce::TextButton::buttonColourId, magenta);
    button.setSize (28, 28);

    // The centre pixel must be the swatch colour exactly, with no glow mixed in.
    EXPECT_EQ (test::paintedComponent (button).getPixelAt (14, 14), magenta);
    const auto rimNormal = paintButton (juce::Button::buttonNormal).getPixelAt (1, 14);
    const auto rimOver = paintButton (juce::Button::buttonOver).getPixelAt (1, 14);
    EXPECT_GT (rimOver.getBrightness(), rimNormal.getBrightness());
    EXPECT_LT (rimOver.getSaturation(), rimNormal.getSaturation()); // whiter

    button.setEnabled (false);
    // A disabled swatch is filled 40 % of the way from black to its colour, within 2 per channel.
    EXPECT_TRUE (test::coloursNear (paintButton (juce::Button::buttonNormal).getPixelAt (14, 14),
                                    juce::Colours::black.interpolatedWith (magenta, 0.4f), 2));
}

TEST_F (NeonButtons, ToggleShowsTickBoxAndLabel)
{
    // Box side 1.15 x 14.5 at x = 2, vertically centred; the check passes (12, 12).
    toggle.setToggleState (true, juce::dontSendNotification);
    // Both images come from the same toggle, with only the tick state changed.
    const auto ticked = test::paintedComponent (toggle);
    toggle.setToggleState (false, juce::dontSendNotification);
    const auto unticked = test::paintedComponent (toggle);

    EXPECT_GT (ticked.getPixelAt (12, 12).getBrightness(), 0.9f);
    EXPECT_LT (ticked.getPixelAt (12, 12).getSaturation(), 0.15f);
    // The pixel where a tick would pass stays pure black when unticked.
    EXPECT_EQ (unticked.getPixelAt (12, 12), juce::Colours::black);

    const auto cyanHue = lookAndFeel.getTheme().accentCyan.getHue();
    const auto accentHue = lookAndFeel.getTheme().primaryAccent().getHue();
    // The box outline at x = 2 is cyan when ticked and the primary accent when unticked.
    EXPECT_LT (test::hueDistance (ticked.getPixelAt (2, 12).getHue(), cyanHue), 0.04f) << test::describe (ticked.getPixelAt (2, 12));
    EXPECT_LT (test::hueDistance (unticked.getPixelAt (2, 12).getHue(), accentHue), 0.04f) << test::describe (unticked.getPixelAt (2, 12));

    // The label area runs from x = 26 to 158, past the box.
    const juce::Rectangle<int> label (26, 0, 132, 24);
    EXPECT_GT (brightestIn (ticked, label), 0.9f);
    toggle.setEnabled (false);
    EXPECT_LT (brightestIn (test::paintedComponent (toggle), label), 0.5f);
}

TEST_F (NeonButtons, TinyButtonsDrawNothing)
{
    // The body sits 1 pixel inside the bounds, so 2 pixels leave no body at all.
    for (auto size : { juce::Point<int> (2, 28), juce::Point<int> (80, 2), juce::Point<int> (1, 1), juce::Point<int> (0, 0) })
    {
        button.setSize (size.x, size.y);
        // The image is pre-filled with the sentinel colour, so any drawing at all would change
        // some pixel.
        const auto image = test::paintedImage (10, 30, test::sentinel, [&] (juce::Graphics& g) { button.paintEntireComponent (g, false); });
        EXPECT_TRUE (test::allPixelsAre (image, test::sentinel)) << size.toString();
    }
    // Zero width or zero height passed straight to drawNeonToggle must also leave the sentinel
    // untouched.
    for (auto bounds : { juce::Rectangle<float> (0.0f, 0.0f, 0.0f, 24.0f), juce::Rectangle<float> (0.0f, 0.0f, 160.0f, 0.0f) })
    {
        const auto image = test::paintedImage (40, 30, test::sentinel, [&] (juce::Graphics& g)
        {
            drawNeonToggle (g, bounds, "Auto lyrics", juce::FontOptions (12.0f), true, {}, ThemePalette {});
        });
        EXPECT_TRUE (test::allPixelsAre (image, test::sentinel)) << bounds.toString();
    }
}
} // namespace
} // namespace cvt::tunewright
