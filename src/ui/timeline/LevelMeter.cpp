// LevelMeter; see LevelMeter.h.
#include "ui/timeline/LevelMeter.h"

#include <algorithm>
#include <cmath>

#include <juce_audio_basics/juce_audio_basics.h>

namespace cvt::tunewright
{
namespace
{
// Where the colour turns from the normal to the loud and to the over range.
constexpr float loudDb = -12.0f;
constexpr float overDb = 0.0f;
} // namespace

// The channel count is held to 1 or 2 because levelDb has exactly two entries; for example, 0
// becomes 1 and 3 becomes 2.
LevelMeter::LevelMeter (int channels) : channelCount (std::clamp (channels, 1, 2))
{
    // The meter takes no clicks itself, so presses on it go to the component underneath.
    setInterceptsMouseClicks (false, false);
}

void LevelMeter::pushPeaks (float left, float right, double atMs)
{
    // Only forward time counts toward the fall. The first push after construction or reset()
    // (lastMs is -1) and any timestamp at or before the last one give no fall, and lastMs never
    // moves backwards.
    const double elapsed = lastMs >= 0.0 && atMs > lastMs ? atMs - lastMs : 0.0;
    if (atMs > lastMs)
        lastMs = atMs;
    // The fall is in dB for the elapsed time; for example, 50 ms gives 24 * 0.05 = 1.2 dB.
    const float fall = fallDbPerSecond * (float) (elapsed / 1000.0);
    bool changed = false;
    for (int c = 0; c < channelCount; ++c)
    {
        const float peak = c == 0 ? left : right;
        // A NaN, infinite, zero or negative peak reads as the floor; any other peak becomes dB and
        // is held to -60 ... +6.
        const float peakDb = std::isfinite (peak) && peak > 0.0f
                                 ? std::clamp (juce::Decibels::gainToDecibels (peak, floorDb), floorDb, topDb)
                                 : floorDb;
        // The louder of the new peak and the decayed old level wins, never below the floor. For
        // example, an old -10 dB, 50 ms later, with a -20 dB peak gives max(-20, -11.2) = -11.2
        // dB.
        const float next = std::max (peakDb, std::max (levelDb[(size_t) c] - fall, floorDb));
        changed = changed || next != levelDb[(size_t) c];
        levelDb[(size_t) c] = next;
    }
    // It repaints only when some channel's level moved, so a meter resting at the floor costs no
    // painting.
    if (changed)
        repaint();
}

void LevelMeter::reset()
{
    levelDb.fill (floorDb);
    // Forgetting the clock means the next push starts fresh instead of decaying by the whole gap
    // since the last push.
    lastMs = -1.0;
    repaint();
}

void LevelMeter::setColours (juce::Colour low, juce::Colour high, juce::Colour over)
{
    lowColour = low;
    highColour = high;
    overColour = over;
    repaint();
}

float LevelMeter::getLevelDb (int channel) const noexcept
{
    // A channel outside the meter's count reads as silent.
    return channel >= 0 && channel < channelCount ? levelDb[(size_t) channel] : floorDb;
}

float LevelMeter::fractionForDb (float db) noexcept
{
    // The scale is linear in dB: -60 maps to 0, 0 dB to 60/66 ≈ 0.909, and +6 to 1.
    return std::clamp ((db - floorDb) / (topDb - floorDb), 0.0f, 1.0f);
}

juce::Rectangle<float> LevelMeter::trackBounds (int channel) const
{
    const auto inner = getLocalBounds().toFloat().reduced (2.0f);
    const float gap = channelCount > 1 ? 2.0f : 0.0f;
    // The channel tracks stack vertically inside a 2 px inset and share the height minus one 2 px
    // gap. For example, a 12 px meter gives one 8 px track, or two 3 px tracks.
    const float height = std::max ((inner.getHeight() - gap * (float) (channelCount - 1)) / (float) channelCount, 0.0f);
    return { inner.getX(), inner.getY() + (float) channel * (height + gap), std::max (inner.getWidth(), 0.0f), height };
}

juce::Rectangle<float> LevelMeter::barBounds (int channel) const
{
    const auto track = trackBounds (channel);
    const float db = getLevelDb (channel);
    // A level at the floor draws no bar at all, not a sliver.
    return track.withWidth (db <= floorDb ? 0.0f : fractionForDb (db) * track.getWidth());
}

void LevelMeter::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    // A meter smaller than 4 px either way draws nothing.
    if (bounds.getWidth() < 4.0f || bounds.getHeight() < 4.0f)
        return;
    g.setColour (juce::Colour (0xb004060d));
    g.fillRoundedRectangle (bounds, 3.0f);

    const float alpha = isEnabled() ? 1.0f : 0.4f;
    for (int c = 0; c < channelCount; ++c)
    {
        const auto track = trackBounds (c);
        const auto bar = barBounds (c);
        g.setColour (juce::Colours::white.withAlpha (0.05f));
        g.fillRect (track);
        // The bar in three colour zones, each drawn up to where the level reaches.
        const float zoneEdges[] { floorDb, loudDb, overDb, topDb };
        const juce::Colour zoneColours[] { lowColour, highColour, overColour };
        for (int z = 0; z < 3; ++z)
        {
            const float x0 = track.getX() + fractionForDb (zoneEdges[z]) * track.getWidth();
            // Each zone runs from its lower edge to the nearer of its upper edge and the bar's
            // end. At -6 dB the low zone fills up to -12 dB and the loud zone from -12 to -6; the
            // over zone then gets x1 < x0 and is skipped.
            const float x1 = std::min (track.getX() + fractionForDb (zoneEdges[z + 1]) * track.getWidth(), bar.getRight());
            if (x1 > x0)
            {
                g.setColour (zoneColours[z].withAlpha (0.95f * alpha));
                g.fillRect (juce::Rectangle<float> (x0, track.getY(), x1 - x0, track.getHeight()));
            }
        }
    }
    // The 0 dB mark.
    const auto first = trackBounds (0);
    // All tracks share x and width, so the first track places the 0 dB mark, which runs across the
    // meter's full height.
    const float zeroX = first.getX() + fractionForDb (0.0f) * first.getWidth();
    g.setColour (juce::Colours::white.withAlpha (0.45f));
    g.fillRect (juce::Rectangle<float> (zeroX, bounds.getY() + 1.0f, 1.0f, bounds.getHeight() - 2.0f));
}

} // namespace cvt::tunewright
