// ThemeAssets::chordColourForLabel: the colour a chord label is drawn in by the
// timeline's chord lane, the lyric ribbon and the visualiser.
#include "ui/theme/ThemeAssets.h"

#include "document/ChordLabel.h"

namespace cvt::tunewright::ThemeAssets
{

juce::Colour chordColourForLabel (const juce::String& label, const ThemePalette& palette)
{
    if (isNoChordLabel (label))
        return palette.textMuted;
    const auto parsed = parseChordLabel (label);
    if (! parsed.has_value())
        return palette.primaryAccent();
    const juce::Colour colour (kPitchColours[(size_t) parsed->root]);
    return isMinorQuality (parsed->quality) ? colour.interpolatedWith (palette.accentViolet, 0.16f) : colour;
}

} // namespace cvt::tunewright::ThemeAssets
