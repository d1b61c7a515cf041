// A horizontal peak meter for the stems view, one bar per channel on a dB scale
// (-60 dB ... +6 dB). It shows the peak it is given and, when no louder peak
// follows, lets it fall at 24 dB a second, so that short peaks stay readable at
// the editor's refresh rate. The level is what the caller measured; the meter
// only keeps and draws it.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace cvt::tunewright
{

class LevelMeter : public juce::Component, public juce::SettableTooltipClient
{
public:
    static constexpr float floorDb = -60.0f;
    static constexpr float topDb = 6.0f;
    static constexpr float fallDbPerSecond = 24.0f;

    explicit LevelMeter (int channels = 1);

    // Linear peaks measured up to atMs (a millisecond clock; the fall is timed
    // by it). Channels beyond the meter's are ignored.
    void pushPeaks (float left, float right, double atMs);
    void reset();
    void setColours (juce::Colour low, juce::Colour high, juce::Colour over);

    // What the meter shows, in dB (floorDb when silent).
    float getLevelDb (int channel) const noexcept;
    // Where a level falls along the bar, 0 ... 1.
    static float fractionForDb (float db) noexcept;
    // The filled part of a channel's bar, in the meter's own coordinates.
    juce::Rectangle<float> barBounds (int channel) const;
    juce::Rectangle<float> trackBounds (int channel) const;

    void paint (juce::Graphics& g) override;

private:
    int channelCount;
    std::array<float, 2> levelDb { floorDb, floorDb };
    double lastMs = -1.0;
    juce::Colour lowColour { 0xff00d5f5 };
    juce::Colour highColour { 0xfff59e3a };
    juce::Colour overColour { 0xffff6b70 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};

} // namespace cvt::tunewright
