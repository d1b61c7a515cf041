/*
 * Tests buildAlignedLines, which takes lyric lines, the plan that planFromLines derives from them,
 * one timing per planned word, silence gaps and stretches of vocal no word explains, and returns
 * the lines to show. Song bundles these inputs so each test fills in only what it needs and calls
 * build, sometimes more than once. The tests cover the conversion from seconds to samples, spans
 * and scores; when a line is confirmed or asks for review; how label lines fold into later lines;
 * and where confirmed gaps turn into instrumental lines.
 */
#include "align/AlignedLines.h"

#include <gtest/gtest.h>

namespace cvt::tunewright::align
{
namespace
{
    // Matches the builder's fallback rate: with a rate of zero, 2.0 s becomes 88200 samples. Tests
    // that leave options.sampleRate unset can therefore compare against samples().
    constexpr double kRate = 44100.0;

    // Reads the text as UTF-8, so non-ASCII bytes arrive as one character each; the section label
    // is empty unless given.
    LyricLine lineWithText (const char* utf8Text, const char* section = "")
    {
        LyricLine line;
        line.text = juce::String::fromUTF8 (utf8Text);
        line.sectionLabel = section;
        return line;
    }

    // Preset timing and review fields let a test check that the builder passes instrumental lines
    // through untouched.
    LyricLine instrumental (int64_t start, int64_t end)
    {
        LyricLine line;
        line.isInstrumental = true;
        line.startSample = start;
        line.endSample = end;
        line.timingLevel = TimingLevel::Line;
        line.reviewState = ReviewState::Unreviewed;
        return line;
    }

    // Positional initialisation of WordTiming: the first flag is set, the last is cleared, and the
    // score defaults to 0.8.
    WordTiming timed (double start, double end, double score = 0.8)
    {
        return { true, start, end, score, false };
    }

    // Rounds to the nearest sample; for example, 13.1 s × 44100 = 577710.
    int64_t samples (double seconds)
    {
        return static_cast<int64_t> (std::llround (seconds * kRate));
    }

    // A confirmed gap gets confidence 1.0 and an unconfirmed one 0.2, together with the matching
    // flag.
    SilenceGap gap (GapKind kind, double start, double end, bool confirmed)
    {
        return { kind, start, end, confirmed ? 1.0 : 0.2, confirmed };
    }

    struct Song
    {
        std::vector<LyricLine> lines;
        AlignPlan plan;
        std::vector<WordTiming> timings;
        std::vector<SilenceGap> gaps;
        std::vector<std::pair<double, double>> unexplained;
        BuildOptions options;

        // Const and free of side effects on the inputs, so a test can change a field and build
        // again.
        std::vector<LyricLine> build() const
        {
            return buildAlignedLines (lines, plan, timings, gaps, unexplained, options);
        }
    };

    // Three sung lines of two words, timed 1-2 s, 5-6 s and 9-10 s.
    Song threeLines()
    {
        Song song;
        song.lines = { lineWithText ("One two"), lineWithText ("Three four"), lineWithText ("Five six") };
        song.plan = planFromLines (song.lines);
        // One timing per word, in plan order: two words per line, at 1-2 s, 5-6 s and 9-10 s.
        song.timings = { timed (1.0, 1.5), timed (1.5, 2.0), timed (5.0, 5.5), timed (5.5, 6.0), timed (9.0, 9.5), timed (9.5, 10.0) };
        return song;
    }

    // Writes instrumental lines as a marker, so where gaps were inserted shows up in one vector
    // comparison.
    std::vector<juce::String> textsOf (const std::vector<LyricLine>& lines)
    {
        std::vector<juce::String> texts;
        for (const auto& line : lines)
            texts.push_back (line.isInstrumental ? "<instrumental>" : line.text);
        return texts;
    }
} // namespace

TEST (AlignedLines, WordsGetSampleTimesScoresAndTheLineItsSpan)
{
    Song song;
    song.lines = { lineWithText ("Caf\xC3\xA9 au lait") };
    // This preset span and the seven blank words must be replaced: the span comes from the timed
    // words, and the words come from the text.
    song.lines[0].startSample = 1;
    song.lines[0].endSample = 2;
    song.lines[0].words.resize (7);
    song.plan = planFromLines (song.lines);
    // The first word has zero length at 12.0 s, which is 12.0 × 44100 = 529200 samples. The other
    // two words cover 12.5-13.0 s and 13.1-14.2 s.
    song.timings = { timed (12.0, 12.0, 0.25), timed (12.5, 13.0, 0.5), timed (13.1, 14.2, 1.0) };
    song.options.sampleRate = kRate;

    const auto lines = song.build();
    ASSERT_EQ (lines.size(), 1u);
    const auto& line = lines[0];
    ASSERT_EQ (line.words.size(), 3u);
    EXPECT_EQ (line.words[0].text, juce::String::fromUTF8 ("Caf\xC3\xA9"));
    // A word of no length still lasts one sample.
    EXPECT_EQ (line.words[0].startSample, 529200);
    EXPECT_EQ (line.words[0].endSample, 529201);
    EXPECT_FLOAT_EQ (*line.words[0].score, 0.25f);
    EXPECT_EQ (line.words[2].startSample, samples (13.1));
    EXPECT_EQ (line.words[2].endSample, samples (14.2));
    // The line span runs from the first word's start (12.0 s) to the last word's end (14.2 s).
    EXPECT_EQ (line.startSample, samples (12.0));
    EXPECT_EQ (line.endSample, samples (14.2));
    EXPECT_EQ (line.timingLevel, TimingLevel::Word);
    EXPECT_EQ (line.provenance, Provenance::Auto);
    // With every word timed, the line is confirmed even though one score is only 0.25.
    EXPECT_EQ (line.reviewState, ReviewState::Confirmed);
    EXPECT_FALSE (line.isInstrumental);
}

TEST (AlignedLines, SampleRateOfTheSongOrTheDefault)
{
    // A rate of 48000 gives 2.0 s × 48000 = 96000. Zero and negative rates fall back to 2.0 ×
    // 44100 = 88200.
    for (const auto& [rate, expected] : std::vector<std::pair<double, int64_t>> { { 48000.0, 96000 }, { 0.0, 88200 }, { -5.0, 88200 } })
    {
        Song song;
        song.lines = { lineWithText ("Hello") };
        song.plan = planFromLines (song.lines);
        song.timings = { timed (2.0, 3.0) };
        song.options.sampleRate = rate;
        EXPECT_EQ (song.build()[0].startSample, expected) << rate;
    }
}

TEST (AlignedLines, UntimedWordsAskForReview)
{
    Song song;
    song.lines = { lineWithText ("Hello 1999"), lineWithText ("1999"), lineWithText ("Lost words") };
    // Stale timing on a line, which the build must clear when none of its words get a time.
    song.lines[2].startSample = 5;
    song.lines[2].timingLevel = TimingLevel::Line;
    song.plan = planFromLines (song.lines);
    // Default-constructed timings leave their words untimed.
    song.timings = { timed (1.0, 1.5), {}, {} };

    const auto lines = song.build();
    ASSERT_EQ (lines.size(), 3u);

    ASSERT_EQ (lines[0].words.size(), 2u);
    EXPECT_EQ (lines[0].words[0].text, "Hello");
    EXPECT_TRUE (lines[0].words[0].startSample.has_value());
    EXPECT_EQ (lines[0].words[1].text, "1999");
    EXPECT_FALSE (lines[0].words[1].startSample.has_value());
    EXPECT_FALSE (lines[0].words[1].score.has_value());
    EXPECT_EQ (lines[0].timingLevel, TimingLevel::Word);
    EXPECT_EQ (lines[0].reviewState, ReviewState::NeedsReview);

    // A line of digits only: one untimed word, no span.
    ASSERT_EQ (lines[1].words.size(), 1u);
    EXPECT_EQ (lines[1].timingLevel, TimingLevel::Untimed);
    EXPECT_EQ (lines[1].provenance, Provenance::Auto);
    EXPECT_EQ (lines[1].reviewState, ReviewState::NeedsReview);

    // A line the aligner could not place loses its old timing.
    EXPECT_FALSE (lines[2].startSample.has_value());
    EXPECT_FALSE (lines[2].endSample.has_value());
    EXPECT_EQ (lines[2].timingLevel, TimingLevel::Untimed);
    EXPECT_EQ (lines[2].reviewState, ReviewState::NeedsReview);
    EXPECT_EQ (lines[2].words.size(), 2u);
}

TEST (AlignedLines, UnexplainedVocalNearALineAsksForReview)
{
    struct Case
    {
        const char* what;
        std::pair<double, double> stretch;
        ReviewState expected;
    };
    // The middle line spans 5-6 s.
    const std::vector<Case> cases = {
        { "ends 0.4 s before the first word", { 3.0, 4.6 }, ReviewState::NeedsReview },
        { "ends 0.5 s before", { 3.0, 4.5 }, ReviewState::Confirmed },
        { "starts 0.4 s after the last word", { 6.4, 7.0 }, ReviewState::NeedsReview },
        { "starts 0.5 s after", { 6.5, 7.0 }, ReviewState::Confirmed },
        { "inside the line", { 5.2, 5.8 }, ReviewState::NeedsReview },
    };
    for (const auto& c : cases)
    {
        auto song = threeLines();
        song.unexplained = { c.stretch };
        EXPECT_EQ (song.build()[1].reviewState, c.expected) << c.what;
    }
}

TEST (AlignedLines, ReviewAllAndLowTrustMarkEveryLine)
{
    // A pointer to a member runs the same body once with each option set.
    for (const auto flag : { &BuildOptions::reviewAll, &BuildOptions::lowTrust })
    {
        auto song = threeLines();
        song.options.*flag = true;
        // Three confirmed gaps add three instrumental lines, six in all. The check shows the
        // option also marks the inserted lines for review.
        song.gaps = { gap (GapKind::Intro, 0.0, 1.0, true), gap (GapKind::Between, 2.0, 5.0, true), gap (GapKind::Outro, 10.0, 20.0, true) };
        const auto lines = song.build();
        ASSERT_EQ (lines.size(), 6u);
        for (const auto& line : lines)
            EXPECT_EQ (line.reviewState, ReviewState::NeedsReview);
    }
}

TEST (AlignedLines, SectionLabelsFoldIntoTheLinesAfterThem)
{
    Song song;
    // The label line is dropped, and its label applies to later lines until the next label line. A
    // line with its own label ("Bridge") keeps it without changing the label given to later lines,
    // as the "..." line shows. A label line wrapped in tabs, spaces and CR LF is still recognised.
    song.lines = {
        lineWithText ("[Chorus]"),
        lineWithText ("Sing it"),
        lineWithText ("Sing it louder"),
        lineWithText ("Already labelled", "Bridge"),
        instrumental (10, 20),
        lineWithText ("..."),
        lineWithText (" \t[Outro]\r\n"),
        lineWithText ("Goodbye"),
    };
    song.lines[5].reviewState = ReviewState::Unreviewed;
    song.plan = planFromLines (song.lines);
    // The timing count comes from the plan itself, so it matches however many words planFromLines
    // takes from these lines.
    song.timings = std::vector<WordTiming> (song.plan.sheet.words.size(), timed (1.0, 2.0));

    const auto lines = song.build();
    // Both label lines are gone: eight lines in, six out.
    EXPECT_EQ (textsOf (lines), (std::vector<juce::String> { "Sing it", "Sing it louder", "Already labelled", "<instrumental>", "...", "Goodbye" }));
    EXPECT_EQ (lines[0].sectionLabel, "Chorus");
    EXPECT_EQ (lines[1].sectionLabel, "Chorus");
    EXPECT_EQ (lines[2].sectionLabel, "Bridge");
    // An instrumental line is kept as it was, without a label.
    EXPECT_EQ (lines[3].sectionLabel, "");
    EXPECT_EQ (lines[3].startSample, 10);
    EXPECT_EQ (lines[3].reviewState, ReviewState::Unreviewed);
    // A line that was not aligned is unchanged apart from its label.
    EXPECT_EQ (lines[4].sectionLabel, "Chorus");
    EXPECT_EQ (lines[4].provenance, Provenance::Manual);
    EXPECT_EQ (lines[4].reviewState, ReviewState::Unreviewed);
    EXPECT_EQ (lines[5].sectionLabel, "Outro");
}

TEST (AlignedLines, ConfirmedGapsBecomeInstrumentalLines)
{
    struct Case
    {
        const char* what;
        std::vector<SilenceGap> gaps;
        std::vector<juce::String> expected;
    };
    const juce::String i = "<instrumental>";
    // A between gap becomes a line only when its ends meet the end of one line and the start of
    // the next, within a microsecond; for example, 2.0000005 is 0.5 µs from 2.0. The 2-9 s gap
    // spans the middle line, so it is dropped. In "all of them", the unconfirmed 6-9 s gap is
    // skipped.
    const std::vector<Case> cases = {
        { "none", {}, { "One two", "Three four", "Five six" } },
        { "an unconfirmed outro adds nothing", { gap (GapKind::Outro, 10.0, 20.0, false) }, { "One two", "Three four", "Five six" } },
        { "a confirmed outro", { gap (GapKind::Outro, 10.0, 20.0, true) }, { "One two", "Three four", "Five six", i } },
        { "intro", { gap (GapKind::Intro, 0.0, 1.0, true) }, { i, "One two", "Three four", "Five six" } },
        { "between the lines it touches", { gap (GapKind::Between, 6.0, 9.0, true) }, { "One two", "Three four", i, "Five six" } },
        { "between, within a microsecond", { gap (GapKind::Between, 2.0000005, 4.9999995, true) }, { "One two", i, "Three four", "Five six" } },
        { "between lines that do not match", { gap (GapKind::Between, 2.0, 9.0, true) }, { "One two", "Three four", "Five six" } },
        { "all of them",
          { gap (GapKind::Intro, 0.0, 1.0, true), gap (GapKind::Between, 2.0, 5.0, true), gap (GapKind::Between, 6.0, 9.0, false),
            gap (GapKind::Outro, 10.0, 20.0, true) },
          { i, "One two", i, "Three four", "Five six", i } },
    };
    for (const auto& c : cases)
    {
        auto song = threeLines();
        song.gaps = c.gaps;
        EXPECT_EQ (textsOf (song.build()), c.expected) << c.what;
    }
}

TEST (AlignedLines, InsertedInstrumentalLineFields)
{
    auto song = threeLines();
    song.gaps = { gap (GapKind::Between, 2.0, 5.0, true) };
    const auto lines = song.build();
    ASSERT_EQ (lines.size(), 4u);
    const auto& line = lines[1];
    EXPECT_TRUE (line.isInstrumental);
    EXPECT_TRUE (line.id.isEmpty());
    EXPECT_TRUE (line.text.isEmpty());
    EXPECT_TRUE (line.words.empty());
    // The gap's seconds convert at the default rate: 2.0 s to 88200 and 5.0 s to 220500.
    EXPECT_EQ (line.startSample, samples (2.0));
    EXPECT_EQ (line.endSample, samples (5.0));
    EXPECT_EQ (line.timingLevel, TimingLevel::Line);
    EXPECT_EQ (line.provenance, Provenance::Auto);
    EXPECT_EQ (line.revision, 1);
    EXPECT_EQ (line.reviewState, ReviewState::Confirmed);
}

TEST (AlignedLines, GapsAroundUntimedAndLabelLines)
{
    // The intro goes before the first timed line (after an untimed one and a
    // label); the outro after the last timed line, before a trailing untimed one.
    Song song;
    // Two digit-only lines surround a label line and the one line with alignable words.
    song.lines = { lineWithText ("1999"), lineWithText ("[Verse]"), lineWithText ("Hello there"), lineWithText ("2000") };
    song.plan = planFromLines (song.lines);
    // Two timings, which time "Hello there" and leave the digit-only lines untimed.
    song.timings = { timed (3.0, 3.5), timed (3.5, 4.0) };
    song.gaps = { gap (GapKind::Intro, 0.0, 3.0, true), gap (GapKind::Outro, 4.0, 9.0, true) };

    EXPECT_EQ (textsOf (song.build()), (std::vector<juce::String> { "1999", "<instrumental>", "Hello there", "<instrumental>", "2000" }));

    // Without any timed line, gaps add nothing.
    song.timings = { {}, {} };
    EXPECT_EQ (textsOf (song.build()), (std::vector<juce::String> { "1999", "Hello there", "2000" }));
}

TEST (AlignedLines, MissingTimingsLeaveWordsUntimed)
{
    auto song = threeLines();
    // Keeps the timings for "One", "two" and "Three". "four" loses its time, so the second line
    // asks for review, and the third line has no timed word at all.
    song.timings.resize (3);
    const auto lines = song.build();
    ASSERT_EQ (lines.size(), 3u);
    EXPECT_EQ (lines[0].reviewState, ReviewState::Confirmed);
    EXPECT_EQ (lines[1].reviewState, ReviewState::NeedsReview);
    EXPECT_FALSE (lines[1].words[1].startSample.has_value());
    EXPECT_EQ (lines[2].timingLevel, TimingLevel::Untimed);
}

} // namespace cvt::tunewright::align
