// ThemeArtwork::renderRoundWaveform: the ring of waveform bars that the circular
// visualiser turns with the music, leaving its centre clear for chords and lyrics.
#include "ui/theme/ThemeArtwork.h"

#include <cmath>
#include <cstdint>

namespace cvt::tunewright::ThemeArtwork
{
namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;

// The ring's bar heights: a few periodic partials so the ring closes on itself,
// shaped to look like a loud passage with a quieter stretch.
float ringAmplitude (float turn, float jitter)
{
    const float angle = twoPi * turn;
    const float body = 0.55f + 0.25f * std::sin (3.0f * angle + 0.4f) + 0.15f * std::sin (7.0f * angle + 1.3f)
                       + 0.1f * std::sin (13.0f * angle + 2.1f);
    const float envelope = 0.6f + 0.4f * std::sin (angle + 0.9f);
    return juce::jlimit (0.08f, 1.0f, body * envelope + 0.18f * (jitter - 0.5f));
}

juce::Colour ringColour (float turn)
{
    // cyan -> violet -> magenta -> cyan around the ring
    const std::uint32_t stops[] { 0xff00d5f5, 0xff8a3ffc, 0xffec26cc, 0xff00d5f5 };
    const float position = (turn - std::floor (turn)) * 3.0f;
    const int index = juce::jmin (2, (int) position);
    return juce::Colour (stops[index]).interpolatedWith (juce::Colour (stops[index + 1]), position - (float) index);
}
} // namespace

juce::Image renderRoundWaveform (int side)
{
    side = juce::jmax (16, side);
    juce::Image image (juce::Image::ARGB, side, side, true);
    juce::Graphics g (image);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    const float half = (float) side * 0.5f;
    const juce::Point<float> centre (half, half);
    const float ringRadius = 0.78f * half;
    const float outward = 0.19f * half, inward = 0.08f * half;
    constexpr int bars = 160;

    auto pointAt = [&] (float turn, float radius)
    { return centre.getPointOnCircumference (radius, twoPi * turn); };

    // Faint guide circles first, so that the bars sit on top of them.
    g.setColour (juce::Colour (0xff8a3ffc).withAlpha (0.35f));
    g.drawEllipse (juce::Rectangle<float> (2.0f * ringRadius, 2.0f * ringRadius).withCentre (centre), 1.2f);
    g.setColour (juce::Colour (0xff00d5f5).withAlpha (0.22f));
    const float innerRadius = ringRadius - inward - 0.05f * half;
    g.drawEllipse (juce::Rectangle<float> (2.0f * innerRadius, 2.0f * innerRadius).withCentre (centre), 0.8f);

    // Fixed seeds: the same ring on every run.
    juce::Random jitter (41);
    float amplitudes[bars];
    for (int i = 0; i < bars; ++i)
        amplitudes[i] = ringAmplitude ((float) i / (float) bars, jitter.nextFloat());

    const float barWidth = twoPi * ringRadius / (float) bars * 0.45f;
    for (int pass = 0; pass < 2; ++pass)
    {
        // Pass 0 is a wide, faint halo; pass 1 the crisp bar over it.
        const float thickness = pass == 0 ? barWidth * 2.6f : barWidth;
        const float alpha = pass == 0 ? 0.16f : 0.95f;
        for (int i = 0; i < bars; ++i)
        {
            const float turn = (float) i / (float) bars;
            const float amplitude = amplitudes[i];
            const juce::Line<float> bar (pointAt (turn, ringRadius - inward * amplitude),
                                         pointAt (turn, ringRadius + outward * amplitude));
            g.setColour (ringColour (turn).withAlpha (alpha));
            juce::Path path;
            path.startNewSubPath (bar.getStart());
            path.lineTo (bar.getEnd());
            g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::curved,
                                                      juce::PathStrokeType::rounded));
        }
    }

    // Scattered sparks beyond the bars.
    juce::Random sparks (59);
    for (int i = 0; i < 48; ++i)
    {
        const float turn = sparks.nextFloat();
        const float radius = ringRadius + outward * (1.1f + 0.5f * sparks.nextFloat());
        const float size = 1.2f + 2.2f * sparks.nextFloat();
        g.setColour (ringColour (turn).brighter (0.3f).withAlpha (0.35f + 0.4f * sparks.nextFloat()));
        g.fillEllipse (juce::Rectangle<float> (size, size).withCentre (pointAt (turn, radius)));
    }
    return image;
}

} // namespace cvt::tunewright::ThemeArtwork
