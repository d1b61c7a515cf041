// A stem's time offset in the stems view: its value in milliseconds ("+250 ms")
// between a button that moves the stem earlier and one that moves it later by
// one step; a double-click on the value sets it back to 0 ms. Every click is
// reported as the offset asked for, held to the offered range; the control
// never changes anything itself.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace cvt::tunewright
{

class OffsetNudge : public juce::Component
{
public:
    OffsetNudge (double stepMs, double maxMs);

    std::function<void (double ms)> onOffsetChosen;

    void setOffsetMs (double ms);
    double getOffsetMs() const noexcept { return offsetMs; }
    juce::String getValueText() const { return textForOffset (offsetMs); }
    // "0 ms", "+250 ms", "-10 ms" (whole milliseconds).
    static juce::String textForOffset (double ms);
    void setColours (juce::Colour accent, juce::Colour text);

    juce::TextButton& getEarlierButton() noexcept { return earlier; }
    juce::TextButton& getLaterButton() noexcept { return later; }
    juce::Component& getValueArea() noexcept { return value; }

    void resized() override;

private:
    class Value : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        explicit Value (OffsetNudge& ownerNudge) : owner (ownerNudge) {}
        void paint (juce::Graphics& g) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;

    private:
        OffsetNudge& owner;
    };

    void choose (double ms);

    const double step;
    const double limit;
    double offsetMs = 0.0;
    juce::Colour textColour { 0xfff5f5fa };
    juce::Colour accentColour { 0xff00d5f5 };
    juce::TextButton earlier { "-" };
    juce::TextButton later { "+" };
    Value value { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OffsetNudge)
};

} // namespace cvt::tunewright
