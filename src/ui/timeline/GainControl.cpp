// GainControl; see GainControl.h.
#include "ui/timeline/GainControl.h"

#include <algorithm>
#include <cmath>

#include <juce_audio_basics/juce_audio_basics.h>

namespace cvt::tunewright
{

// maxDb is taken from the largest gain offered; for example, a maxGain of 2 gives about +6.02 dB
// at the right edge.
GainControl::GainControl (float maxGainToOffer)
    : maxGain (maxGainToOffer), maxDb (juce::Decibels::gainToDecibels ((double) maxGainToOffer))
{
    setRepaintsOnMouseActivity (true);
    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
}

void GainControl::setGain (float newGain)
{
    // Gain set from outside is ignored during a drag so it cannot fight the user's hand, and
    // non-finite values are dropped. This path never calls onGainChanged.
    if (dragging || ! std::isfinite (newGain))
        return;
    newGain = std::clamp (newGain, 0.0f, maxGain);
    if (newGain != gain)
    {
        gain = newGain;
        repaint();
    }
}

void GainControl::setColour (juce::Colour fill, juce::Colour outline)
{
    fillColour = fill;
    outlineColour = outline;
    repaint();
}

// The mapping is piecewise linear in dB: below silenceBelow it is silence; from silenceBelow to
// unityAt it runs lowestDb up to 0 dB (gain 1); from unityAt to 1 it runs 0 dB up to maxDb. min
// clamps any rounding above maxGain.
float GainControl::gainAtFraction (double fraction) const noexcept
{
    if (fraction < silenceBelow)
        return 0.0f;
    const double db = fraction <= unityAt
                          ? lowestDb * (unityAt - fraction) / (unityAt - silenceBelow)
                          : maxDb * std::min (fraction - unityAt, 1.0 - unityAt) / (1.0 - unityAt);
    return std::min ((float) juce::Decibels::decibelsToGain (db, -1000.0), maxGain);
}

// This is the inverse of gainAtFraction. The negated test also sends zero, negative and NaN values
// to 0; results are held to silenceBelow...1.
double GainControl::fractionOfGain (float value) const noexcept
{
    if (! (value > 0.0f))
        return 0.0;
    const double db = juce::Decibels::gainToDecibels ((double) value, -1000.0);
    if (db <= 0.0)
        return std::max (unityAt - (unityAt - silenceBelow) * db / lowestDb, silenceBelow);
    return std::min (unityAt + (1.0 - unityAt) * db / maxDb, 1.0);
}

// Rounding to 0.1 dB happens before the tests. Gain 2 gives 6.0206, shown as "+6.0 dB". Mapping 0
// to 0.0 stops "-0.0 dB" from appearing.
juce::String GainControl::textForGain (float value)
{
    if (! (value > 0.0f))
        return "-inf dB";
    const double db = std::round (juce::Decibels::gainToDecibels ((double) value, -1000.0) * 10.0) / 10.0;
    if (db <= -100.0)
        return "-inf dB";
    return (db > 0.0 ? "+" : "") + juce::String (db == 0.0 ? 0.0 : db, 1) + " dB";
}

// This is the only place that reports to onGainChanged, and it does so only when the clamped gain
// really differs.
void GainControl::change (float newGain)
{
    newGain = std::clamp (newGain, 0.0f, maxGain);
    if (newGain == gain)
        return;
    gain = newGain;
    repaint();
    if (onGainChanged)
        onGainChanged (gain);
}

// The drag is relative: a click does not jump the gain, and only horizontal movement after the
// press changes it.
void GainControl::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled() || dragging)
        return;
    dragging = true;
    dragStartX = e.position.x;
    dragStartFraction = fractionOfGain (gain);
    if (onGestureStarted)
        onGestureStarted();
}

void GainControl::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;
    // Shift gives a quarter-speed fine adjustment. For example, a 200 px wide control moved 50 px
    // adds 0.25 to the fraction, or 0.0625 with Shift; max avoids division by zero.
    const double scale = e.mods.isShiftDown() ? 0.25 : 1.0;
    const double moved = scale * (double) (e.position.x - dragStartX) / (double) std::max (getWidth(), 1);
    change (gainAtFraction (std::clamp (dragStartFraction + moved, 0.0, 1.0)));
}

// onGestureEnded fires only for a gesture that mouseDown began, so the two callbacks stay paired.
void GainControl::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;
    dragging = false;
    if (onGestureEnded)
        onGestureEnded();
}

// A double-click resets to unity gain (0 dB) through change, so listeners hear it between the
// gesture's start and end.
void GainControl::mouseDoubleClick (const juce::MouseEvent&)
{
    // Comes between the second press and its release, inside that gesture.
    if (dragging)
        change (1.0f);
}

void GainControl::paint (juce::Graphics& g)
{
    // Shrinking by half a pixel puts the 1-pixel outline on pixel centres.
    const auto bounds = getLocalBounds().toFloat().reduced (0.5f);
    if (bounds.isEmpty())
        return;
    const float alpha = isEnabled() ? 1.0f : 0.4f;
    g.setColour (juce::Colour (0xb004060d));
    g.fillRoundedRectangle (bounds, 4.0f);

    const float x = bounds.getX() + (float) fractionOfGain (gain) * bounds.getWidth();
    // The fill and the position bar are skipped when they would be a sliver of a pixel or less, as
    // at silence.
    if (x > bounds.getX() + 1.0f)
    {
        g.setColour (fillColour.withAlpha (0.32f * alpha));
        g.fillRoundedRectangle (bounds.withRight (x), 4.0f);
        g.setColour (fillColour.withAlpha (alpha));
        g.fillRect (juce::Rectangle<float> (x - 2.0f, bounds.getY() + 2.0f, 2.0f, bounds.getHeight() - 4.0f));
    }
    // Short ticks at the top and bottom edges mark unity gain (0 dB).
    const float unityX = bounds.getX() + (float) unityAt * bounds.getWidth();
    g.setColour (juce::Colours::white.withAlpha (0.22f * alpha));
    g.drawVerticalLine ((int) unityX, bounds.getY() + 1.0f, bounds.getY() + 4.0f);
    g.drawVerticalLine ((int) unityX, bounds.getBottom() - 4.0f, bounds.getBottom() - 1.0f);

    const bool hot = dragging || isMouseOver();
    g.setColour ((hot ? fillColour : outlineColour).withAlpha ((hot ? 0.9f : 0.8f) * alpha));
    g.drawRoundedRectangle (bounds, 4.0f, 1.0f);

    g.setColour (juce::Colours::white.withAlpha (0.92f * alpha));
    g.setFont (juce::FontOptions (10.5f, juce::Font::bold));
    g.drawText (textForGain (gain), bounds, juce::Justification::centred, false);
}

} // namespace cvt::tunewright
