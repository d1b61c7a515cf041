// ColourWheelComponent: the colours it paints, its marker, picking the hue with
// the mouse, setHue's wrapping, tiny sizes, and its image cache.
#include "ui/visualiser/ColourWheelComponent.h"
#include "ThemeTestSupport.h"

#include <limits>

namespace cvt::tunewright
{
namespace
{
juce::Colour whitestNear (const juce::Image& image, juce::Point<float> p)
{
    auto whitest = image.getPixelAt ((int) p.x, (int) p.y);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
        {
            const auto c = image.getPixelAt ((int) p.x + dx, (int) p.y + dy);
            if (c.getSaturation() - c.getBrightness() < whitest.getSaturation() - whitest.getBrightness())
                whitest = c;
        }
    return whitest;
}

class ColourWheel : public ::testing::Test
{
protected:
    ColourWheel()
    {
        wheel.setSize (100, 100); // radius 48 about (50, 50)
        wheel.onHueChanged = [this] (float h) { reported.push_back (h); };
    }

    void click (float x, float y) { wheel.mouseDown (test::mouseEventAt (wheel, { x, y })); }
    void drag (float x, float y) { wheel.mouseDrag (test::mouseEventAt (wheel, { x, y })); }

    ColourWheelComponent wheel;
    std::vector<float> reported;
};

TEST_F (ColourWheel, PaintsHueByAngleAndSaturationByDistance)
{
    wheel.setHue (0.125f); // marker out of the way of the sampled points
    const auto image = test::paintedComponent (wheel, test::sentinel);

    struct Sample
    {
        int x, y;
        float hue, saturation;
    };
    // Screen y points down, so hue runs clockwise from the right.
    const Sample samples[] {
        { 90, 50, 0.0f, 40.5f / 48.0f },  // right: red
        { 50, 90, 0.25f, 40.5f / 48.0f }, // below: yellow-green
        { 10, 50, 0.5f, 39.5f / 48.0f },  // left: cyan
        { 50, 10, 0.75f, 39.5f / 48.0f }, // above: violet
        { 74, 50, 0.0f, 24.5f / 48.0f },  // halfway out: paler
    };
    for (const auto& s : samples)
    {
        const auto c = image.getPixelAt (s.x, s.y);
        EXPECT_LT (test::hueDistance (c.getHue(), s.hue), 0.01f) << s.x << "," << s.y << " " << test::describe (c);
        EXPECT_NEAR (c.getSaturation(), s.saturation, 0.02f) << s.x << "," << s.y;
        EXPECT_NEAR (c.getBrightness(), 0.96f, 0.01f) << s.x << "," << s.y;
    }
    // The centre is white-ish, the corners are not painted, the rim is anti-aliased.
    EXPECT_LT (image.getPixelAt (50, 50).getSaturation(), 0.05f);
    EXPECT_EQ (image.getPixelAt (2, 2), test::sentinel);
    EXPECT_EQ (image.getPixelAt (97, 97), test::sentinel);
    // A pixel whose centre lies 48.1 pixels out is partly covered: a blend of
    // the wheel's colour and what lies beneath.
    const auto rim = image.getPixelAt (83, 84);
    const auto opaqueRim = juce::Colour::fromHSV (hueAtOffset (33.5f, 34.5f), 1.0f, 0.96f, 1.0f);
    EXPECT_FALSE (test::coloursNear (rim, test::sentinel, 8)) << test::describe (rim);
    EXPECT_FALSE (test::coloursNear (rim, opaqueRim, 8)) << test::describe (rim);
    EXPECT_TRUE (test::coloursNear (rim, test::sentinel.interpolatedWith (opaqueRim, 0.41f), 8)) << test::describe (rim);
}

TEST_F (ColourWheel, MarkerShowsHueAndBrightness)
{
    struct Case
    {
        float hue, brightness;
        juce::Point<float> expected;
    };
    const Case cases[] {
        { 0.0f, 1.0f, { 50.0f + 48.0f * 0.72f, 50.0f } },
        { 0.25f, 1.0f, { 50.0f, 50.0f + 48.0f * 0.72f } },
        { 0.5f, 0.5f, { 50.0f - 24.0f * 0.72f, 50.0f } },
        { 0.75f, 0.85f, { 50.0f, 50.0f - 40.8f * 0.72f } }, // the defaults
    };
    for (const auto& c : cases)
    {
        wheel.setHue (c.hue);
        wheel.setBrightness (c.brightness);
        const auto centre = wheel.markerCentre();
        EXPECT_NEAR (centre.x, c.expected.x, 1e-3f) << c.hue;
        EXPECT_NEAR (centre.y, c.expected.y, 1e-3f) << c.hue;

        // A white ring of diameter 10 around that point; its middle shows the wheel.
        const auto image = test::paintedComponent (wheel, test::sentinel);
        const auto onRing = whitestNear (image, centre + juce::Point<float> (5.0f, 0.0f));
        const auto inside = image.getPixelAt ((int) centre.x, (int) centre.y);
        EXPECT_GT (onRing.getBrightness(), 0.9f) << c.hue;
        EXPECT_LT (onRing.getSaturation(), 0.25f) << c.hue << " " << test::describe (onRing);
        EXPECT_GT (inside.getSaturation(), 0.2f) << c.hue << " " << test::describe (inside);
    }
    EXPECT_TRUE (reported.empty());
}

TEST_F (ColourWheel, MousePicksHueFromAngle)
{
    struct Pick
    {
        juce::Point<float> at;
        float hue;
    };
    const Pick picks[] {
        { { 90.0f, 50.0f }, 0.0f },   { { 50.0f, 90.0f }, 0.25f }, { { 10.0f, 50.0f }, 0.5f },
        { { 50.0f, 10.0f }, 0.75f },  { { 80.0f, 80.0f }, 0.125f }, { { 20.0f, 20.0f }, 0.625f },
        { { 99.0f, 49.99f }, 0.0f },  // just above the right-hand axis: a hue just below 1
        { { 0.0f, 0.0f }, 0.625f },   // outside the disc still steers the hue while dragging
    };
    for (const auto& p : picks)
    {
        reported.clear();
        click (p.at.x, p.at.y);
        EXPECT_LT (test::hueDistance (wheel.getHue(), p.hue), 1e-3f) << p.at.toString();
        EXPECT_GE (wheel.getHue(), 0.0f);
        EXPECT_LT (wheel.getHue(), 1.0f);
        ASSERT_EQ (reported.size(), 1u) << p.at.toString();
        EXPECT_EQ (reported[0], wheel.getHue());
    }

    reported.clear();
    click (90.0f, 50.0f);
    drag (50.0f, 90.0f);
    drag (10.0f, 50.0f);
    ASSERT_EQ (reported.size(), 3u);
    EXPECT_NEAR (reported[1], 0.25f, 1e-3f);
    EXPECT_NEAR (reported[2], 0.5f, 1e-3f);

    // The centre has no direction: the hue stays and nothing is reported.
    reported.clear();
    click (50.0f, 50.0f);
    EXPECT_NEAR (wheel.getHue(), 0.5f, 1e-3f);
    EXPECT_TRUE (reported.empty());
}

TEST_F (ColourWheel, PickingOnAWideWheelUsesItsCentre)
{
    wheel.setSize (160, 100); // the disc sits in the middle, centre (80, 50)
    click (80.0f, 90.0f);
    EXPECT_NEAR (wheel.getHue(), 0.25f, 1e-3f);
    click (40.0f, 50.0f);
    EXPECT_NEAR (wheel.getHue(), 0.5f, 1e-3f);

    const auto image = test::paintedComponent (wheel, test::sentinel);
    EXPECT_EQ (image.getPixelAt (20, 50), test::sentinel);
    EXPECT_LT (test::hueDistance (image.getPixelAt (120, 50).getHue(), 0.0f), 0.01f);
}

TEST_F (ColourWheel, SetHueWrapsWithoutReporting)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::pair<float, float> cases[] { { 0.3f, 0.3f }, { 1.0f, 0.0f }, { 1.25f, 0.25f },
                                            { 7.5f, 0.5f }, { -0.4f, 0.0f }, { nan, 0.0f } };
    for (auto [given, expected] : cases)
    {
        wheel.setHue (given);
        EXPECT_NEAR (wheel.getHue(), expected, 1e-5f) << given;
    }
    EXPECT_TRUE (reported.empty());
}

TEST_F (ColourWheel, TooSmallToDrawDrawsNothing)
{
    for (auto size : { juce::Point<int> (12, 12), juce::Point<int> (11, 40), juce::Point<int> (40, 12), juce::Point<int> (0, 0) })
    {
        wheel.setSize (size.x, size.y);
        const auto image = test::paintedImage (40, 40, test::sentinel, [&] (juce::Graphics& g) { wheel.paintEntireComponent (g, false); });
        EXPECT_TRUE (test::allPixelsAre (image, test::sentinel)) << size.toString();
    }
    EXPECT_EQ (wheel.wheelImageRenderCount(), 0);

    wheel.setSize (13, 13); // radius 4.5: the smallest wheel that is drawn
    EXPECT_FALSE (test::allPixelsAre (test::paintedComponent (wheel, test::sentinel), test::sentinel));
}

TEST_F (ColourWheel, ImageIsRenderedOncePerSize)
{
    test::paintedComponent (wheel);
    test::paintedComponent (wheel);
    wheel.setHue (0.1f);
    test::paintedComponent (wheel);
    EXPECT_EQ (wheel.wheelImageRenderCount(), 1);

    wheel.setSize (120, 120);
    test::paintedComponent (wheel);
    test::paintedComponent (wheel);
    EXPECT_EQ (wheel.wheelImageRenderCount(), 2);

    wheel.setSize (160, 120); // same disc size
    test::paintedComponent (wheel);
    EXPECT_EQ (wheel.wheelImageRenderCount(), 2);
}
} // namespace
} // namespace cvt::tunewright
