#include "document/ChordLabel.h"

#include <array>

namespace cvt::tunewright
{
namespace
{
int naturalPitchClass (juce::juce_wchar letter)
{
    switch (juce::CharacterFunctions::toUpperCase (letter))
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

int wrap (int pitchClass)
{
    return ((pitchClass % 12) + 12) % 12;
}

// A note name at the start of text: its pitch class and how many characters it took.
std::optional<std::pair<int, int>> noteAt (const juce::String& text)
{
    const int natural = naturalPitchClass (text[0]);
    if (natural < 0)
        return std::nullopt;
    const int shift = accidentalShift (text[1]);
    return std::make_pair (wrap (natural + shift), shift != 0 ? 2 : 1);
}
} // namespace

bool isNoChordLabel (const juce::String& label)
{
    const auto trimmed = label.trim();
    return trimmed.isEmpty() || trimmed == "--" || trimmed.equalsIgnoreCase ("N.C.") || trimmed.equalsIgnoreCase ("NC")
           || trimmed.equalsIgnoreCase ("N") || trimmed.equalsIgnoreCase ("Unknown");
}

std::optional<ParsedChordLabel> parseChordLabel (const juce::String& label)
{
    const auto trimmed = label.trim();
    if (isNoChordLabel (trimmed))
        return std::nullopt;
    const auto root = noteAt (trimmed);
    if (! root.has_value())
        return std::nullopt;

    ParsedChordLabel parsed;
    parsed.root = root->first;
    const auto rest = trimmed.substring (root->second);
    const int slash = rest.indexOfChar ('/');
    parsed.quality = slash < 0 ? rest : rest.substring (0, slash);
    if (slash >= 0)
    {
        const auto afterSlash = rest.substring (slash + 1);
        if (const auto bass = noteAt (afterSlash); bass.has_value())
        {
            parsed.bass = bass->first;
            parsed.afterBass = afterSlash.substring (bass->second);
        }
        else
        {
            // "C/9" and the like: not a bass note, part of the quality.
            parsed.quality = rest;
        }
    }
    return parsed;
}

// "m", "m7", "min", "mMaj7", "m(maj7)" are minor; "maj7", "M7", "dim", "sus4"
// are not.
bool isMinorQuality (const juce::String& quality)
{
    auto q = quality;
    if (q.startsWithChar (':')) // "A:min" notation
        q = q.substring (1);
    return q.startsWithChar ('m') && ! q.startsWithIgnoreCase ("maj");
}

juce::String noteName (int pitchClass, AccidentalSpelling spelling)
{
    static const std::array<const char*, 12> sharps { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    static const std::array<const char*, 12> flats { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };
    const auto index = (size_t) wrap (pitchClass);
    return spelling == AccidentalSpelling::flats ? flats[index] : sharps[index];
}

juce::String transposeChordLabel (const juce::String& label, int semitones, AccidentalSpelling spelling)
{
    if (wrap (semitones) == 0)
        return label;
    const auto parsed = parseChordLabel (label);
    if (! parsed.has_value())
        return label;
    auto text = noteName (parsed->root + semitones, spelling) + parsed->quality;
    if (parsed->bass.has_value())
        text << "/" << noteName (*parsed->bass + semitones, spelling) << parsed->afterBass;
    return text;
}

AccidentalSpelling spellingForTransposedKey (const std::vector<ChordSegment>& chords, int semitones)
{
    // Chord time per root, minor chords counted at their relative major's root
    // would blur the picture; the major scale of each candidate key holds both.
    std::array<double, 12> timeOnRoot {};
    for (const auto& chord : chords)
        if (const auto parsed = parseChordLabel (chord.label))
            timeOnRoot[(size_t) parsed->root] += (double) std::max<int64_t> (1, chord.endSample - chord.startSample);

    static constexpr std::array<int, 7> majorScale { 0, 2, 4, 5, 7, 9, 11 };
    int bestKey = 0;
    double bestTime = -1.0;
    for (int key = 0; key < 12; ++key)
    {
        double time = 0.0;
        for (const auto degree : majorScale)
            time += timeOnRoot[(size_t) wrap (key + degree)];
        // The tonic's own chord breaks ties between neighbouring keys.
        time += 0.5 * timeOnRoot[(size_t) key] + 0.25 * timeOnRoot[(size_t) wrap (key + 9)];
        if (time > bestTime)
        {
            bestTime = time;
            bestKey = key;
        }
    }

    // Major keys written with flats: F, Bb, Eb, Ab, Db, Gb (their relative
    // minors share the signature).
    static constexpr std::array<bool, 12> flatKey { false, true, false, true, false, true, true, false, true, false, true, false };
    return flatKey[(size_t) wrap (bestKey + semitones)] ? AccidentalSpelling::flats : AccidentalSpelling::sharps;
}

} // namespace cvt::tunewright
