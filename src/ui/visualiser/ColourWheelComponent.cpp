// ColourWheelComponent; see ColourWheelComponent.h.
#include "ui/visualiser/ColourWheelComponent.h"

#include <cmath>

namespace cvt::tunewright
{
namespace
{
constexpr float markerDiameter = 10.0f;
constexpr float markerThickness = 1.8f;
// The marker stays inside the wheel even at full brightness.
constexpr float markerReach = 0.72f;

int imageSideFor (const juce::Component& c)
{
    return juce::jmax (0, juce::jmin (c.getWidth(), c.getHeight()));
}

// Top-left of the wheel image, on whole pixels so that it is drawn unresampled.
juce::Point<int> imageOrigin (const juce::Component& c)
{
    const int side = imageSideFor (c);
    return { (c.getWidth() - side) / 2, (c.getHeight() - side) / 2 };
}

juce::Point<float> wheelCentre (const juce::Component& c)
{
    const float half = 0.5f * (float) imageSideFor (c);
    return imageOrigin (c).toFloat() + juce::Point<float> (half, half);
}
} // namespace

float hueAtOffset (float dx, float dy)
{
    const float turns = std::atan2 (dy, dx) / juce::MathConstants<float>::twoPi;
    const float wrapped = turns - std::floor (turns);
    return wrapped < 1.0f ? wrapped : 0.0f; // -tiny + 1 rounds up to 1 in float
}

juce::Image renderColourWheelImage (int side, float radius)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, side), juce::jmax (1, side), true);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    const float half = 0.5f * (float) side;

    for (int j = 0; j < side; ++j)
    {
        for (int i = 0; i < side; ++i)
        {
            // Pixel centres, so that the disc is symmetric about the image centre.
            const float dx = (float) i + 0.5f - half, dy = (float) j + 0.5f - half;
            const float d = std::hypot (dx, dy);
            // The rim fades over the pixel the circle crosses: the fade is cut off
            // only where it has reached zero, half a pixel beyond the radius.
            const float alpha = juce::jlimit (0.0f, 1.0f, radius - d + 0.5f);
            if (alpha <= 0.0f)
                continue;
            pixels.setPixelColour (i, j, juce::Colour::fromHSV (hueAtOffset (dx, dy), juce::jmin (d / radius, 1.0f),
                                                                0.96f, alpha));
        }
    }
    return image;
}

ColourWheelComponent::ColourWheelComponent()
{
    setOpaque (false);
}

void ColourWheelComponent::setHue (float newHue)
{
    const float clamped = std::isfinite (newHue) ? juce::jmax (0.0f, newHue) : 0.0f;
    hue = clamped - std::floor (clamped);
    repaint();
}

void ColourWheelComponent::setBrightness (float newBrightness)
{
    brightness = std::isfinite (newBrightness) ? juce::jlimit (0.0f, 1.0f, newBrightness) : 0.85f;
    repaint();
}

float ColourWheelComponent::wheelRadius() const noexcept
{
    return 0.5f * (float) juce::jmin (getWidth(), getHeight()) - 2.0f;
}

juce::Point<float> ColourWheelComponent::markerCentre() const noexcept
{
    const float angle = juce::MathConstants<float>::twoPi * hue;
    const float distance = wheelRadius() * brightness * markerReach;
    return wheelCentre (*this) + juce::Point<float> (std::cos (angle), std::sin (angle)) * distance;
}

void ColourWheelComponent::paint (juce::Graphics& g)
{
    const float radius = wheelRadius();
    if (radius <= 4.0f)
        return;

    const int side = imageSideFor (*this);
    if (! wheelImage.isValid() || wheelImage.getWidth() != side)
    {
        wheelImage = renderColourWheelImage (side, radius);
        ++renderCount;
    }
    g.drawImageAt (wheelImage, imageOrigin (*this).x, imageOrigin (*this).y);

    g.setColour (juce::Colours::white);
    g.drawEllipse (juce::Rectangle<float> (markerDiameter, markerDiameter).withCentre (markerCentre()), markerThickness);
}

void ColourWheelComponent::mouseDown (const juce::MouseEvent& e)
{
    pickHueAt (e.position);
}

void ColourWheelComponent::mouseDrag (const juce::MouseEvent& e)
{
    pickHueAt (e.position);
}

void ColourWheelComponent::pickHueAt (juce::Point<float> position)
{
    const auto offset = position - wheelCentre (*this);
    // The very centre has no direction; a click there keeps the hue rather than
    // jumping to red.
    if (offset.getDistanceFromOrigin() < 1.0f)
        return;
    hue = hueAtOffset (offset.x, offset.y);
    repaint();
    if (onHueChanged)
        onHueChanged (hue);
}

} // namespace cvt::tunewright
