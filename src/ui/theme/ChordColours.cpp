// ThemeAssets::chordColourForLabel: the colour a chord label is drawn in by the
// timeline's chord lane, the lyric ribbon and the visualiser.
#include "ui/theme/ThemeAssets.h"

namespace cvt::tunewright::ThemeAssets
{
namespace
{
bool isNoChordLabel (const juce::String& label)
{
    return label.isEmpty() || label == "--" || label.equalsIgnoreCase ("N.C.") || label.equalsIgnoreCase ("NC")
           || label.equalsIgnoreCase ("Unknown");
}

int naturalPitchClass (juce::juce_wchar letter)
{
    switch (letter)
    {
        case 'C': return 0;
        case 'D': return 2;
        case 'E': return 4;
        case 'F': return 5;
        case 'G': return 7;
        case 'A': return 9;
        case 'B': return 11;
        default: return -1;
    }
}

int accidentalShift (juce::juce_wchar c)
{
    if (c == 'b' || c == 0x266d) // flat, also as the music sign
        return -1;
    if (c == '#' || c == 0x266f)
        return 1;
    return 0;
}

// Minor is decided from the chord quality (what follows the root, before any bass
// note): "m", "m7", "min", "mMaj7", "m(maj7)" are minor; "maj7", "M7", "dim", "sus4"
// and a minor bass note as in "C/Am" are not.
bool isMinorQuality (juce::String quality)
{
    quality = quality.upToFirstOccurrenceOf ("/", false, false);
    if (quality.startsWithChar (':')) // "A:min" notation
        quality = quality.substring (1);
    return quality.startsWithChar ('m') && ! quality.startsWithIgnoreCase ("maj");
}
} // namespace

juce::Colour chordColourForLabel (const juce::String& label, const ThemePalette& palette)
{
    const auto trimmed = label.trim();
    if (isNoChordLabel (trimmed))
        return palette.textMuted;

    const int natural = naturalPitchClass (juce::CharacterFunctions::toUpperCase (trimmed[0]));
    if (natural < 0)
        return palette.primaryAccent();

    const int shift = accidentalShift (trimmed[1]);
    const int pitchClass = (natural + shift + 12) % 12;
    const juce::Colour colour (kPitchColours[(size_t) pitchClass]);

    const auto quality = trimmed.substring (shift != 0 ? 2 : 1);
    return isMinorQuality (quality) ? colour.interpolatedWith (palette.accentViolet, 0.16f) : colour;
}

} // namespace cvt::tunewright::ThemeAssets
