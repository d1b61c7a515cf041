// Chord labels: what counts as no chord, root / quality / bass as written in
// the common notations, transposing with the spelling asked for (the quality
// and anything after the bass kept as written), and the spelling that suits the
// key the chords land in.
#include "document/ChordLabel.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
TEST (ChordLabel, ParsesRootQualityAndBass)
{
    const struct
    {
        const char* label;
        int root;
        const char* quality;
        int bass; // -1: none
        bool minor;
    } cases[] = {
        { "C", 0, "", -1, false },
        { "Am", 9, "m", -1, true },
        { "F#m7", 6, "m7", -1, true },
        { "Bbmaj7", 10, "maj7", -1, false },
        { "Eb/G", 3, "", 7, false },
        { "D/F#", 2, "", 6, false },
        { "A:min", 9, ":min", -1, true },
        { "c#m", 1, "m", -1, true },
        { "Cb", 11, "", -1, false },
        { "C/9", 0, "/9", -1, false },
        { " G7sus4 ", 7, "7sus4", -1, false },
        { "Dm/C", 2, "m", 0, true },
    };
    for (const auto& c : cases)
    {
        const auto parsed = parseChordLabel (c.label);
        ASSERT_TRUE (parsed.has_value()) << c.label;
        EXPECT_EQ (parsed->root, c.root) << c.label;
        EXPECT_EQ (parsed->quality, c.quality) << c.label;
        EXPECT_EQ (parsed->bass.value_or (-1), c.bass) << c.label;
        EXPECT_EQ (isMinorQuality (parsed->quality), c.minor) << c.label;
    }
    for (const char* none : { "", "--", "N.C.", "nc", "N", "Unknown", "H7", "?" })
        EXPECT_FALSE (parseChordLabel (none).has_value()) << none;
    for (const char* none : { "", "--", "N.C.", "N" })
        EXPECT_TRUE (isNoChordLabel (none)) << none;
    EXPECT_FALSE (isNoChordLabel ("Am"));
}

TEST (ChordLabel, TransposesWithTheSpellingAsked)
{
    using S = AccidentalSpelling;
    const struct
    {
        const char* label;
        int semitones;
        S spelling;
        const char* expected;
    } cases[] = {
        { "C", 1, S::flats, "Db" },
        { "C", 1, S::sharps, "C#" },
        { "Am7", 3, S::sharps, "Cm7" },
        { "Bb/D", 2, S::sharps, "C/E" },
        { "D/F#", -2, S::flats, "C/E" },
        { "G", -12, S::flats, "G" },
        { "F#m", 0, S::flats, "F#m" },
        { "B", 13, S::sharps, "C" },
        { "A:min", 1, S::flats, "Bb:min" },
        { "N.C.", 5, S::sharps, "N.C." },
        { "--", 5, S::sharps, "--" },
        { "Xyz", 5, S::sharps, "Xyz" },
        { "E7(b9)", 1, S::sharps, "F7(b9)" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (transposeChordLabel (c.label, c.semitones, c.spelling), c.expected)
            << c.label << " " << c.semitones;
}

std::vector<ChordSegment> progression (std::initializer_list<const char*> labels)
{
    std::vector<ChordSegment> chords;
    int64_t at = 0;
    for (const auto* label : labels)
    {
        ChordSegment chord;
        chord.label = label;
        chord.startSample = at;
        chord.endSample = at += 44100;
        chords.push_back (chord);
    }
    return chords;
}

TEST (ChordLabel, TheSpellingSuitsTheKeyTheChordsLandIn)
{
    using S = AccidentalSpelling;
    const auto cMajor = progression ({ "C", "G", "Am", "F", "C" });
    EXPECT_EQ (spellingForTransposedKey (cMajor, 0), S::sharps);
    EXPECT_EQ (spellingForTransposedKey (cMajor, 1), S::flats) << "Db major";
    EXPECT_EQ (spellingForTransposedKey (cMajor, 2), S::sharps) << "D major";
    EXPECT_EQ (spellingForTransposedKey (cMajor, 3), S::flats) << "Eb major";
    EXPECT_EQ (spellingForTransposedKey (cMajor, -2), S::flats) << "Bb major";
    EXPECT_EQ (spellingForTransposedKey (cMajor, 5), S::flats) << "F major";

    const auto eMinor = progression ({ "Em", "C", "G", "D", "Em" });
    EXPECT_EQ (spellingForTransposedKey (eMinor, 0), S::sharps) << "E minor, G major's signature";
    EXPECT_EQ (spellingForTransposedKey (eMinor, 3), S::flats) << "G minor, Bb major's signature";

    EXPECT_EQ (spellingForTransposedKey ({}, 0), S::sharps) << "no chords: as C";
    EXPECT_EQ (spellingForTransposedKey (progression ({ "N.C." }), 1), S::flats);
}

} // namespace
} // namespace cvt::tunewright
