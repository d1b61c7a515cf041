// The chord colour rule: root pitch class, minor tint, and the labels that mean
// "no chord".
#include "ui/theme/ThemeAssets.h"
#include "ThemeTestSupport.h"

namespace cvt::tunewright
{
namespace
{
// The four outcomes a label can lead to: the root's colour, the root tinted as minor, the muted
// text colour, or the palette's primary accent.
enum class Expect
{
    major,
    minor,
    muted,
    accent
};

struct ChordCase
{
    const char* label;
    Expect kind;
    // Left at -1 for the muted and accent cases, which never index kPitchColours.
    int pitchClass = -1;
};

// Builds the expected colour from the palette and kPitchColours alone, so the comparison does not
// reuse ThemeAssets' own mixing.
juce::Colour expectedColour (const ChordCase& c, const ThemePalette& palette)
{
    switch (c.kind)
    {
        case Expect::muted: return palette.textMuted;
        case Expect::accent: return palette.primaryAccent();
        case Expect::major: return juce::Colour (kPitchColours[(size_t) c.pitchClass]);
        case Expect::minor:
        {
            // 16 % of the way towards the violet accent, worked out here in floats.
            const juce::Colour root (kPitchColours[(size_t) c.pitchClass]);
            // Per-channel linear mix, rounded. For example, from 0 towards 255 gives 0 + 0.16 ×
            // 255 = 40.8, which rounds to 41.
            auto towards = [] (int from, int to) { return (juce::uint8) juce::roundToInt (from + 0.16f * (float) (to - from)); };
            return juce::Colour (towards (root.getRed(), palette.accentViolet.getRed()),
                                 towards (root.getGreen(), palette.accentViolet.getGreen()),
                                 towards (root.getBlue(), palette.accentViolet.getBlue()));
        }
    }
    // Reached only for a kind outside the four enumerators; it returns a default colour.
    return {};
}

TEST (ThemeChordColour, LabelsMapToPitchClassQualityOrNoChord)
{
    // Each entry pairs a raw UTF-8 label with the outcome it must give and, for major and minor,
    // the root's pitch class, with C = 0 up to B = 11. For example, "Cb" is 11 and "E#" is 5.
    const ChordCase cases[] {
        { "C", Expect::major, 0 },      { "C#m", Expect::minor, 1 },   { "Cmaj7", Expect::major, 0 },
        { "Bb", Expect::major, 10 },    { "Ebm", Expect::minor, 3 },   { "Cb", Expect::major, 11 },
        { "B#", Expect::major, 0 },     { "Fb", Expect::major, 4 },    { "E#", Expect::major, 5 },
        { "g", Expect::major, 7 },      { "Am7", Expect::minor, 9 },   { "Am/G", Expect::minor, 9 },
        { "CM7", Expect::major, 0 },    { "Emin", Expect::minor, 4 },  { "A:min", Expect::minor, 9 },
        { "A:maj", Expect::major, 9 },  { "Dm7b5", Expect::minor, 2 }, { " F#m ", Expect::minor, 6 },
        { "F\xe2\x99\xaf" "m", Expect::minor, 6 }, // F-sharp written with the music sign
        { "B\xe2\x99\xad", Expect::major, 10 },
        // The quality decides, not any "m" in the label:
        { "Cdim", Expect::major, 0 },   { "CmMaj7", Expect::minor, 0 }, { "Cm(maj7)", Expect::minor, 0 },
        { "C/Am", Expect::major, 0 },   { "Gsus4", Expect::major, 7 },
        // No chord:
        { "", Expect::muted },          { "   ", Expect::muted },        { "--", Expect::muted },
        { " n.c. ", Expect::muted },    { "N.C.", Expect::muted },       { "NC", Expect::muted },
        { "nc", Expect::muted },        { "Unknown", Expect::muted },    { "UNKNOWN", Expect::muted },
        // Not a note name:
        { "H", Expect::accent },        { "X", Expect::accent },         { "?", Expect::accent },
    };

    // Two palettes show that the muted colour, the accent and the minor tint follow the palette
    // passed in rather than fixed values.
    for (const auto& palette : { ThemePalette {}, ThemePalette::withAccent (0.3f, 0.6f) })
    {
        for (const auto& c : cases)
        {
            // Names the label in any failure message, since one loop covers every case.
            SCOPED_TRACE ("label '" + juce::String (juce::CharPointer_UTF8 (c.label)) + "'");
            // A tolerance of 1 per channel absorbs rounding differences between this float mix and
            // the one under test.
            EXPECT_TRUE (test::coloursNear (ThemeAssets::chordColourForLabel (juce::CharPointer_UTF8 (c.label), palette),
                                            expectedColour (c, palette), 1));
        }
    }
}

// There are 12 roots with an empty or "m" suffix, giving 24 labels.
TEST (ThemeChordColour, EveryRecogniserLabelHasItsOwnColour)
{
    // The chord recogniser's 24 labels must all be told apart on the chord lane.
    const char* roots[] { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };
    const ThemePalette palette;
    juce::Array<juce::uint32> seen;
    for (const char* root : roots)
        for (const char* quality : { "", "m" })
            seen.addIfNotAlreadyThere (ThemeAssets::chordColourForLabel (juce::String (root) + quality, palette).getARGB());
    EXPECT_EQ (seen.size(), 24);
    // None of the 24 may fall back to the muted "no chord" colour.
    EXPECT_FALSE (seen.contains (palette.textMuted.getARGB()));
}
} // namespace
} // namespace cvt::tunewright
