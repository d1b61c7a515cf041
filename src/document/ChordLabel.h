// Chord labels as text the user reads and writes ("F#m7", "Bb/D", "A:min",
// "N.C."): telling a chord from no chord, finding its root, quality and bass,
// and transposing it with the sharps or flats that suit the key it lands in.
// Used by the views (colours, read-outs, the chord lane) and by exports.
#pragma once

#include "document/ChordSegment.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace cvt::tunewright
{

struct ParsedChordLabel
{
    int root = 0;            // pitch class, C = 0
    juce::String quality;    // what follows the root, before any bass note: "m7", ":min", ""
    std::optional<int> bass; // pitch class of a slash bass note
    juce::String afterBass;  // anything written after the bass note, kept as written
};

// "", "--", "N.C.", "NC", "N" and "Unknown" name no chord.
bool isNoChordLabel (const juce::String& label);

// nullopt for no chord and for text that does not start with a note name.
std::optional<ParsedChordLabel> parseChordLabel (const juce::String& label);

bool isMinorQuality (const juce::String& quality);

enum class AccidentalSpelling
{
    sharps,
    flats
};

// The note name of a pitch class: "C#" or "Db".
juce::String noteName (int pitchClass, AccidentalSpelling spelling);

// The label moved by semitones; no chord and unreadable labels come back as
// they are, and so does every label at 0 semitones.
juce::String transposeChordLabel (const juce::String& label, int semitones, AccidentalSpelling spelling);

// The spelling that suits the key the chords are in once moved by semitones:
// the key is the major key (or its relative minor) whose scale holds the most
// chord time, and keys written with flats (F, Bb, Eb, Ab, Db, Gb and their
// minors) get flats.
AccidentalSpelling spellingForTransposedKey (const std::vector<ChordSegment>& chords, int semitones);

} // namespace cvt::tunewright
