// Lyrics inside the song's own tags: each kind of tag a tagging program
// writes (ID3v2 USLT and SYLT by line and by word, Vorbis comments of FLAC and
// Opus, plain and LRC, the MP4 lyrics atom) reads as the right lines and
// times with its source named; songs without lyrics and files that are no
// songs read as nothing; and a timed tag's entries become LRC the way a
// karaoke tag means them.
#include "EmbeddedLyricsFixtures.h"

#include "lyricio/EmbeddedLyrics.h"

#include <functional>

namespace cvt::tunewright
{
namespace
{
// Every case is read with this rate, including the 48000 Hz Opus and M4A songs, so the expected
// sample positions follow the rate passed to readEmbeddedLyrics, not the file's own rate.
constexpr double rate = 44100.0;

struct ExpectedLine
{
    const char* text;
    // A negative start means the line must have no startSample, and its words are not checked.
    int64_t startMs = -1; // -1: untimed
    // Left empty, the line's word count and word times go unchecked.
    std::vector<int64_t> wordStartsMs = {};
};

struct Case
{
    const char* name;
    const char* fileName;
    // Writes the tags into the song just made for this case, before it is read.
    std::function<void (const juce::File&)> tag;
    const char* source;
    std::vector<ExpectedLine> lines;
};

// Rounds to the nearest sample: 1500 ms gives 1500 * 44100 / 1000 = 66150 samples.
int64_t samplesAt (int64_t ms)
{
    return (int64_t) std::llround ((double) ms * rate / 1000.0);
}

TEST (EmbeddedLyrics, EachKindOfTagReadsAsItsLinesAndTimes)
{
    const char* lrc = "[ar:Somebody]\n[00:01.50]First line sung\n[00:03.25]Second line\n";
    const std::vector<Case> cases = {
        { "MP3 with USLT", "uslt.mp3", [] (const juce::File& f) { test::addUslt (f, "Hello there\nGeneral words\n"); }, "ID3v2 USLT", { { "Hello there" }, { "General words" } } },
        { "MP3 with SYLT by line", "sylt-lines.mp3", [] (const juce::File& f) { test::addSylt (f, { { 1000, "Hello there" }, { 2500, "Second line" } }); }, "ID3v2 SYLT", { { "Hello there", 1000 }, { "Second line", 2500 } } },
        { "MP3 with SYLT by word", "sylt-words.mp3", [] (const juce::File& f) {
             // "Hel" and "lo " join into the word "Hello" at 500 ms. "\nNext " opens a second line
             // at 2000 ms, so each line has two words.
             test::addSylt (f, { { 500, "Hel" }, { 700, "lo " }, { 1000, "world" }, { 2000, "\nNext " }, { 2400, "one" } });
         },
          "ID3v2 SYLT",
          { { "Hello world", 500, { 500, 1000 } }, { "Next one", 2000, { 2000, 2400 } } } },
        { "MP3 with SYLT and USLT: the timed tag wins", "both.mp3", [] (const juce::File& f) {
             // USLT is written first and SYLT second, and the expected source is still SYLT, so
             // the timed tag is preferred whatever the order.
             test::addUslt (f, "Untimed");
             test::addSylt (f, { { 1200, "Timed" } });
         },
          "ID3v2 SYLT",
          { { "Timed", 1200 } } },
        { "FLAC with LYRICS", "plain.flac", [] (const juce::File& f) { test::addXiphField (f, "LYRICS", "Plain one\nPlain two"); }, "Vorbis comment LYRICS", { { "Plain one" }, { "Plain two" } } },
        { "FLAC with LRC in LYRICS", "lrc.flac", [lrc] (const juce::File& f) { test::addXiphField (f, "LYRICS", lrc); }, "Vorbis comment LYRICS", { { "First line sung", 1500 }, { "Second line", 3250 } } },
        { "FLAC with UNSYNCEDLYRICS", "unsynced.flac", [] (const juce::File& f) { test::addXiphField (f, "UNSYNCEDLYRICS", juce::CharPointer_UTF8 ("Caf\xc3\xa9 au lait")); }, "Vorbis comment UNSYNCEDLYRICS", { { "Caf\xc3\xa9 au lait" } } },
        { "Opus with LYRICS", "plain.opus", [] (const juce::File& f) { test::addXiphField (f, "LYRICS", "Opus line"); }, "Vorbis comment LYRICS", { { "Opus line" } } },
        { "Opus with LRC in LYRICS", "lrc.opus", [lrc] (const juce::File& f) { test::addXiphField (f, "LYRICS", lrc); }, "Vorbis comment LYRICS", { { "First line sung", 1500 }, { "Second line", 3250 } } },
        { "M4A with the lyrics atom", "song.m4a", [] (const juce::File& f) { test::addMp4Lyrics (f, "From iTunes\nLine two"); }, "MP4 \xc2\xa9lyr", { { "From iTunes" }, { "Line two" } } },
    };

    test::TempDir dir;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto song = test::makeSongFile (dir, c.fileName);
        c.tag (song);
        const auto read = readEmbeddedLyrics (song, rate);
        EXPECT_TRUE (read.readable);
        EXPECT_EQ (read.source, juce::String (juce::CharPointer_UTF8 (c.source)));
        const auto& lines = read.result.lines;
        ASSERT_EQ (lines.size(), c.lines.size());
        for (size_t i = 0; i < lines.size(); ++i)
        {
            const auto& expected = c.lines[i];
            EXPECT_EQ (lines[i].text, juce::String (juce::CharPointer_UTF8 (expected.text))) << i;
            // Untimed lines stop here; their word timings are not examined.
            if (expected.startMs < 0)
            {
                EXPECT_FALSE (lines[i].startSample.has_value()) << i;
                continue;
            }
            ASSERT_TRUE (lines[i].startSample.has_value()) << i;
            // A tolerance of rate * 0.01 is 441 samples, i.e. 10 ms either side.
            EXPECT_NEAR ((double) *lines[i].startSample, (double) samplesAt (expected.startMs), rate * 0.01) << i;
            // With no word starts expected, the size is compared with itself, so only cases that
            // list word starts fix the word count.
            ASSERT_EQ (lines[i].words.size(), expected.wordStartsMs.empty() ? lines[i].words.size() : expected.wordStartsMs.size()) << i;
            for (size_t w = 0; w < expected.wordStartsMs.size(); ++w)
            {
                ASSERT_TRUE (lines[i].words[w].startSample.has_value());
                EXPECT_NEAR ((double) *lines[i].words[w].startSample, (double) samplesAt (expected.wordStartsMs[w]), rate * 0.01)
                    << i << "/" << w;
            }
        }
    }
}

TEST (EmbeddedLyrics, SongsWithoutLyricsAndFilesThatAreNoSongsReadAsNothing)
{
    test::TempDir dir;
    const auto untagged = test::makeSongFile (dir, "untagged.flac");
    const auto blank = test::makeSongFile (dir, "blank.mp3");
    // A USLT of only spaces and newlines counts as no lyrics, while the song itself stays
    // readable.
    test::addUslt (blank, "  \n \n");
    const auto text = dir.file ("notes.txt");
    ASSERT_TRUE (text.replaceWithText ("this is no song"));

    // readable separates real songs (with or without lyrics) from a text file and a missing path.
    // found() is false for all four.
    for (const auto& [file, readable] : { std::pair { untagged, true }, std::pair { blank, true }, std::pair { text, false },
                                          std::pair { dir.file ("missing.flac"), false } })
    {
        SCOPED_TRACE (file.getFileName());
        const auto read = readEmbeddedLyrics (file, rate);
        EXPECT_FALSE (read.found());
        EXPECT_EQ (read.readable, readable);
    }
}

// 62500 ms formats as 01:02.50. Both lines split from "Two\nThree" carry that same time.
TEST (EmbeddedLyrics, TimedEntriesBecomeLrcLinesAndWords)
{
    // A tag of lines: every entry is a line; entries holding several lines share their time.
    EXPECT_EQ (timedTextToLrc ({ { 1000, "One" }, { 62500, "Two\nThree" } }),
               "[00:01.00]One\n[01:02.50]Two\n[01:02.50]Three\n");
    // A karaoke tag: a line break opens a line, syllables without a space between them are one word.
    EXPECT_EQ (timedTextToLrc ({ { 0, "Sing" }, { 400, "ing " }, { 900, "loud" }, { 1500, "\r\nAgain" } }),
               "[00:00.00]<00:00.00>Singing <00:00.90>loud\n[00:01.50]<00:01.50>Again\n");
    // No entries give an empty string, not an empty line.
    EXPECT_EQ (timedTextToLrc ({}), "");
}

} // namespace
} // namespace cvt::tunewright
