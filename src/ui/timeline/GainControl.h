// A compact gain control for the stems view: a bar that fills from silence at
// the left to the top of its range at the right, with the value in dB on it.
// Drag sideways to change it (with Shift four times finer), double-click for
// 0 dB. Each press is one gesture, reported as started, the values on the way,
// ended; the control never changes anything itself.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace cvt::tunewright
{

class GainControl : public juce::Component, public juce::SettableTooltipClient
{
public:
    // The bar's scale: silence up to silenceBelow, then -48 dB ... 0 dB up to
    // unityAt, then 0 dB ... the top, which gives the often used range around
    // 0 dB most of the room.
    static constexpr double silenceBelow = 0.02;
    static constexpr double unityAt = 0.75;
    static constexpr double lowestDb = -48.0;

    explicit GainControl (float maxGain);

    std::function<void()> onGestureStarted;
    std::function<void (float gain)> onGainChanged;
    std::function<void()> onGestureEnded;

    // From outside (the engine's value); ignored while a gesture is being made.
    void setGain (float gain);
    float getGain() const noexcept { return gain; }
    bool isInGesture() const noexcept { return dragging; }
    void setColour (juce::Colour fill, juce::Colour outline);

    float gainAtFraction (double fraction) const noexcept;
    double fractionOfGain (float gain) const noexcept;
    // "-inf dB", "-12.5 dB", "0.0 dB", "+6.0 dB".
    static juce::String textForGain (float gain);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

private:
    void change (float newGain);

    const float maxGain;
    const double maxDb;
    float gain = 1.0f;
    bool dragging = false;
    float dragStartX = 0.0f;
    double dragStartFraction = 0.0;
    juce::Colour fillColour { 0xff00d5f5 };
    juce::Colour outlineColour { 0xff33374b };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GainControl)
};

} // namespace cvt::tunewright
