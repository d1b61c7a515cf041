// ThemeArtwork::renderPanelTexture: the texture behind every work-area panel, a
// dark haze with cyan and violet wisps. Seeded with fixed numbers so that every
// run (and every screenshot) shows the same texture.
#include "ui/theme/ThemeArtwork.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace cvt::tunewright::ThemeArtwork
{
namespace
{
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

} // namespace cvt::tunewright::ThemeArtwork
