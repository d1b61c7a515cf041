// ThemePalette's derived accent colour; see ThemePalette.h.
#include "ui/theme/ThemePalette.h"

#include <cmath>

namespace cvt::tunewright
{

juce::Colour ThemePalette::primaryAccent() const
{
    // Values read from session or settings files are not range-checked; a
    // non-finite one must not turn into undefined pixel arithmetic.
    const float safeHue = std::isfinite (hue) ? hue : defaultHue;
    const float safeBrightness = std::isfinite (brightness) ? brightness : defaultBrightness;
    return juce::Colour::fromHSV (safeHue - std::floor (safeHue), 0.82f,
                                  juce::jlimit (0.45f, 1.0f, safeBrightness), 1.0f);
}

ThemePalette ThemePalette::withAccent (float newHue, float newBrightness)
{
    ThemePalette palette;
    palette.hue = newHue;
    palette.brightness = newBrightness;
    return palette;
}

} // namespace cvt::tunewright
