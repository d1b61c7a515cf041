// Chord sheets from a song's timed lyrics and chords: ChordPro (".cho", what
// songbook apps read: directives, then the lyrics with each chord in brackets
// before the syllable sung when it starts, chord-only lines where nothing is
// sung) and a plain-text chart with the chords above the words, for print.
// Pure text; the processor's lyric export and tunewright-cli write them.
#pragma once

#include "document/ChordSegment.h"
#include "document/LyricLine.h"

#include <vector>

namespace cvt::tunewright
{

struct ChordSheetSong
{
    juce::String title;
    juce::String artist;
    double sampleRate = 44100.0;
    int64_t lyricOffsetSamples = 0; // the document's global lyric offset, added to every lyric time
    std::vector<LyricLine> lines;
    std::vector<ChordSegment> chords;
};

struct PlacedChord
{
    int position = 0; // code points into the line's text
    juce::String label;
};

// One line of a sheet: sung text with its chords, or (empty text) a line of
// chords alone: an intro, a break, an instrumental line.
struct ChordSheetLine
{
    juce::String text;
    std::vector<PlacedChord> chords;
};

// The song's lines with every chord where it starts: within a timed line
// before the word sung then (by word times, else by the line's time shared
// out over its text), between lines as a chord-only line. Untimed lines
// carry no chords. A chord that repeats the one before it is left out, as are
// chords the analysis could not name.
std::vector<ChordSheetLine> placeChords (const ChordSheetSong& song);

juce::String writeChordPro (const ChordSheetSong& song);
juce::String writeChordChart (const ChordSheetSong& song);

} // namespace cvt::tunewright
