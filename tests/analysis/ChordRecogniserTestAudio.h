// Chord progressions rendered as audio files by sox, with the chord that truly
// sounds at every moment, for the chord recogniser's tests. Each chord is three
// triad voices around middle C plus a bass note on the root in the second
// octave; an optional drum track adds a broadband noise burst on every beat.
#pragma once

#include "document/ChordSegment.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace cvt::tunewright::test
{

struct Progression
{
    const char* name;
    std::vector<juce::String> chords;  // "C", "C#m", ..., or "N.C." for a bar of silence
    double bpm = 120.0;
    int beatsPerChord = 4;
    double sampleRate = 44100.0;
    int channels = 2;
    const char* voice = "sawtooth";  // sox synth wave of the triad voices
    bool drums = false;

    double chordSeconds() const { return 60.0 / bpm * beatsPerChord; }
    double totalSeconds() const { return chordSeconds() * (double) chords.size(); }
};

struct ParsedChord
{
    bool silent = true;
    int root = 0;  // pitch class, 0 = C
    bool minor = false;
};

inline ParsedChord parseChordLabel (const juce::String& label)
{
    static const juce::StringArray roots { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };
    ParsedChord chord;
    for (int pc = 0; pc < roots.size(); ++pc)  // the longest matching name wins: "C#m" is C#, not C
        if (label.startsWith (roots[pc]) && (chord.silent || roots[pc].length() > roots[chord.root].length()))
        {
            chord.silent = false;
            chord.root = pc;
        }
    if (! chord.silent)
        chord.minor = label.substring (roots[chord.root].length()) == "m";
    return chord;
}

inline double midiToHz (int midiNote)
{
    return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
}

inline void runSox (const juce::StringArray& arguments)
{
    juce::StringArray command { "sox", "-R" };  // repeatable: the same noise on every run
    command.addArray (arguments);
    const auto result = runTool (command);
    ASSERT_EQ (result.exitCode, 0) << command.joinIntoString (" ") << "\n" << result.output;
}

// Renders the progression into `dir` and returns the finished file.
inline juce::File renderProgression (const TempDir& dir, const Progression& p)
{
    const juce::String rate (juce::roundToInt (p.sampleRate));
    const juce::String seconds (p.chordSeconds(), 6);
    juce::StringArray concatenation;

    for (size_t i = 0; i < p.chords.size(); ++i)
    {
        const auto part = dir.file ("part" + juce::String ((int) i) + ".wav").getFullPathName();
        const auto chord = parseChordLabel (p.chords[i]);
        if (chord.silent)
        {
            runSox ({ "-r", rate, "-c", "1", "-n", "-b", "16", part, "trim", "0", seconds });
        }
        else
        {
            const int root = 55 + (chord.root - 7 + 12) % 12;  // G3 .. F#4
            const int notes[] = { root, root + (chord.minor ? 3 : 4), root + 7 };
            const int bass = 36 + chord.root;                     // C2 .. B2, above 55 Hz
            juce::StringArray args { "-r", rate, "-c", "4", "-n", "-b", "16", part, "synth", seconds };
            for (int note : notes)
                args.addArray ({ p.voice, juce::String (midiToHz (note), 3) });
            args.addArray ({ "triangle", juce::String (midiToHz (bass), 3) });
            // Mix the four voices down, shape each chord like a strum that rings
            // and is let go just before the next one.
            args.addArray ({ "remix", "1v0.3,2v0.3,3v0.3,4v0.6", "fade", "q", "0.01", seconds, "0.08", "gain", "-n", "-6" });
            runSox (args);
        }
        concatenation.add (part);
    }

    const auto chords = dir.file ("chords.wav").getFullPathName();
    concatenation.add (chords);
    runSox (concatenation);

    juce::String mixed = chords;
    if (p.drums)
    {
        const double beat = 60.0 / p.bpm;
        const int beats = (int) std::llround (p.totalSeconds() / beat);
        const auto hit = dir.file ("hit.wav").getFullPathName();
        const auto drums = dir.file ("drums.wav").getFullPathName();
        runSox ({ "-r", rate, "-c", "1", "-n", "-b", "16", hit, "synth", "0.09", "whitenoise", "fade", "q", "0.002", "0.09",
                  "0.085", "pad", "0", juce::String (beat - 0.09, 6) });
        runSox ({ hit, drums, "repeat", juce::String (beats - 1), "trim", "0", juce::String (p.totalSeconds(), 6) });
        mixed = dir.file ("mixed.wav").getFullPathName();
        runSox ({ "-m", "-v", "1", chords, "-v", "0.8", drums, mixed });
    }

    const auto out = dir.file (juce::String (p.name).replace (" ", "-") + ".wav");
    runSox ({ mixed, "-c", juce::String (p.channels), out.getFullPathName() });
    return out;
}

// Share of the song's duration whose segment label is the chord that sounds there.
inline double labelledShare (const std::vector<ChordSegment>& segments, const Progression& p)
{
    const double chordSamples = p.chordSeconds() * p.sampleRate;
    double correct = 0.0;
    for (const auto& segment : segments)
        for (size_t i = 0; i < p.chords.size(); ++i)
        {
            const double truthStart = chordSamples * (double) i;
            const double truthEnd = chordSamples * (double) (i + 1);
            const double overlap = std::min ((double) segment.endSample, truthEnd) - std::max ((double) segment.startSample, truthStart);
            if (overlap > 0.0 && segment.label == p.chords[i])
                correct += overlap;
        }
    return correct / (p.totalSeconds() * p.sampleRate);
}

} // namespace cvt::tunewright::test
