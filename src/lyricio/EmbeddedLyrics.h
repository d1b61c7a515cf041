// Lyrics stored inside the song file's own tags, read with TagLib: ID3v2
// synchronised lyrics (SYLT, timed by line or by word) and unsynchronised
// lyrics (USLT), Vorbis comments of FLAC, Ogg Vorbis and Opus files (LYRICS,
// UNSYNCEDLYRICS) and the MP4 lyrics atom. Text that holds LRC time tags is
// read as LRC, so a tag carrying a whole LRC file gives timed lines. The song
// is used like a side-car lyric file when it has none beside it.
#pragma once

#include "lyricio/LyricFileFormat.h"

#include <juce_core/juce_core.h>

namespace cvt::tunewright
{

struct EmbeddedLyrics
{
    bool readable = false; // TagLib read the file as a song
    juce::String source;   // where the lines were found, for the user: "ID3v2 SYLT", "Vorbis comment LYRICS", ...
    LyricImportResult result;

    bool found() const noexcept { return ! result.lines.empty(); }
};

// The first tag of the file that yields lines, timed tags first; nothing found
// when the file has no lyric tag with a line in it. Positions come out as
// samples at sampleRate (the song's).
EmbeddedLyrics readEmbeddedLyrics (const juce::File& audioFile, double sampleRate);

// Timed text of a synchronised lyrics tag as LRC, for the LRC reader: each
// entry that starts a line (the first, one starting with a line break, or
// every entry when none does) opens a line; the others are its words, timed
// with word tags. Times in milliseconds.
struct TimedText
{
    int64_t milliseconds = 0;
    juce::String text;
};
juce::String timedTextToLrc (const std::vector<TimedText>& entries);

// The title and artist the song's tags name; the file's name without its
// extension stands in for a missing title.
struct SongCredits
{
    juce::String title;
    juce::String artist;
};
SongCredits readSongCredits (const juce::File& audioFile);

} // namespace cvt::tunewright
