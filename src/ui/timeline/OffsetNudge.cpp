// OffsetNudge; see OffsetNudge.h.
#include "ui/timeline/OffsetNudge.h"

#include "ui/theme/ButtonColours.h"

#include <algorithm>
#include <cmath>

namespace cvt::tunewright
{

OffsetNudge::OffsetNudge (double stepMs, double maxMs) : step (stepMs), limit (maxMs)
{
    // The tooltips show the step rounded to whole milliseconds.
    const auto stepText = juce::String (juce::roundToInt (stepMs)) + " ms";
    earlier.setTooltip ("Play this stem " + stepText + " earlier against the song");
    later.setTooltip ("Play this stem " + stepText + " later against the song");
    value.setTooltip ("This stem's time offset against the song (double-click for 0 ms)");
    // A step from a value off the grid lands on the grid.
    earlier.onClick = [this] { choose (step * (std::ceil (offsetMs / step - 1.0e-9) - 1.0)); };
    // The small epsilon lets values that are on the grid up to rounding error count as on it. With
    // a 10 ms step, 25 ms goes earlier to ceil(2.5) - 1 = 2, which is 20 ms, and later to
    // floor(2.5) + 1 = 3, which is 30 ms; from exactly 20 ms they give 10 and 30.
    later.onClick = [this] { choose (step * (std::floor (offsetMs / step + 1.0e-9) + 1.0)); };
    for (auto* c : { (juce::Component*) &earlier, (juce::Component*) &later, (juce::Component*) &value })
        addAndMakeVisible (*c);
}

void OffsetNudge::choose (double ms)
{
    // The held value is only reported; offsetMs and the display change when the owner calls
    // setOffsetMs.
    const auto held = std::clamp (ms, -limit, limit);
    if (onOffsetChosen)
        onOffsetChosen (held);
}

void OffsetNudge::setOffsetMs (double ms)
{
    // Non-finite values are ignored, and an unchanged value causes no repaint.
    if (! std::isfinite (ms) || ms == offsetMs)
        return;
    offsetMs = ms;
    value.repaint();
}

juce::String OffsetNudge::textForOffset (double ms)
{
    // The value is rounded to whole milliseconds, and only positive values get a "+"; for example,
    // -0.4 shows as "0 ms".
    const auto whole = (int64_t) std::llround (ms);
    return (whole > 0 ? "+" : "") + juce::String (whole) + " ms";
}

void OffsetNudge::setColours (juce::Colour accent, juce::Colour text)
{
    accentColour = accent;
    textColour = text;
    colourTextButton (earlier, accent);
    colourTextButton (later, accent);
    value.repaint();
}

void OffsetNudge::resized()
{
    const auto b = getLocalBounds();
    // Each button is 18 px wide, or a third of the width when narrower; a 40 px control gives 13
    // px buttons.
    const int button = std::min (18, b.getWidth() / 3);
    earlier.setBounds (b.withWidth (button));
    // The later button takes the last button-width at the right edge, and the value sits between
    // the two buttons.
    later.setBounds (b.withTrimmedLeft (std::max (b.getWidth() - button, 0)));
    value.setBounds (b.reduced (button, 0));
}

void OffsetNudge::Value::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds().toFloat();
    if (b.isEmpty())
        return;
    const float alpha = isEnabled() ? 1.0f : 0.4f;
    // "Moved" uses the same rounding as the text, so a value shown as "0 ms" is drawn in the plain
    // colour.
    const bool moved = std::llround (owner.offsetMs) != 0;
    g.setColour ((moved ? owner.accentColour : owner.textColour).withAlpha ((moved ? 1.0f : 0.75f) * alpha));
    g.setFont (juce::FontOptions (10.5f, juce::Font::bold));
    g.drawText (owner.getValueText(), b, juce::Justification::centred, false);
}

void OffsetNudge::Value::mouseDoubleClick (const juce::MouseEvent&)
{
    // Resetting is reported only when the control is enabled and the shown value is not already 0
    // ms.
    if (isEnabled() && std::llround (owner.offsetMs) != 0)
        owner.choose (0.0);
}

} // namespace cvt::tunewright
