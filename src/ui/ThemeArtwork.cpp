// The theme's artwork, drawn by code; see ThemeArtwork.h. Everything is seeded
// with fixed numbers so that every run (and every screenshot) shows the same art.
#include "ui/ThemeArtwork.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace cvt::tunewright::ThemeArtwork
{
namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;

struct Rgb
{
    float r, g, b;
};

Rgb mix (Rgb a, Rgb b, float t)
{
    return { a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t };
}

Rgb rgbOf (std::uint32_t argb)
{
    return { (float) ((argb >> 16) & 0xff) / 255.0f, (float) ((argb >> 8) & 0xff) / 255.0f,
             (float) (argb & 0xff) / 255.0f };
}

float smoothstep (float edge0, float edge1, float x)
{
    const float t = juce::jlimit (0.0f, 1.0f, (x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

// Integer hash to [0, 1): the lattice of the value noise and the grain.
float hashToUnit (int x, int y, std::uint32_t seed)
{
    std::uint32_t h = (std::uint32_t) x * 374761393u + (std::uint32_t) y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (float) (h & 0xffffffu) / 16777216.0f;
}

float valueNoise (float x, float y, std::uint32_t seed)
{
    const float fx = std::floor (x), fy = std::floor (y);
    const int ix = (int) fx, iy = (int) fy;
    const float tx = smoothstep (0.0f, 1.0f, x - fx), ty = smoothstep (0.0f, 1.0f, y - fy);
    const float top = juce::jmap (tx, hashToUnit (ix, iy, seed), hashToUnit (ix + 1, iy, seed));
    const float bottom = juce::jmap (tx, hashToUnit (ix, iy + 1, seed), hashToUnit (ix + 1, iy + 1, seed));
    return juce::jmap (ty, top, bottom);
}

// Four octaves of value noise, about 0...1 with most values near 0.5.
float fractalNoise (float x, float y, std::uint32_t seed)
{
    float sum = 0.0f, amplitude = 0.5f, total = 0.0f;
    for (int octave = 0; octave < 4; ++octave)
    {
        sum += amplitude * valueNoise (x, y, seed + (std::uint32_t) octave * 101u);
        total += amplitude;
        x = x * 2.03f + 17.1f;
        y = y * 2.03f + 5.3f;
        amplitude *= 0.5f;
    }
    return sum / total;
}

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
// The texture's slowly varying fields (how lit the haze is, and its tint) are
// sampled on a coarse grid and interpolated: the noise costs a sixteenth, and the
// fields are far smoother than the grid.
struct HazeField
{
    static constexpr int step = 4;

    HazeField (int width, int height)
        : columns (width / step + 2), rows (height / step + 2), glow ((size_t) (columns * rows)), tint (glow.size())
    {
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < columns; ++i)
            {
                const float fx = (float) (i * step), fy = (float) (j * step);
                // Wisps of light: a warped noise field, thresholded so that most of
                // the panel stays dark and a few soft bands glow.
                const float warp = fractalNoise (fx / 420.0f, fy / 420.0f, 7u);
                const float haze = fractalNoise (fx / 230.0f + 3.0f * warp, fy / 300.0f - 2.0f * warp, 11u);
                glow[(size_t) (j * columns + i)] = smoothstep (0.46f, 0.8f, haze);
                tint[(size_t) (j * columns + i)] = fractalNoise (fx / 520.0f + 9.0f, fy / 520.0f + 4.0f, 23u);
            }
    }

    float sample (const std::vector<float>& field, int x, int y) const
    {
        const int i = x / step, j = y / step;
        const float tx = (float) (x % step) / (float) step, ty = (float) (y % step) / (float) step;
        auto at = [&] (int ii, int jj) { return field[(size_t) (jj * columns + ii)]; };
        return juce::jmap (ty, juce::jmap (tx, at (i, j), at (i + 1, j)), juce::jmap (tx, at (i, j + 1), at (i + 1, j + 1)));
    }

    int columns, rows;
    std::vector<float> glow, tint;
};
} // namespace

juce::Image renderPanelTexture (int width, int height)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), false);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    const HazeField field (image.getWidth(), image.getHeight());

    const Rgb baseTop = rgbOf (0xff0b1026), baseBottom = rgbOf (0xff1a0d33);
    const Rgb cyan = rgbOf (0xff00c8f0), violet = rgbOf (0xff8a3ffc), magenta = rgbOf (0xffec26cc);
    const Rgb gridDot = rgbOf (0xffa9b4e8);
    const float w = (float) image.getWidth(), h = (float) image.getHeight();

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const float fx = (float) x, fy = (float) y;
            Rgb colour = mix (baseTop, baseBottom, juce::jlimit (0.0f, 1.0f, 0.7f * fy / h + 0.3f * fx / w));

            const float glow = field.sample (field.glow, x, y);
            const float tint = field.sample (field.tint, x, y);
            Rgb light = mix (cyan, violet, smoothstep (0.35f, 0.65f, tint));
            light = mix (light, magenta, smoothstep (0.62f, 0.8f, tint) * 0.7f);
            colour = mix (colour, light, 0.62f * glow);

            // Fine diagonal brushing, strongest where the haze is lit.
            const float stroke = (fx + 0.35f * fy) / 9.0f;
            if (stroke - std::floor (stroke) < 0.12f)
                colour = mix (colour, light, 0.05f + 0.1f * glow);

            // A sparse dot grid, the "tech" in the texture.
            if (x % 28 < 2 && y % 28 < 2)
                colour = mix (colour, gridDot, 0.16f + 0.22f * glow);

            const float grain = (hashToUnit (x, y, 97u) - 0.5f) * 0.045f;
            const float dx = fx / w - 0.5f, dy = fy / h - 0.5f;
            const float vignette = 1.0f - 0.55f * (dx * dx + dy * dy);

            auto channel = [&] (float c)
            { return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt ((c * vignette + grain) * 255.0f)); };
            reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y))
                ->setARGB (255, channel (colour.r), channel (colour.g), channel (colour.b));
        }
    }
    return image;
}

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

    const float barWidth = twoPi * ringRadius / (float) bars * 0.45f;
    for (int pass = 0; pass < 2; ++pass)
    {
        // Pass 0 is a wide, faint halo; pass 1 the crisp bar over it.
        const float thickness = pass == 0 ? barWidth * 2.6f : barWidth;
        const float alpha = pass == 0 ? 0.16f : 0.95f;
        for (int i = 0; i < bars; ++i)
        {
            const float turn = (float) i / (float) bars;
            const float amplitude = ringAmplitude (turn, hashToUnit (i, 3, 41u));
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
    for (int i = 0; i < 48; ++i)
    {
        const float turn = hashToUnit (i, 5, 59u);
        const float radius = ringRadius + outward * (1.1f + 0.5f * hashToUnit (i, 6, 59u));
        const float size = 1.2f + 2.2f * hashToUnit (i, 7, 59u);
        g.setColour (ringColour (turn).brighter (0.3f).withAlpha (0.35f + 0.4f * hashToUnit (i, 8, 59u)));
        g.fillEllipse (juce::Rectangle<float> (size, size).withCentre (pointAt (turn, radius)));
    }
    return image;
}

juce::Image renderBrandLogo (int width, int height)
{
    width = juce::jmax (24, width);
    height = juce::jmax (12, height);
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);

    const auto bounds = image.getBounds().toFloat();
    const float emblemSize = bounds.getHeight() * 0.8f;
    const auto emblem = juce::Rectangle<float> (emblemSize, emblemSize)
                            .withCentre ({ bounds.getX() + bounds.getHeight() * 0.5f, bounds.getCentreY() });

    // Emblem: an open ring (a "C") in the accent gradient around three level bars.
    juce::ColourGradient gradient (juce::Colour (0xff00d5f5), emblem.getTopLeft(), juce::Colour (0xffec26cc),
                                   emblem.getBottomRight(), false);
    gradient.addColour (0.5, juce::Colour (0xff8a3ffc));
    g.setGradientFill (gradient);
    const float stroke = emblemSize * 0.11f;
    juce::Path ring;
    ring.addCentredArc (emblem.getCentreX(), emblem.getCentreY(), emblemSize * 0.5f - stroke, emblemSize * 0.5f - stroke,
                        0.0f, juce::degreesToRadians (35.0f), juce::degreesToRadians (325.0f), true);
    g.strokePath (ring, juce::PathStrokeType (stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setColour (juce::Colours::white);
    const float barWidth = emblemSize * 0.085f;
    const float heights[] { 0.22f, 0.42f, 0.3f };
    for (int i = 0; i < 3; ++i)
    {
        const float barHeight = emblemSize * heights[i];
        const float x = emblem.getCentreX() + ((float) i - 1.0f) * barWidth * 1.9f;
        g.fillRoundedRectangle (juce::Rectangle<float> (barWidth, barHeight).withCentre ({ x, emblem.getCentreY() }),
                                barWidth * 0.5f);
    }

    // Wordmark, letter-spaced and scaled to the room right of the emblem.
    const auto textArea = bounds.withLeft (emblem.getRight() + bounds.getHeight() * 0.16f).reduced (0.0f, bounds.getHeight() * 0.18f);
    const juce::String word ("CORVANTIS");
    auto font = juce::Font (juce::FontOptions (textArea.getHeight() * 0.78f, juce::Font::bold).withKerningFactor (0.12f));
    const float natural = juce::GlyphArrangement::getStringWidth (font, word);
    if (natural > textArea.getWidth())
        font = font.withHeight (font.getHeight() * textArea.getWidth() / natural);
    g.setFont (font);
    g.drawText (word, textArea, juce::Justification::centredLeft, false);

    // A thin accent underline beneath the word.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff00d5f5), textArea.getBottomLeft(),
                                             juce::Colour (0x00ec26cc), textArea.getBottomRight(), false));
    g.fillRect (textArea.withTop (textArea.getBottom() + 2.0f).withHeight (juce::jmax (1.0f, bounds.getHeight() * 0.035f)));
    return image;
}

} // namespace cvt::tunewright::ThemeArtwork
