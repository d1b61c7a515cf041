// Chord sheets from timed lyrics and chords: each chord lands before the
// syllable sung when it starts (by word times, else by the line's time shared
// over its text), an upbeat just before a line joins it, chords between lines
// stand on lines of their own, repeats and unnamed chords are left out; the
// ChordPro text and the printable chart have the structure songbook apps and
// players expect.
#include "lyricio/ChordSheets.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
// At 1000 samples a second a sample is a millisecond.
LyricLine timedLine (const char* text, int64_t start, std::optional<int64_t> end = std::nullopt,
                     std::vector<std::pair<int64_t, int64_t>> wordTimes = {})
{
    LyricLine line;
    line.text = text;
    line.startSample = start;
    line.endSample = end;
    const auto words = juce::StringArray::fromTokens (text, " ", "");
    for (int i = 0; i < words.size() && i < (int) wordTimes.size(); ++i)
    {
        LyricWord word;
        word.text = words[i];
        word.startSample = wordTimes[(size_t) i].first;
        word.endSample = wordTimes[(size_t) i].second;
        line.words.push_back (word);
    }
    return line;
}

ChordSegment chord (const char* label, int64_t start)
{
    ChordSegment segment;
    segment.label = label;
    segment.startSample = start;
    segment.endSample = start + 100;
    return segment;
}

ChordSheetSong song()
{
    ChordSheetSong s;
    s.title = "Test Song";
    s.artist = "The Band";
    s.sampleRate = 1000.0;
    s.lines = { timedLine ("Hello world", 1000, std::nullopt, { { 1000, 1400 }, { 1500, 2000 } }),
                timedLine ("Sing it loud", 5000, 7000) };
    s.chords = { chord ("C", 0),                        // intro
                 chord ("G", 900),                      // upbeat of the first line
                 chord ("D", 1450),                     // between the words: before "world"
                 chord ("Em", 3000),                    // after the last word
                 chord ("Am", 5000), chord ("F", 6000), // halfway through a line without word times
                 chord ("C", 7500), chord ("C", 7600),  // a repeat
                 chord ("Unknown", 8000), chord ("G", 8500), chord ("N.C.", 9000) };
    return s;
}

TEST (ChordSheets, ChordProPlacesEachChordBeforeTheSyllableSungWhenItStarts)
{
    EXPECT_EQ (writeChordPro (song()), "{title: Test Song}\n"
                                       "{artist: The Band}\n"
                                       "\n"
                                       "[C]\n"
                                       "[G]Hello [D]world[Em]\n"
                                       "[Am]Sing [F]it loud\n"
                                       "[C] [G] [N.C.]\n");
}

TEST (ChordSheets, TheChartStandsEachChordOverItsSyllable)
{
    EXPECT_EQ (writeChordChart (song()), "Test Song - The Band\n"
                                         "\n"
                                         "C\n"
                                         "G     D    Em\n"
                                         "Hello world\n"
                                         "Am   F\n"
                                         "Sing it loud\n"
                                         "C  G  N.C.\n");
}

TEST (ChordSheets, EdgeCases)
{
    // Chords that would touch move right and the words make room.
    ChordSheetSong close;
    close.sampleRate = 1000.0;
    close.lines = { timedLine ("a b", 0, std::nullopt, { { 0, 100 }, { 100, 200 } }) };
    close.chords = { chord ("Cmaj7", 0), chord ("G", 150) };
    EXPECT_EQ (writeChordChart (close), "Cmaj7 G\na     b\n");

    // Untimed lines and a song without chords give the lyrics alone; an
    // instrumental line carries its chords alone; the global offset moves the lyrics.
    ChordSheetSong plain;
    plain.sampleRate = 1000.0;
    LyricLine untimed;
    untimed.text = "No time here";
    plain.lines = { untimed };
    EXPECT_EQ (writeChordPro (plain), "No time here\n");

    ChordSheetSong shifted;
    shifted.sampleRate = 1000.0;
    shifted.lyricOffsetSamples = 2000;
    auto instrumental = timedLine ("", 0, 1000);
    instrumental.isInstrumental = true;
    shifted.lines = { instrumental, timedLine ("Late line", 1000, 2000) };
    shifted.chords = { chord ("A", 2500), chord ("E", 3100) };
    EXPECT_EQ (writeChordPro (shifted), "[A]\n[E]Late line\n") << "the lyrics sound 2 s later than stored";
}

} // namespace
} // namespace cvt::tunewright
