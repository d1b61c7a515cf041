// Word-to-line matching, the fallback alignment: how alike two words are,
// which supplied word each transcribed word lands on, the times spread over
// the supplied words nobody sang clearly (before, between and after the
// matches, or everywhere when nothing matched), the line flags, and the
// decoding prompt made of the supplied lines.
#include "analysis/WhisperCppTranscriber.h"
#include "analysis/WordLineMatching.h"
#include "document/WordCharRanges.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
TEST (WordMatchScore, EqualNearAndFarWords)
{
    struct Case
    {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        { "hello", "hello", 100 }, { "hello", "hallo", 65 },  { "night", "nights", 65 }, { "world", "word", 65 },
        { "ab", "abc", 0 },        { "ab", "ax", 0 },         { "a", "about", 0 },       { "the", "a", 0 },
        { "cat", "cut", 0 },       { "dream", "drum", 0 },    { "", "hello", 0 },       { "hello", "", 0 },
        { "", "", 0 },             { "ab", "ab", 100 },       { "a", "a", 100 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (tokenMatchScore (c.a, c.b), c.expected) << c.a << " / " << c.b;
        EXPECT_EQ (tokenMatchScore (c.b, c.a), c.expected) << c.b << " / " << c.a;
    }
}

TEST (WordMatchScore, NormalisingKeepsAsciiLettersAndDigitsLowerCased)
{
    EXPECT_EQ (normaliseForWordMatch ("Don't,"), "dont");
    EXPECT_EQ (normaliseForWordMatch ("ROCK-N-ROLL!"), "rocknroll");
    EXPECT_EQ (normaliseForWordMatch ("99 Luftballons"), "99luftballons");
    EXPECT_EQ (normaliseForWordMatch (juce::String::fromUTF8 ("caf\xc3\xa9")), "caf");
    EXPECT_EQ (normaliseForWordMatch ("..."), "");
    EXPECT_EQ (editDistance ("kitten", "sitting"), 3);
    EXPECT_EQ (editDistance ("", "abc"), 3);
    EXPECT_EQ (editDistance (std::string (100, 'a'), std::string (99, 'a') + "b"), 1) << "longer than the stack row";
    EXPECT_EQ (editDistance (std::string (70, 'x'), ""), 70);
}

constexpr double rate = 100.0;  // samples are hundredths of a second
constexpr int64_t songLength = 10000;

LyricWord heard (const char* text, std::optional<int64_t> start, std::optional<int64_t> end, float score = 0.9f)
{
    LyricWord word;
    word.text = text;
    word.startSample = start;
    word.endSample = end;
    word.score = score;
    return word;
}

LyricLine supplied (const char* text)
{
    LyricLine line;
    line.text = text;
    line.id = juce::String ("line_") + text;
    line.startSample = 5;  // stale times are replaced
    line.endSample = 7;
    return line;
}

using Times = std::vector<std::pair<int64_t, int64_t>>;

Times timesOf (const std::vector<LyricLine>& lines)
{
    Times times;
    for (const auto& line : lines)
        for (const auto& word : line.words)
            times.emplace_back (word.startSample.value_or (-1), word.endSample.value_or (-1));
    return times;
}

std::vector<LyricLine> align (const std::vector<LyricWord>& words, std::initializer_list<const char*> lineTexts,
                              int64_t length = songLength)
{
    std::vector<LyricLine> lines;
    for (const auto* text : lineTexts)
        lines.push_back (supplied (text));
    return WhisperCppTranscriber::alignWordsToSuppliedLines (words, lines, length, rate);
}

TEST (WordLineMatching, MatchedWordsTakeTheTranscribedTimesAndScores)
{
    const auto lines = align ({ heard ("Hello,", 100, 150, 0.8f), heard ("uh", 160, 170), heard ("wrld", 200, 260, 0.7f),
                                heard ("good", 400, 450), heard ("night", 450, 500) },
                              { "hello world", "good night" });
    ASSERT_EQ (lines.size(), 2u);
    EXPECT_EQ (timesOf (lines), (Times { { 100, 150 }, { 200, 260 }, { 400, 450 }, { 450, 500 } }));
    EXPECT_FLOAT_EQ (*lines[0].words[0].score, 0.8f);
    EXPECT_FLOAT_EQ (*lines[0].words[1].score, 0.7f);
    for (const auto& line : lines)
    {
        EXPECT_EQ (line.provenance, Provenance::Auto);
        EXPECT_EQ (line.timingLevel, TimingLevel::Word);
        EXPECT_EQ (line.reviewState, ReviewState::Confirmed);
        EXPECT_TRUE (line.id.startsWith ("line_"));
        for (const auto& word : line.words)
            EXPECT_TRUE (isValidWordCharRange (line.text, word)) << word.text;
    }
    EXPECT_EQ (lines[0].startSample, 100);
    EXPECT_EQ (lines[0].endSample, 260);
    EXPECT_EQ (lines[1].startSample, 400);
    EXPECT_EQ (lines[1].endSample, 500);
}

TEST (WordLineMatching, ARepeatedWordGoesToTheOneAtTheSameRelativePlace)
{
    const auto lines = align ({ heard ("e", 100, 110), heard ("f", 200, 210), heard ("g", 300, 310), heard ("h", 400, 410),
                                heard ("la", 500, 510) },
                              { "la bee cee dee la" });
    const auto& words = lines[0].words;
    ASSERT_EQ (words.size(), 5u);
    EXPECT_EQ (words[4].startSample, 500);
    EXPECT_EQ (words[4].score, 0.9f);
    EXPECT_FALSE (words[0].score.has_value()) << "the first la was not matched";
}

TEST (WordLineMatching, NoTranscribedWordsLeavesTheLinesUntimedForReview)
{
    const auto lines = align ({}, { "first line", "", "third" });
    ASSERT_EQ (lines.size(), 3u);
    for (const auto& line : lines)
    {
        EXPECT_EQ (line.timingLevel, TimingLevel::Untimed);
        EXPECT_EQ (line.reviewState, ReviewState::NeedsReview);
        EXPECT_FALSE (line.startSample.has_value());
        EXPECT_FALSE (line.endSample.has_value());
        for (const auto& word : line.words)
            EXPECT_FALSE (word.startSample.has_value());
    }
    EXPECT_EQ (lines[0].words.size(), 2u);
    EXPECT_TRUE (lines[1].words.empty());
}

struct GapCase
{
    const char* name;
    std::vector<LyricWord> heardWords;
    std::vector<const char*> lineTexts;
    Times expected;
    int64_t length = songLength;
};

TEST (WordLineMatching, UnmatchedWordsAreSpreadOverTheirGaps)
{
    const GapCase cases[] = {
        { "nothing matched: all words between the first and last word heard",
          { heard ("aa", 100, 150), heard ("bb", 400, 450) }, { "xx yy zz" },
          { { 100, 217 }, { 217, 333 }, { 333, 450 } } },
        { "nothing matched and the words heard end early: one sample a word at least",
          { heard ("aa", 100, 101) }, { "xx yy zz" }, { { 100, 101 }, { 101, 102 }, { 102, 103 } } },
        { "leading words: 0.75 s each before the first match",
          { heard ("noise", 200, 300), heard ("hello", 1000, 1100) }, { "pre amble hello" },
          { { 850, 925 }, { 925, 1000 }, { 1000, 1100 } } },
        { "leading words never start before the first word heard",
          { heard ("hello", 1000, 1100) }, { "pre amble hello" }, { { 1000, 1001 }, { 1001, 1002 }, { 1000, 1100 } } },
        { "a run inside a line follows the previous match",
          { heard ("hello", 100, 200), heard ("world", 500, 600) }, { "hello big world" },
          { { 100, 200 }, { 200, 500 }, { 500, 600 } } },
        { "a run that starts a new line waits until shortly before the next match",
          { heard ("hello", 100, 200), heard ("world", 2000, 2100) }, { "hello", "big wide world" },
          { { 100, 200 }, { 1850, 1925 }, { 1925, 2000 }, { 2000, 2100 } } },
        { "a run that continues the previous line follows it",
          { heard ("hello", 100, 200), heard ("world", 2000, 2100) }, { "hello big", "wide world" },
          { { 100, 200 }, { 200, 1100 }, { 1100, 2000 }, { 2000, 2100 } } },
        { "a matched word without an end: the run starts at its start",
          { heard ("hello", 100, std::nullopt), heard ("world", 500, 600) }, { "hello big world" },
          { { 100, -1 }, { 100, 500 }, { 500, 600 } } },
        { "trailing words: 0.75 s each after the last match, up to the last word heard",
          { heard ("hello", 100, 200), heard ("noise", 900, 1000) }, { "hello one two" },
          { { 100, 200 }, { 200, 275 }, { 275, 350 } } },
        { "trailing words after the last word heard: one sample each",
          { heard ("hello", 100, 200) }, { "hello one two" }, { { 100, 200 }, { 200, 201 }, { 201, 202 } } },
        { "trailing words stop at the song's end",
          { heard ("hello", 100, 200), heard ("noise", 240, 250) }, { "hello one two" },
          { { 100, 200 }, { 200, 225 }, { 225, 250 } }, 260 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<LyricLine> lines;
        for (const auto* text : c.lineTexts)
            lines.push_back (supplied (text));
        const auto out = WhisperCppTranscriber::alignWordsToSuppliedLines (c.heardWords, lines, c.length, rate);
        EXPECT_EQ (timesOf (out), c.expected);
    }
}

TEST (WordLineMatching, LinesWithoutAMatchNeedReview)
{
    const auto lines = align ({ heard ("hello", 100, 200), heard ("world", 2000, 2100) }, { "hello", "big wide", "world" });
    ASSERT_EQ (lines.size(), 3u);
    EXPECT_EQ (lines[0].reviewState, ReviewState::Confirmed);
    EXPECT_EQ (lines[1].reviewState, ReviewState::NeedsReview);
    EXPECT_EQ (lines[1].timingLevel, TimingLevel::Word);
    EXPECT_EQ (lines[1].startSample, 1850);
    EXPECT_EQ (lines[1].endSample, 2000);
    EXPECT_EQ (lines[2].reviewState, ReviewState::Confirmed);

    const auto unmatched = align ({ heard ("aa", 100, 150) }, { "xx yy" });
    EXPECT_EQ (unmatched[0].reviewState, ReviewState::NeedsReview);
    EXPECT_EQ (unmatched[0].timingLevel, TimingLevel::Word);
}

TEST (WordLineMatching, AScoreTableOverFourMillionCellsMatchesNothing)
{
    // 2001 × 2000 cells: too many, so the supplied words are only spread
    // between the first and the last word heard.
    std::vector<LyricWord> words;
    for (int i = 0; i < 2000; ++i)
        words.push_back (heard ("la", i * 4, i * 4 + 3));
    juce::StringArray text;
    for (int i = 0; i < 2001; ++i)
        text.add ("la");
    std::vector<LyricLine> lines { supplied ("x") };
    lines[0].text = text.joinIntoString (" ");

    const auto out = WhisperCppTranscriber::alignWordsToSuppliedLines (words, lines, songLength, rate);
    ASSERT_EQ (out[0].words.size(), 2001u);
    EXPECT_EQ (out[0].reviewState, ReviewState::NeedsReview);
    for (const auto& word : out[0].words)
        EXPECT_FALSE (word.score.has_value());
    EXPECT_EQ (out[0].words.front().startSample, 0);
    EXPECT_EQ (out[0].words.back().endSample, 7999);

    // One supplied word fewer fits the table, and every word is matched.
    lines[0].text = text.joinIntoString (" ", 1);
    const auto fits = WhisperCppTranscriber::alignWordsToSuppliedLines (words, lines, songLength, rate);
    EXPECT_EQ (fits[0].reviewState, ReviewState::Confirmed);
    EXPECT_EQ (fits[0].words[1999].startSample, 7996);
}

TEST (AlignmentPrompt, SuppliedLinesJoinedUpTo219Characters)
{
    std::vector<LyricLine> lines { supplied ("  Hello world "), supplied (""), supplied ("  "), supplied ("second line") };
    EXPECT_EQ (buildAlignmentPrompt (lines), "Hello world second line");

    const juce::String hundred = juce::String::repeatedString ("a", 100);
    std::vector<LyricLine> reaches { supplied ("x"), supplied ("y"), supplied ("z") };
    reaches[0].text = hundred;
    reaches[1].text = juce::String::repeatedString ("b", 119);  // 100 + 119 reaches 219: stop
    reaches[2].text = "c";
    EXPECT_EQ (buildAlignmentPrompt (reaches), hundred);

    reaches[1].text = juce::String::repeatedString ("b", 118);
    EXPECT_EQ (buildAlignmentPrompt (reaches).length(), 219);
    EXPECT_TRUE (buildAlignmentPrompt ({}).isEmpty());
}

} // namespace
} // namespace cvt::tunewright
