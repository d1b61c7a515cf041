// The visualiser's layers; see CircularVisualiserDrawing.h.
#include "ui/visualiser/CircularVisualiserDrawing.h"

#include "presentation/TransposeReadout.h"
#include "ui/theme/ThemeAssets.h"

#include <algorithm>
#include <cmath>

namespace cvt::tunewright::VisualiserDrawing
{
namespace
{
juce::Font plain (float height)
{
    return juce::Font (juce::FontOptions (height));
}

juce::Font bold (float height)
{
    return juce::Font (juce::FontOptions (height, juce::Font::bold));
}

// The baseline of the chord read-out, 0.56 x the radius above the centre. The labels, the divider
// and "NEXT" are all placed from this one value.
float chordLine (const CircularVisualiser::Geometry& geometry) noexcept
{
    return geometry.centre.y - 0.56f * geometry.radius;
}
} // namespace

// The current chord is right-aligned in this box, so its right edge sits 13 pixels left of the
// centre, on the left side of the divider.
juce::Rectangle<float> currentChordBox (const CircularVisualiser::Geometry& geometry) noexcept
{
    return { geometry.centre.x - 105.0f, chordLine (geometry) + 2.0f, 92.0f, 32.0f };
}

// The next chord starts 50 pixels right of the centre, leaving room for "NEXT" between 12 and 48.
juce::Rectangle<float> nextChordBox (const CircularVisualiser::Geometry& geometry) noexcept
{
    return { geometry.centre.x + 50.0f, chordLine (geometry) + 6.0f, 72.0f, 24.0f };
}

// With a song, brightness 1 and level 0.5, this gives 0.22. Level 0 gives 0.14 and level 1 gives
// 0.30. Without a song each value is scaled by 0.45.
float glowAlpha (const Scene& scene) noexcept
{
    return (scene.hasSong ? 1.0f : 0.45f) * scene.brightness * (0.14f + 0.16f * scene.level);
}

void drawRing (juce::Graphics& g, const Scene& scene)
{
    const auto image = ThemeAssets::getRoundWaveformImage();
    if (! image.isValid())
        return;
    const float angle = CircularVisualiser::ringAngleFor (scene.snapshot, scene.reducedMotion);
    const float size = CircularVisualiser::ringSizeFor (scene.geometry.radius, scene.level, scene.reducedMotion);
    const float iw = (float) image.getWidth(), ih = (float) image.getHeight();
    // The steps apply in order: move the image's centre to the origin, stretch it to a square of
    // side size, rotate about that centre, then move it to the ring's centre.
    const auto transform = juce::AffineTransform::translation (-0.5f * iw, -0.5f * ih)
                               .scaled (size / iw, size / ih)
                               .rotated (angle)
                               .translated (scene.geometry.centre);
    // The clip and opacity set below are undone by restoreState, so they do not carry into the
    // chord, lyric, speed and spectrum layers.
    g.saveState();
    // The artwork's bars and sparks lie between 0.64 and 1.0 of its half-side at
    // any angle: resampling only the pixels of that band (in strips, which keeps
    // the renderer on its fast rectangle clip) saves about half the work.
    g.reduceClipRegion (CircularVisualiserCache::annulusStrips (scene.geometry.centre, 0.31f * size, 0.5f * size + 1.0f));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // Without a song at brightness 0.35 this would be 0.182, so it is raised to the floor of 0.25.
    // At full brightness with a song it is 0.96.
    g.setOpacity (std::clamp (scene.brightness * (scene.hasSong ? 0.96f : 0.52f), 0.25f, 1.0f));
    g.drawImageTransformed (image, transform, false);
    g.restoreState();
}

void drawChords (juce::Graphics& g, const Scene& scene, const juce::String& current, const juce::String& next)
{
    const auto& p = scene.palette;
    const float cx = scene.geometry.centre.x;
    const float line = chordLine (scene.geometry);

    g.setColour (p.textSecondary.withAlpha (0.85f));
    g.setFont (bold (11.0f));
    g.drawText ("CHORD", juce::Rectangle<float> (cx - 100.0f, line - 16.0f, 200.0f, 14.0f),
                juce::Justification::centred, false);

    // Without a song only the "CHORD" caption and a muted "--" appear, and the chord labels passed
    // in are ignored.
    if (! scene.hasSong)
    {
        g.setColour (p.textMuted);
        g.setFont (plain (16.0f));
        g.drawText ("--", juce::Rectangle<float> (cx - 60.0f, line + 4.0f, 120.0f, 26.0f),
                    juce::Justification::centred, false);
        return;
    }

    // The chord's colour is lightened by 25 % towards white; the next chord below is lightened by
    // 40 %.
    g.setColour (ThemeAssets::chordColourForLabel (current, p).interpolatedWith (juce::Colours::white, 0.25f));
    g.setFont (bold (28.0f));
    g.drawText (current, currentChordBox (scene.geometry), juce::Justification::centredRight, false);

    g.setColour (p.outline);
    // A short vertical divider at the centre separates the current chord from "NEXT".
    g.drawLine (cx, line + 6.0f, cx, line + 30.0f);

    g.setColour (p.textMuted);
    g.setFont (bold (10.5f));
    g.drawText ("NEXT", juce::Rectangle<float> (cx + 12.0f, line + 10.0f, 36.0f, 16.0f),
                juce::Justification::centredLeft, false);

    g.setColour (ThemeAssets::chordColourForLabel (next, p).interpolatedWith (juce::Colours::white, 0.4f));
    g.setFont (plain (18.0f));
    g.drawText (next, nextChordBox (scene.geometry), juce::Justification::centredLeft, false);
}

void drawLyricPanel (juce::Graphics& g, const Scene& scene, juce::Rectangle<float> panel,
                     juce::Rectangle<float> lyricRect, const juce::String& text)
{
    const auto& p = scene.palette;
    g.setColour (p.background.withAlpha (0.72f));
    g.fillRoundedRectangle (panel, 8.0f);
    // The backing panel is filled even when there is no text, so the lane keeps its place under
    // the ribbon.
    if (text.isEmpty())
        return;
    g.setColour (scene.hasSong ? p.textSecondary.withAlpha (0.9f) : p.textSecondary);
    g.setFont (plain (20.0f));
    // Passing true lets JUCE shorten text that does not fit the lane with an ellipsis.
    g.drawText (text, lyricRect, juce::Justification::centred, true);
}

void drawSpeed (juce::Graphics& g, const Scene& scene)
{
    const auto& p = scene.palette;
    const float cx = scene.geometry.centre.x;
    // The speed read-out hangs 0.34 x the radius below the centre.
    const float line = scene.geometry.centre.y + 0.34f * scene.geometry.radius;
    g.setColour (p.outline.withAlpha (0.8f));
    g.drawLine (cx - 18.0f, line, cx + 18.0f, line);

    g.setColour (p.textPrimary);
    g.setFont (bold (13.0f));
    // A speed of 0.75 is shown as "75% SPEED", rounded to a whole percent.
    g.drawText (juce::String (juce::roundToInt (scene.snapshot.speed * 100.0)) + "% SPEED",
                juce::Rectangle<float> (cx - 90.0f, line + 10.0f, 180.0f, 18.0f), juce::Justification::centred, false);
    g.setColour (p.textSecondary);
    g.setFont (plain (12.0f));
    // An empty read-out, which the fallback below treats as no transpose, is shown as "Original
    // pitch".
    const auto transpose = transposeReadout (scene.snapshot.transposeSemitones);
    g.drawText (transpose.isNotEmpty() ? transpose : juce::String ("Original pitch"),
                juce::Rectangle<float> (cx - 90.0f, line + 28.0f, 180.0f, 16.0f),
                juce::Justification::centred, false);
}

void drawSpectrum (juce::Graphics& g, const Scene& scene)
{
    const auto& p = scene.palette;
    const auto& b = scene.bounds;
    // Bars grow up from 10 pixels above the panel's bottom; their reflections hang below this
    // line.
    const float baseline = b.getY() + b.getHeight() - 10.0f;
    // The tallest bar is the spectrum band's height less 22 pixels. The caption sits 18 pixels
    // above that top.
    const float limit = scene.geometry.spectrumHeight - 22.0f;

    g.setColour (p.textSecondary.withAlpha (0.8f));
    g.setFont (bold (10.5f));
    g.drawText ("SPECTRUM", juce::Rectangle<float> (24.0f, baseline - limit - 18.0f, 100.0f, 14.0f),
                juce::Justification::centredLeft, false);

    constexpr int bands = TransportSnapshot::spectrumBandCount;
    // Widths below 100 pixels are treated as 100, so each band's step never shrinks below 100 /
    // bands.
    const float step = std::max (b.getWidth(), 100.0f) / (float) bands;
    const float barWidth = std::max (0.62f * step, 2.0f);
    const float barAlpha = scene.hasSong ? 0.9f : 0.25f;
    const float reflectionAlpha = scene.hasSong ? 0.16f : 0.04f;
    for (int i = 0; i < bands; ++i)
    {
        // Band values are held to 0 ... 1. Without a song every bar shows a flat 0.03.
        const float value = scene.hasSong ? std::clamp (scene.snapshot.spectrumBands[(size_t) i], 0.0f, 1.0f) : 0.03f;
        // Hues spread over 0.85 of the colour circle, starting from the palette hue. With hue 0.5,
        // the last band gets 1.35, which wraps to 0.35.
        const float hue = std::fmod (p.hue + 0.85f * (float) i / (float) (bands - 1), 1.0f);
        // Subtracting the floor turns a negative fmod result, which a negative palette hue would
        // give, into a value in [0, 1).
        const auto colour = juce::Colour::fromHSV (hue - std::floor (hue), 0.88f, scene.brightness, 1.0f);
        // Every bar is at least 2 pixels high, so silent bands still show.
        const float h = std::max (limit * value, 2.0f);
        const float left = 24.0f + (float) i * step;
        g.setColour (colour.withAlpha (barAlpha));
        g.fillRoundedRectangle (left, baseline - h, barWidth, h, 1.5f);
        g.setColour (colour.withAlpha (reflectionAlpha));
        // The reflection is a quarter of the bar's height, capped at 8 pixels.
        g.fillRoundedRectangle (left, baseline + 1.0f, barWidth, std::min (0.25f * h, 8.0f), 1.0f);
    }
}

} // namespace cvt::tunewright::VisualiserDrawing
