// The transcriber's pure steps between whisper.cpp and the lyric lines: how
// the song is cut into overlapping windows, where a segment lands on the
// song's axis, which repeats of the 4-second overlap are dropped, and the
// lines a chunk's segments become.
#include "analysis/WhisperChunking.h"
#include "analysis/WhisperSegmentLines.h"
#include "document/WordCharRanges.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
// One row of the layout table: the song's length in samples, the chunk count layoutWhisperChunks
// reports, and the windows it lays out as start and length.
struct ChunkCase
{
    const char* name;
    int64_t samples;
    int chunkCount;
    std::vector<WhisperChunk> chunks;
};

TEST (WhisperChunking, WindowsOf30SecondsEvery26Seconds)
{
    // Samples are at 16 kHz, so a window is 480000 samples and the hop is 416000. A song of
    // exactly 30 s still gets a second window, the 64000-sample tail after 26 s. At 833600 samples
    // the third window would run from 832000 and be only 1600 long, so it is not laid out, yet
    // chunkCount still reports 3. Input too short for any window reports a count of 1 with no
    // windows.
    const ChunkCase cases[] = {
        { "20 s is one window", 320000, 1, { { 0, 320000 } } },
        { "exactly 26 s", 416000, 1, { { 0, 416000 } } },
        { "exactly 30 s", 480000, 2, { { 0, 480000 }, { 416000, 64000 } } },
        { "56 s: three windows, the last 64000 samples", 896000, 3,
          { { 0, 480000 }, { 416000, 480000 }, { 832000, 64000 } } },
        { "a last window under 1601 samples is not run", 833600, 3, { { 0, 480000 }, { 416000, 417600 } } },
        { "a last window of exactly 1601 samples runs", 833601, 3,
          { { 0, 480000 }, { 416000, 417601 }, { 832000, 1601 } } },
        { "too short for any window", 1600, 1, {} },
        { "nothing", 0, 1, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto layout = layoutWhisperChunks (c.samples);
        EXPECT_EQ (layout.chunkCount, c.chunkCount);
        ASSERT_EQ (layout.chunks.size(), c.chunks.size());
        for (size_t k = 0; k < c.chunks.size(); ++k)
        {
            EXPECT_EQ (layout.chunks[k].start, c.chunks[k].start) << k;
            EXPECT_EQ (layout.chunks[k].length, c.chunks[k].length) << k;
        }
    }
}

// Builds the placement the segment tests share: a chunk starting offsetSeconds into a song at
// 44100 Hz, 120 s long unless a length is given.
WhisperChunkPlacement placementAt (double offsetSeconds, int64_t length = 44100 * 120)
{
    WhisperChunkPlacement placement;
    placement.chunkOffsetSeconds = offsetSeconds;
    placement.sampleRate = 44100.0;
    placement.length = length;
    return placement;
}

TEST (WhisperSegmentPlacement, TimesRepeatsAndShortSegments)
{
    struct Case
    {
        const char* name;
        double offset;
        int64_t t0, t1;
        std::optional<int64_t> lastEnd;
        int64_t length;
        std::optional<WhisperLineRange> expected;
    };
    const int64_t len = 44100 * 120;
    // t0 and t1 are hundredths of a second from the chunk's start, so with offset 26, t0 50 is
    // 26.5 s, or 1168650 samples. A repeat from 26 to 29 s has its midpoint, 27.5 s, before a last
    // end of 28 s and is dropped. A segment from 26 to 32 s has its midpoint at 29 s, so it is
    // kept and starts at 28 s. A zero or backward span lasts a quarter second, 11025 samples,
    // giving 220500 to 231525.
    const Case cases[] = {
        { "first segment of the song", 0.0, 100, 350, std::nullopt, len, WhisperLineRange { 44100, 154350 } },
        { "hundredths of a second after the chunk offset", 26.0, 50, 250, std::nullopt, len,
          WhisperLineRange { 1168650, 1256850 } },
        { "a repeat whose midpoint lies before the last end is dropped", 26.0, 0, 300, 44100 * 28, len, std::nullopt },
        { "a segment starting before the last end but mostly after it starts at that end", 26.0, 0, 600,
          44100 * 28, len, WhisperLineRange { 44100 * 28, 44100 * 32 } },
        { "midpoint exactly at the last end is kept", 26.0, 0, 400, 44100 * 28, len,
          WhisperLineRange { 44100 * 28, 44100 * 30 } },
        { "t1 before t0 becomes a quarter second", 0.0, 500, 400, std::nullopt, len, WhisperLineRange { 220500, 231525 } },
        { "t1 equal to t0 becomes a quarter second", 0.0, 500, 500, std::nullopt, len, WhisperLineRange { 220500, 231525 } },
        { "the quarter second is cut at the song's end", 0.0, 990, 990, std::nullopt, 44100 * 10,
          WhisperLineRange { 436590, 441000 } },
        { "times past the song's end are clamped", 0.0, 900, 1500, std::nullopt, 44100 * 10,
          WhisperLineRange { 396900, 441000 } },
        { "a segment at the song's end takes its last quarter second", 0.0, 1000, 1000, std::nullopt, 44100 * 10,
          WhisperLineRange { 429975, 441000 } },
        { "a segment past the song's end does not reach back before the last line", 0.0, 1050, 1200, 44100 * 10 - 100,
          44100 * 10, WhisperLineRange { 440900, 441000 } },
        { "nothing is left when the lines already reach the song's end", 0.0, 1000, 1100, 44100 * 10, 44100 * 10,
          std::nullopt },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto range = placeWhisperSegment (c.t0, c.t1, placementAt (c.offset, c.length), c.lastEnd);
        ASSERT_EQ (range.has_value(), c.expected.has_value());
        if (range)
        {
            EXPECT_EQ (range->start, c.expected->start);
            EXPECT_EQ (range->end, c.expected->end);
        }
    }
}

// Builds a token whose probability defaults to 0.5, since none of these tests set one.
WhisperTokenInfo token (const char* text, int64_t t0, int64_t t1, float p = 0.5f)
{
    WhisperTokenInfo info;
    info.text = text;
    info.t0 = t0;
    info.t1 = t1;
    info.probability = p;
    return info;
}

WhisperSegmentInfo segment (const char* text, int64_t t0, int64_t t1, std::vector<WhisperTokenInfo> tokens = {})
{
    return { text, t0, t1, std::move (tokens) };
}

TEST (WhisperSegmentLines, ALineRepeatedInTheOverlapIsKeptOnce)
{
    std::vector<LyricLine> lines;
    std::optional<int64_t> lastEnd;

    // Chunk 0 hears the line at 25.0-27.5 s; chunk 1 (from 26 s) hears it again at 0-1.5 s.
    appendWhisperSegmentLines ({ segment (" Hello world", 2500, 2750,
                                          { token (" Hello", 2500, 2600), token (" world", 2600, 2750) }) },
                               placementAt (0.0), lines, lastEnd);
    // Chunk 1 starts at 26 s, so its repeat spans 26 to 27.5 s. Its midpoint, 26.75 s, lies before
    // the 27.5 s end of chunk 0's line, so the repeat is dropped. "next line" at 300 to 500 lands
    // at 29 to 31 s and moves lastEnd there.
    appendWhisperSegmentLines ({ segment (" Hello world", 0, 150, { token (" Hello", 0, 50), token (" world", 50, 150) }),
                                 segment (" next line", 300, 500, { token (" next", 300, 400), token (" line", 400, 500) }) },
                               placementAt (26.0), lines, lastEnd);

    ASSERT_EQ (lines.size(), 2u);
    EXPECT_EQ (lines[0].text, "Hello world");
    EXPECT_EQ (lines[1].text, "next line");
    EXPECT_EQ (lines[1].startSample, (int64_t) (29.0 * 44100));
    EXPECT_EQ (lastEnd, (int64_t) (31.0 * 44100));
}

TEST (WhisperSegmentLines, SilenceMarkersAndEmptySegmentsAreSkipped)
{
    std::vector<LyricLine> lines;
    std::optional<int64_t> lastEnd;
    appendWhisperSegmentLines ({ segment ("  ", 0, 100), segment (" [SILENCE]", 100, 200), segment ("[BLANK_AUDIO] ", 200, 300),
                                 segment (" [Music]", 300, 400) },
                               placementAt (0.0), lines, lastEnd);
    // Only the exact markers are silence; other bracketed text is a line without words.
    ASSERT_EQ (lines.size(), 1u);
    // The leading space is trimmed from the text, and with no tokens the line keeps line-level
    // timing and gets no words.
    EXPECT_EQ (lines[0].text, "[Music]");
    EXPECT_EQ (lines[0].timingLevel, TimingLevel::Line);
    EXPECT_TRUE (lines[0].words.empty());
}

TEST (WhisperSegmentLines, LinesAreAutomaticWordTimedAndCarryCharacterRanges)
{
    std::vector<LyricLine> lines;
    std::optional<int64_t> lastEnd;
    // "[_BEG_]" is a special token and makes no word. A token without a leading space, like "'s"
    // or the UTF-8 "é", joins the word before it, so six tokens become three words.
    appendWhisperSegmentLines ({ segment (" It's a café", 100, 300,
                                          { token ("[_BEG_]", 100, 100), token (" It", 100, 150), token ("'s", 150, 170),
                                            token (" a", 170, 200), token (" caf", 200, 250), token ("\xc3\xa9", 250, 300) }) },
                               placementAt (0.0), lines, lastEnd);
    ASSERT_EQ (lines.size(), 1u);
    const auto& line = lines[0];
    EXPECT_EQ (line.text, juce::String::fromUTF8 ("It's a caf\xc3\xa9"));
    EXPECT_EQ (line.provenance, Provenance::Auto);
    EXPECT_EQ (line.reviewState, ReviewState::Unreviewed);
    EXPECT_EQ (line.timingLevel, TimingLevel::Word);
    EXPECT_EQ (line.revision, 1);
    // A new automatic line starts at revision 1 and has no id yet.
    EXPECT_TRUE (line.id.isEmpty());
    ASSERT_EQ (line.words.size(), 3u);
    EXPECT_EQ (line.words[0].text, "It's");
    EXPECT_EQ (line.words[2].text, juce::String::fromUTF8 ("caf\xc3\xa9"));
    for (const auto& word : line.words)
    {
        EXPECT_TRUE (isValidWordCharRange (line.text, word)) << word.text;
        EXPECT_GE (*word.startSample, *line.startSample);
        EXPECT_LE (*word.endSample, *line.endSample);
    }
    // Character ranges count characters, not UTF-8 bytes: "café" in "It's a café" spans 7 to 11,
    // where its bytes would end at 12.
    EXPECT_EQ (*line.words[2].charStart, 7u);
    EXPECT_EQ (*line.words[2].charEnd, 11u);
}

} // namespace
} // namespace cvt::tunewright
