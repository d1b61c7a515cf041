// Whisper tokens into words: which tokens start a word and which are glued
// to the one before, which time a word takes (its own or the DTW one), and
// the repair that leaves every word at least one sample long, in order and
// inside its line.
#include "analysis/WhisperSegmentWords.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
// One token for the tests. Times are in samples at the context's 100 Hz. dtw = -1 means the token
// has no DTW time. special marks the tokens whisper flags as special.
struct Tok
{
    const char* text;
    int64_t t0;
    int64_t t1;
    // The DTW test below shows that 0 is also taken as no time, even though it lies inside the
    // believed window.
    int64_t dtw = -1;
    bool special = false;
};

struct ExpectedWord
{
    const char* text;
    int64_t start;
    int64_t end;
};

// 100 samples a second, so hundredths of a second are samples.
WhisperWordContext context (bool dtw = false, int64_t lineStart = 0, int64_t lineEnd = 500)
{
    WhisperWordContext c;
    c.chunkOffsetSeconds = 0.0;
    c.segmentStartSeconds = 0.0;
    c.segmentEndSeconds = 5.0;
    c.sampleRate = 100.0;
    c.lineStart = lineStart;
    c.lineEnd = lineEnd;
    c.useDtw = dtw;
    return c;
}

// Probabilities rise by 0.1 per token (0.1, 0.2, 0.3, …), so a test can tell which token a word's
// score came from.
std::vector<WhisperTokenInfo> tokens (std::initializer_list<Tok> list)
{
    std::vector<WhisperTokenInfo> out;
    float p = 0.1f;
    for (const auto& t : list)
    {
        WhisperTokenInfo info;
        info.text = t.text;
        info.t0 = t.t0;
        info.t1 = t.t1;
        info.tDtw = t.dtw;
        info.special = t.special;
        info.probability = p;
        p += 0.1f;
        out.push_back (info);
    }
    return out;
}

void expectWords (const std::vector<LyricWord>& words, std::initializer_list<ExpectedWord> expected)
{
    // ASSERT first, so indexing `words` below cannot run past its end.
    ASSERT_EQ (words.size(), expected.size());
    size_t i = 0;
    for (const auto& e : expected)
    {
        EXPECT_EQ (words[i].text, e.text) << i;
        EXPECT_EQ (words[i].startSample, e.start) << e.text;
        EXPECT_EQ (words[i].endSample, e.end) << e.text;
        ++i;
    }
}

TEST (WhisperTokenGlue, SpacesStartWordsAndOtherTokensAreGlued)
{
    struct Case
    {
        const char* name;
        std::vector<WhisperTokenInfo> input;
        std::vector<ExpectedWord> expected;
    };
    // Each case holds a name, the tokens and the words they must give, with times in samples. The
    // control-token case shows two exclusion routes. "[_BEG_]" and "[_TT_150]" are not marked
    // special, so their text alone leaves them out. "<|endoftext|>" carries the special flag.
    const Case cases[] = {
        { "a leading space starts a new word", tokens ({ { "hello", 0, 50 }, { " world", 50, 90 } }),
          { { "hello", 0, 50 }, { "world", 50, 90 } } },
        { "a token without a space is glued and extends the end", tokens ({ { " it", 10, 20 }, { "'s", 20, 35 } }),
          { { "it's", 10, 35 } } },
        { "a glued token never shortens the word", tokens ({ { " long", 10, 80 }, { "er", 20, 40 } }),
          { { "longer", 10, 80 } } },
        { "the first token starts a word without a space", tokens ({ { "'cause", 5, 30 } }), { { "'cause", 5, 30 } } },
        { "a white-space token separates words", tokens ({ { "hello", 0, 40 }, { " ", 40, 45 }, { "world", 45, 90 } }),
          { { "hello", 0, 40 }, { "world", 45, 90 } } },
        { "an empty token is dropped without a break", tokens ({ { " hel", 0, 20 }, { "", 20, 20 }, { "lo", 20, 40 } }),
          { { "hello", 0, 40 } } },
        { "control tokens are left out", tokens ({ { "[_BEG_]", 0, 0 }, { " oh", 0, 30 }, { "[_TT_150]", 30, 30 },
                                                   { "<|endoftext|>", 30, 30, -1, true }, { " yeah", 30, 60 } }),
          { { "oh", 0, 30 }, { "yeah", 30, 60 } } },
        { "an end before the start becomes the start", tokens ({ { " x", 70, 40 } }), { { "x", 70, 70 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Gluing does not give every word a length: the last case keeps "x" at 70–70, so lengths
        // are left to repairWordTimes.
        const auto words = glueTokensIntoWords (c.input, context());
        ASSERT_EQ (words.size(), c.expected.size());
        for (size_t i = 0; i < words.size(); ++i)
        {
            EXPECT_EQ (words[i].text, c.expected[i].text);
            EXPECT_EQ (words[i].startSample, c.expected[i].start);
            EXPECT_EQ (words[i].endSample, c.expected[i].end);
        }
    }
}

TEST (WhisperTokenGlue, AWordTakesTheScoreOfItsFirstToken)
{
    // "b" has no leading space, so it joins " a" and its 0.2 is not used. The words score 0.1 and
    // 0.3.
    const auto words = glueTokensIntoWords (tokens ({ { " a", 0, 10 }, { "b", 10, 20 }, { " c", 20, 30 } }), context());
    ASSERT_EQ (words.size(), 2u);
    EXPECT_FLOAT_EQ (*words[0].score, 0.1f);
    EXPECT_FLOAT_EQ (*words[1].score, 0.3f);
}

TEST (WhisperTokenGlue, DtwTimesReplaceTokenStartsOnlyNearTheSegment)
{
    // Segment 0-5 s: DTW times from -0.5 s to 5.5 s are believed.
    struct Case
    {
        const char* name;
        bool useDtw;
        int64_t dtw;
        int64_t expectedStart;
        int64_t expectedEnd;
    };
    // The token runs from 100 to 200. DTW 260 moves the start past the end, so the end is raised
    // to 260. DTW 540 is believed, then clamped to the line end 500, which gives 500–500. DTW 551
    // lies past the 550 limit, so the token's own start of 100 stays.
    const Case cases[] = {
        { "DTW inside the segment", true, 120, 120, 200 },
        { "DTW after the token's end extends nothing: the end is at least the start", true, 260, 260, 260 },
        { "DTW less than half a second after the segment", true, 540, 500, 500 },
        { "DTW beyond half a second after the segment", true, 551, 100, 200 },
        { "no DTW time", true, 0, 100, 200 },
        { "model loaded without DTW", false, 120, 100, 200 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The line is the default 0–500, so any clamping in these cases comes from the line's end.
        const auto words = glueTokensIntoWords (tokens ({ { " word", 100, 200, c.dtw } }), context (c.useDtw));
        ASSERT_EQ (words.size(), 1u);
        EXPECT_EQ (words[0].startSample, c.expectedStart);
        EXPECT_EQ (words[0].endSample, c.expectedEnd);
    }
}

TEST (WhisperTokenGlue, WordsStayInsideTheirLine)
{
    // The line was moved to start at 1.5 s (after a repeated part) and ends at 3 s.
    const auto words = glueTokensIntoWords (tokens ({ { " early", 100, 160 }, { " late", 250, 400 } }), context (false, 150, 300));
    // "early" (100–160) has its start raised to the line start 150. "late" (250–400) has its end
    // cut to the line end 300.
    expectWords (words, { { "early", 150, 160 }, { "late", 250, 300 } });
}

struct RepairCase
{
    const char* name;
    // std::nullopt stands for a word with no start or no end time.
    std::vector<std::pair<std::optional<int64_t>, std::optional<int64_t>>> words;
    int64_t lineStart;
    int64_t lineEnd;
    std::vector<std::pair<int64_t, int64_t>> expected;
};

TEST (WhisperWordRepair, WordsRunForwardWithAtLeastOneSampleEach)
{
    // Three words piled at the line end 10 are pushed back to 7–8, 8–9 and 9–10, so each keeps one
    // sample. Two untimed words in 0–100 get halves. A word at 20–30 after one ending at 60
    // becomes 60–61. A line from 10 to 10 changes nothing, even for 3–4.
    const RepairCase cases[] = {
        { "well-formed words are kept", { { 0, 10 }, { 10, 20 } }, 0, 30, { { 0, 10 }, { 10, 20 } } },
        { "an overlap starts the next word at the previous end", { { 0, 15 }, { 10, 20 } }, 0, 30, { { 0, 15 }, { 15, 20 } } },
        { "empty words get one sample each", { { 5, 5 }, { 5, 5 } }, 0, 10, { { 5, 6 }, { 6, 7 } } },
        { "words piled at the line's end leave room for the ones after them",
          { { 10, 10 }, { 10, 10 }, { 10, 10 } }, 0, 10, { { 7, 8 }, { 8, 9 }, { 9, 10 } } },
        { "missing times share the line", { { std::nullopt, std::nullopt }, { std::nullopt, std::nullopt } }, 0, 100,
          { { 0, 50 }, { 50, 100 } } },
        { "a word running back in time is moved after the previous one", { { 50, 60 }, { 20, 30 } }, 0, 100,
          { { 50, 60 }, { 60, 61 } } },
        { "an end past the line is cut", { { 0, 200 } }, 0, 100, { { 0, 100 } } },
        { "a start before the line is raised", { { 0, 30 } }, 10, 100, { { 10, 30 } } },
        { "an empty line is left alone", { { 3, 4 } }, 10, 10, { { 3, 4 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<LyricWord> words;
        for (const auto& [start, end] : c.words)
        {
            LyricWord w;
            w.startSample = start;
            w.endSample = end;
            words.push_back (w);
        }
        repairWordTimes (words, c.lineStart, c.lineEnd);
        ASSERT_EQ (words.size(), c.expected.size());
        for (size_t i = 0; i < words.size(); ++i)
        {
            EXPECT_EQ (words[i].startSample, c.expected[i].first) << i;
            EXPECT_EQ (words[i].endSample, c.expected[i].second) << i;
        }
    }
}

TEST (WhisperWordRepair, ManyRandomWordsComeOutOrderedAndInside)
{
    juce::Random random (42);
    // 200 seeded rounds. Each line is at least 20 samples long, which gives room for one sample
    // for each of at most 20 words.
    for (int round = 0; round < 200; ++round)
    {
        const int64_t lineStart = random.nextInt (1000);
        const int64_t lineEnd = lineStart + 20 + random.nextInt (2000);
        std::vector<LyricWord> words ((size_t) (1 + random.nextInt (20)));
        for (auto& w : words)
        {
            // One time in five a start or end is left missing. Given times can fall up to 50
            // samples before or past the line.
            if (random.nextInt (5) != 0)
                w.startSample = lineStart - 50 + random.nextInt ((int) (lineEnd - lineStart + 100));
            if (random.nextInt (5) != 0)
                w.endSample = lineStart - 50 + random.nextInt ((int) (lineEnd - lineStart + 100));
        }
        repairWordTimes (words, lineStart, lineEnd);
        // The first word may start right at the line start. Each later word may start right at the
        // previous end.
        int64_t previousEnd = lineStart;
        for (const auto& w : words)
        {
            ASSERT_TRUE (w.startSample && w.endSample);
            EXPECT_GE (*w.startSample, previousEnd);
            EXPECT_GT (*w.endSample, *w.startSample);
            EXPECT_LE (*w.endSample, lineEnd);
            previousEnd = *w.endSample;
        }
    }
}

} // namespace
} // namespace cvt::tunewright
