// ColourWheelComponent: the hue picker of the colour card in the side panels. A
// hue/saturation disc with a marker; clicking or dragging picks the hue from the
// angle around the centre. The marker's distance from the centre shows the
// theme brightness, which the card's brightness slider sets.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace cvt::tunewright
{

class ColourWheelComponent : public juce::Component, public juce::SettableTooltipClient
{
public:
    ColourWheelComponent();

    // Wraps into [0, 1) (negative values count as 0) and repaints, without
    // calling onHueChanged.
    void setHue (float newHue);
    float getHue() const noexcept { return hue; }

    // Moves the marker to show the theme brightness (held to 0...1); no callback.
    void setBrightness (float newBrightness);
    float getBrightness() const noexcept { return brightness; }

    // Called with the picked hue after a click or drag on the wheel.
    std::function<void (float hue)> onHueChanged;

    // The wheel's radius for the current size; nothing is drawn at 4 pixels or less.
    float wheelRadius() const noexcept;
    // Where the marker's centre is drawn, in local coordinates.
    juce::Point<float> markerCentre() const noexcept;
    // How often the cached wheel image has been rendered (it is redrawn only when
    // the wheel's pixel size changes).
    int wheelImageRenderCount() const noexcept { return renderCount; }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;

private:
    void pickHueAt (juce::Point<float> position);

    float hue = 0.75f;
    float brightness = 0.85f;
    juce::Image wheelImage;
    int renderCount = 0;
};

// The wheel's pixels: a disc of the given radius centred in a side x side image,
// hue by angle (clockwise from the right, as the screen's y axis points down),
// saturation by distance, value 0.96, anti-aliased over the pixel the rim crosses,
// transparent outside.
juce::Image renderColourWheelImage (int side, float radius);

// The hue at a point seen from the wheel's centre, in [0, 1).
float hueAtOffset (float dx, float dy);

} // namespace cvt::tunewright
