// Helpers for the theme tests: painting into an off-screen image, comparing
// pixel colours, and synthesising mouse events for components without a window.
#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <functional>

namespace cvt::tunewright::test
{

// An opaque sentinel that no theme drawing produces, to tell "nothing drawn" apart.
inline const juce::Colour sentinel { 0xff406080 };

// Clearing to transparent and then filling with one opaque background makes every pixel the
// callback leaves alone read back as exactly that colour, so tests can compare untouched pixels
// with == rather than within a tolerance.
inline juce::Image paintedImage (int width, int height, juce::Colour background,
                                 const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);
    paint (g);
    return image;
}

// The component is painted at its current size into an image of that size. Its children are
// painted too, so one call shows everything the component displays.
inline juce::Image paintedComponent (juce::Component& component, juce::Colour background = juce::Colours::black)
{
    return paintedImage (component.getWidth(), component.getHeight(), background,
                         [&] (juce::Graphics& g) { component.paintEntireComponent (g, false); });
}

// Comparison is exact on all four channels, alpha included. An image with no pixels passes,
// because neither loop runs.
inline bool allPixelsAre (const juce::Image& image, juce::Colour colour)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) != colour)
                return false;
    return true;
}

// The display string is asked to include alpha, so a failure message can tell a translucent colour
// apart from an opaque one.
inline juce::String describe (juce::Colour c)
{
    return "#" + c.toDisplayString (true);
}

// Each channel, alpha included, is checked on its own rather than as a summed distance. With
// tolerance 1, (10, 20, 30, 255) is near (11, 19, 30, 255) but not near (12, 20, 30, 255).
// Returning an AssertionResult lets EXPECT_TRUE print both colours on failure.
inline ::testing::AssertionResult coloursNear (juce::Colour actual, juce::Colour expected, int tolerance = 1)
{
    const int differences[] { std::abs (actual.getRed() - expected.getRed()),
                              std::abs (actual.getGreen() - expected.getGreen()),
                              std::abs (actual.getBlue() - expected.getBlue()),
                              std::abs (actual.getAlpha() - expected.getAlpha()) };
    for (int d : differences)
        if (d > tolerance)
            return ::testing::AssertionFailure() << describe (actual) << " is not within " << tolerance << " of "
                                                 << describe (expected);
    return ::testing::AssertionSuccess();
}

// Whether any pixel of the box (cut to the image) is within tolerance of colour.
inline bool boxContains (const juce::Image& image, juce::Rectangle<int> box, juce::Colour colour, int tolerance)
{
    // Clipping first keeps getPixelAt inside the image. A box wholly outside it becomes empty, and
    // the function returns false.
    box = box.getIntersection (image.getBounds());
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            if (coloursNear (image.getPixelAt (x, y), colour, tolerance))
                return true;
    return false;
}

// Difference of two hues on the colour circle, 0...0.5.
inline float hueDistance (float a, float b)
{
    // Wraps around the circle: for hues 0.95 and 0.05, d is 0.9 and the result is min (0.9, 0.1) =
    // 0.1.
    const float d = std::abs (a - b);
    return std::min (d, 1.0f - d);
}

// The event's mouse-down position and time equal its own, with one click and no earlier drag. Code
// that reads a drag offset from such an event therefore sees zero, whatever the position.
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys(),
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now, 1, false };
}

} // namespace cvt::tunewright::test
