// The lyric timeline: lines to words and phrases (timing states, tokens of
// lines without words, instrumental lines), warnings, the stable start order,
// pause classification, regionAt at every kind of position (word edges,
// overlaps, pauses, the untimed tail), the countdown to the next word, and
// regionAt against a plain reading of its rules on random word sets.
#include "presentation/LyricTimeline.h"

#include <gtest/gtest.h>

#include <random>

namespace cvt::tunewright::lyrics
{
namespace
{
constexpr double rate = 44100.0;

int64_t at (double seconds)
{
    return (int64_t) std::llround (seconds * rate);
}

LyricWord word (const char* text, std::optional<double> start, std::optional<double> end)
{
    LyricWord w;
    w.id = juce::String ("word_") + text;
    w.text = text;
    if (start)
        w.startSample = at (*start);
    if (end)
        w.endSample = at (*end);
    return w;
}

LyricLine line (const char* id, std::vector<LyricWord> words)
{
    LyricLine l;
    l.id = id;
    l.timingLevel = TimingLevel::Word;
    for (const auto& w : words)
        l.text += (l.text.isEmpty() ? "" : " ") + w.text;
    if (! words.empty() && words.front().startSample && words.back().endSample)
    {
        l.startSample = words.front().startSample;
        l.endSample = words.back().endSample;
    }
    l.words = std::move (words);
    return l;
}

LyricLine instrumental (double start, double end)
{
    LyricLine l;
    l.id = "line_gap";
    l.isInstrumental = true;
    l.startSample = at (start);
    l.endSample = at (end);
    return l;
}

LyricTimeline timelineOf (const std::vector<LyricLine>& lines)
{
    auto adapted = adaptLines (lines);
    LyricTimeline timeline;
    timeline.build (std::move (adapted.words), std::move (adapted.phrases), defaultSettings (rate),
                    adapted.validatedGaps);
    return timeline;
}

int indexOf (const LyricTimeline& timeline, const char* text)
{
    const auto& words = timeline.getWords();
    for (size_t i = 0; i < words.size(); ++i)
        if (words[i].text == text)
            return (int) i;
    return -100;
}

//==============================================================================
TEST (LyricAdaptation, LineWithoutWordsBecomesTokensSpreadOverTheLineWhenItsTimeIsKnown)
{
    LyricLine l;
    l.id = "line_7";
    l.text = "  hold\tme \n closer ";
    l.startSample = 100;
    l.endSample = 200;
    auto untimed = l;
    untimed.endSample.reset();   // the last line of a line-timed file

    const auto adapted = adaptLines ({ l });
    const auto unknown = adaptLines ({ untimed });
    ASSERT_EQ (adapted.words.size(), 3u);
    ASSERT_EQ (unknown.words.size(), 3u);
    const char* texts[] { "hold", "me", "closer" };
    // By length, a space counted with each word: 5, 3 and 7 of 15 parts.
    const int64_t starts[] { 100, 133, 153 }, ends[] { 133, 153, 200 };
    for (size_t k = 0; k < 3; ++k)
    {
        EXPECT_EQ (adapted.words[k].id, "line_7-w" + juce::String ((int) k));
        EXPECT_EQ (adapted.words[k].text, texts[k]);
        EXPECT_EQ (adapted.words[k].timingState, TimingState::Uncertain);
        EXPECT_EQ (adapted.words[k].start, std::optional<int64_t> (starts[k])) << k;
        EXPECT_EQ (adapted.words[k].end, std::optional<int64_t> (ends[k])) << k;
        EXPECT_EQ (adapted.words[k].phraseIndex, 0);

        EXPECT_EQ (unknown.words[k].id, adapted.words[k].id);
        EXPECT_EQ (unknown.words[k].timingState, TimingState::Untimed);
        EXPECT_FALSE (unknown.words[k].start.has_value());
    }
    ASSERT_EQ (adapted.phrases.size(), 1u);
    EXPECT_EQ (adapted.phrases[0].id, "line_7");
    EXPECT_EQ (adapted.phrases[0].start, std::optional<int64_t> (100));
    EXPECT_EQ (adapted.phrases[0].end, std::optional<int64_t> (200));
}

TEST (LyricAdaptation, InstrumentalLinesGiveValidatedGapsAndNoPhrase)
{
    auto bad = instrumental (5.0, 5.0);  // empty range: no gap
    auto untimed = instrumental (1.0, 2.0);
    untimed.endSample.reset();
    const auto adapted = adaptLines ({ line ("line_1", { word ("a", 1.0, 2.0) }), instrumental (10.0, 20.0), bad,
                                       untimed, line ("line_2", { word ("b", 21.0, 22.0) }) });
    ASSERT_EQ (adapted.validatedGaps.size(), 1u);
    EXPECT_EQ (adapted.validatedGaps[0].start, at (10.0));
    EXPECT_EQ (adapted.validatedGaps[0].end, at (20.0));
    ASSERT_EQ (adapted.phrases.size(), 2u);
    ASSERT_EQ (adapted.words.size(), 2u);
    EXPECT_EQ (adapted.words[0].phraseIndex, 0);
    EXPECT_EQ (adapted.words[1].phraseIndex, 1);  // instrumental lines do not count as phrases
}

TEST (LyricAdaptation, TimingStateFollowsProvenanceReviewAndEdits)
{
    struct Case
    {
        Provenance provenance;
        ReviewState review;
        std::optional<float> score;
        bool timingEdited;
        TimingState expected;
    };
    const Case cases[] {
        { Provenance::Manual, ReviewState::Unreviewed, std::nullopt, false, TimingState::Confident },
        { Provenance::Imported, ReviewState::Confirmed, std::nullopt, false, TimingState::Confident },
        { Provenance::Auto, ReviewState::Unreviewed, std::nullopt, false, TimingState::Uncertain },
        { Provenance::Auto, ReviewState::Unreviewed, 0.9f, false, TimingState::Confident },
        { Provenance::Auto, ReviewState::Unreviewed, std::nullopt, true, TimingState::Confident },
        { Provenance::Auto, ReviewState::NeedsReview, 0.9f, false, TimingState::Uncertain },
        { Provenance::Manual, ReviewState::NeedsReview, std::nullopt, false, TimingState::Uncertain },
        { Provenance::Manual, ReviewState::NeedsReview, std::nullopt, true, TimingState::Confident },
    };
    for (const auto& c : cases)
    {
        auto w = word ("x", 1.0, 2.0);
        w.score = c.score;
        w.timingEdited = c.timingEdited;
        auto l = line ("line_1", { w });
        l.provenance = c.provenance;
        l.reviewState = c.review;
        const auto adapted = adaptLines ({ l });
        EXPECT_EQ (adapted.words[0].timingState, c.expected)
            << (int) c.provenance << " " << (int) c.review << " " << c.score.has_value() << " " << c.timingEdited;
    }

    // Words without a usable range are untimed and carry no times, whatever the line says.
    auto l = line ("line_1", { word ("open", 1.0, std::nullopt), word ("flat", 2.0, 2.0), word ("back", 3.0, 2.5) });
    l.provenance = Provenance::Auto;
    for (const auto& w : adaptLines ({ l }).words)
    {
        EXPECT_EQ (w.timingState, TimingState::Untimed) << w.text;
        EXPECT_FALSE (w.start.has_value() || w.end.has_value()) << w.text;
    }
}

//==============================================================================
TEST (LyricTimelineBuild, EmptyOrUntimedLyricsHaveNoOrderAndAnswerNoTimedWords)
{
    LyricLine plain;
    plain.id = "line_1";
    plain.text = "one two";
    for (const auto& timeline : { timelineOf ({}), timelineOf ({ plain }) })
    {
        EXPECT_TRUE (timeline.getOrder().empty());
        for (const double s : { -1.0, 0.0, 3.0 })
            EXPECT_EQ (timeline.regionAt (at (s)).kind, RegionKind::NoTimedWords);
        EXPECT_FALSE (timeline.ticksUntilNextWord (0).has_value());
    }
}

TEST (LyricTimelineBuild, SortsByStartKeepingTiesInDocumentOrderAndWarns)
{
    std::vector<Word> words (5);
    const std::pair<int64_t, int64_t> ranges[] { { 300, 400 }, { 100, 150 }, { 100, 120 }, { 50, 50 }, { 140, 200 } };
    for (size_t i = 0; i < words.size(); ++i)
    {
        words[i].id = "w" + juce::String ((int) i);
        words[i].start = ranges[i].first;
        words[i].end = ranges[i].second;
        words[i].timingState = TimingState::Confident;
    }
    LyricTimeline timeline;
    timeline.build (words, {}, defaultSettings (rate), {});
    EXPECT_EQ (timeline.getOrder(), (std::vector<int32_t> { 1, 2, 4, 0 }));
    const std::vector<juce::String> expected { "Word w3 has zero or negative duration", "Word w1 and w2 overlap" };
    EXPECT_EQ (timeline.getWarnings(), expected);
    EXPECT_FALSE (timeline.hasUntimedTail());  // w3 is untimed but the timed w4 comes after it
}

TEST (LyricTimelineBuild, ClassifiesPauses)
{
    struct Case
    {
        const char* name;
        std::vector<LyricLine> lines;
        GapKind kind;
        bool validated;
    };
    LyricLine untimedMiddle;
    untimedMiddle.id = "line_mid";
    untimedMiddle.text = "la la";
    const Case cases[] {
        { "same line, 0.5 s", { line ("line_1", { word ("a", 1.0, 2.0), word ("b", 2.5, 3.0) }) }, GapKind::ShortPause, false },
        { "two lines, 0.5 s", { line ("line_1", { word ("a", 1.0, 2.0) }), line ("line_2", { word ("b", 2.5, 3.0) }) },
          GapKind::BetweenPhrases, false },
        { "same line, 4 s", { line ("line_1", { word ("a", 1.0, 2.0), word ("b", 6.0, 7.0) }) }, GapKind::Long, false },
        { "two lines, 3.9 s", { line ("line_1", { word ("a", 1.0, 2.0) }), line ("line_2", { word ("b", 5.9, 7.0) }) },
          GapKind::BetweenPhrases, false },
        { "instrumental line spanning the whole pause",
          { line ("line_1", { word ("a", 8.0, 9.0) }), instrumental (9.0, 21.0), line ("line_2", { word ("b", 21.0, 22.0) }) },
          GapKind::Long, true },
        // Validation asks for the whole pause to be covered: 10-20 s inside 9-21 s
        // leaves the pause long by its length only.
        { "instrumental line inside the pause",
          { line ("line_1", { word ("a", 8.0, 9.0) }), instrumental (10.0, 20.0), line ("line_2", { word ("b", 21.0, 22.0) }) },
          GapKind::Long, false },
        { "short covered pause is long", { line ("line_1", { word ("a", 1.0, 2.0), word ("b", 2.5, 3.0) }), instrumental (1.9, 2.6) },
          GapKind::Long, true },
        { "partly covered", { line ("line_1", { word ("a", 1.0, 2.0) }), instrumental (2.1, 2.6), line ("line_2", { word ("b", 2.5, 3.0) }) },
          GapKind::BetweenPhrases, false },
        { "untimed words between", { line ("line_1", { word ("a", 1.0, 2.0) }), untimedMiddle, line ("line_2", { word ("b", 8.0, 9.0) }) },
          GapKind::Unknown, false },
        { "untimed words between, covered", { line ("line_1", { word ("a", 1.0, 2.0) }), untimedMiddle, instrumental (2.0, 8.0),
                                              line ("line_2", { word ("b", 8.0, 9.0) }) },
          GapKind::Unknown, true },
    };
    for (const auto& c : cases)
    {
        const auto timeline = timelineOf (c.lines);
        ASSERT_EQ (timeline.getGaps().size(), 1u) << c.name;
        const auto& gap = timeline.getGaps()[0];
        EXPECT_EQ (gap.kind, c.kind) << c.name;
        EXPECT_EQ (gap.validated, c.validated) << c.name;
        EXPECT_EQ (gap.previousWord, indexOf (timeline, "a")) << c.name;
        EXPECT_EQ (gap.nextWord, indexOf (timeline, "b")) << c.name;
    }

    // Touching and overlapping neighbours leave no pause.
    EXPECT_TRUE (timelineOf ({ line ("line_1", { word ("a", 1.0, 2.0), word ("b", 2.0, 3.0), word ("c", 2.5, 4.0) }) })
                     .getGaps()
                     .empty());
    // A zero long-gap setting never calls a pause long.
    auto adapted = adaptLines ({ line ("line_1", { word ("a", 1.0, 2.0), word ("b", 60.0, 61.0) }) });
    LyricTimeline timeline;
    timeline.build (adapted.words, adapted.phrases, Settings { 0 }, {});
    EXPECT_EQ (timeline.getGaps()[0].kind, GapKind::ShortPause);
}

TEST (LyricTimelineBuild, DefaultSettingsAreFourSecondsRounded)
{
    EXPECT_EQ (defaultSettings (44100.0).longGap, 176400);
    EXPECT_EQ (defaultSettings (22050.125).longGap, 88201);  // 88200.5 rounds away from zero
}

//==============================================================================
class LyricTimelineRegions : public ::testing::Test
{
protected:
    // Line 1: "one" 1-2 s, "two" 2.5-3 s; line 2: "three" 4-5 s; pause 5-10 s; line 3: "four" 10-11 s.
    LyricTimeline timeline = timelineOf ({ line ("line_1", { word ("one", 1.0, 2.0), word ("two", 2.5, 3.0) }),
                                           line ("line_2", { word ("three", 4.0, 5.0) }),
                                           line ("line_3", { word ("four", 10.0, 11.0) }) });
};

TEST_F (LyricTimelineRegions, AnswersEveryKindOfPosition)
{
    struct Case
    {
        double seconds;
        RegionKind kind;
        int word, previous, next;
        double progress;
        GapKind gap;
        int64_t start, end;
    };
    const int64_t lo = LyricTimeline::minusInfinity, hi = LyricTimeline::plusInfinity;
    const Case cases[] {
        { 0.0, RegionKind::BeforeFirst, -1, -1, 0, 0.0, GapKind::Unknown, lo, at (1.0) },
        { 1.0, RegionKind::InWord, 0, -1, 1, 0.0, GapKind::Unknown, at (1.0), at (2.0) },     // the start counts
        { 1.5, RegionKind::InWord, 0, -1, 1, 0.5, GapKind::Unknown, at (1.0), at (2.0) },
        { 2.0, RegionKind::InPause, -1, 0, 1, 0.0, GapKind::ShortPause, at (2.0), at (2.5) }, // the end does not
        { 3.5, RegionKind::InPause, -1, 1, 2, 0.0, GapKind::BetweenPhrases, at (3.0), at (4.0) },
        { 4.75, RegionKind::InWord, 2, 1, 3, 0.75, GapKind::Unknown, at (4.0), at (5.0) },
        { 7.0, RegionKind::InPause, -1, 2, 3, 0.0, GapKind::Long, at (5.0), at (10.0) },
        { 11.0, RegionKind::AfterEnd, -1, 3, -1, 0.0, GapKind::Long, at (11.0), hi },
    };
    for (const auto& c : cases)
    {
        const auto r = timeline.regionAt (at (c.seconds));
        EXPECT_EQ (r.kind, c.kind) << c.seconds;
        EXPECT_EQ (r.word, c.word) << c.seconds;
        EXPECT_EQ (r.previousWord, c.previous) << c.seconds;
        EXPECT_EQ (r.nextWord, c.next) << c.seconds;
        EXPECT_NEAR (r.progress, c.progress, 1e-9) << c.seconds;
        if (c.kind != RegionKind::InWord)
        {
            EXPECT_EQ (r.gapKind, c.gap) << c.seconds;
        }
        EXPECT_EQ (r.start, c.start) << c.seconds;
        EXPECT_EQ (r.end, c.end) << c.seconds;
    }
}

TEST_F (LyricTimelineRegions, CountsTheSamplesToTheNextWord)
{
    EXPECT_EQ (timeline.ticksUntilNextWord (at (0.25)), at (1.0) - at (0.25));
    EXPECT_EQ (timeline.ticksUntilNextWord (at (1.5)), at (2.5) - at (1.5));
    EXPECT_FALSE (timeline.ticksUntilNextWord (at (10.5)).has_value());
    EXPECT_FALSE (timeline.ticksUntilNextWord (at (20.0)).has_value());
}

TEST (LyricTimelineOverlaps, AnEarlierWordStillSoundingIsFound)
{
    // A 0-10 s, B 5-7 s.
    const auto timeline = timelineOf ({ line ("line_1", { word ("A", 0.0, 10.0), word ("B", 5.0, 7.0) }) });
    EXPECT_EQ (timeline.regionAt (at (6.0)).word, 1);
    const auto r = timeline.regionAt (at (8.0));
    EXPECT_EQ (r.kind, RegionKind::InWord);
    EXPECT_EQ (r.word, 0);
    EXPECT_NEAR (r.progress, 0.8, 1e-9);
    EXPECT_EQ (timeline.regionAt (at (10.0)).kind, RegionKind::AfterEnd);
}

TEST (LyricTimelineOverlaps, LooksBackNineWordsAtMost)
{
    // One long word 0-100 s, then ten short words inside it.
    std::vector<LyricWord> words { word ("long", 0.0, 100.0) };
    static const char* const names[] { "w1", "w2", "w3", "w4", "w5", "w6", "w7", "w8", "w9", "w10" };
    for (int k = 0; k < 10; ++k)
        words.push_back (word (names[k], 10.0 + k, 10.5 + k));
    const auto timeline = timelineOf ({ line ("line_1", words) });
    // At 17.7 s "w8" (17-17.5) has ended; "long" is 9 positions back: found.
    EXPECT_EQ (timeline.regionAt (at (17.7)).word, 0);
    // At 18.7 s it is 10 positions back: the pause before "w10" is reported instead.
    const auto r = timeline.regionAt (at (18.7));
    EXPECT_EQ (r.kind, RegionKind::InPause);
    EXPECT_EQ (r.previousWord, 9);
    EXPECT_EQ (r.nextWord, 10);
}

TEST (LyricTimelineTail, UntimedWordsAfterTheLastTimedWordLeaveTheEndUnknown)
{
    LyricLine tail;
    tail.id = "line_2";
    tail.text = "still to come";
    const auto timeline = timelineOf ({ line ("line_1", { word ("a", 1.0, 2.0) }), tail });
    EXPECT_TRUE (timeline.hasUntimedTail());
    const auto r = timeline.regionAt (at (3.0));
    EXPECT_EQ (r.kind, RegionKind::InPause);
    EXPECT_EQ (r.gapKind, GapKind::Unknown);
    EXPECT_EQ (r.start, at (2.0));
    EXPECT_EQ (r.end, LyricTimeline::plusInfinity);
}

//==============================================================================
// regionAt as its rules read, with the plain scan of the gap list, on random
// words (overlaps, ties, untimed words, instrumental stretches).
Region referenceRegion (const LyricTimeline& tl, int64_t t)
{
    Region r;
    const auto& order = tl.getOrder();
    const auto& words = tl.getWords();
    if (order.empty())
        return r;
    size_t pos = 0;
    while (pos < order.size() && *words[(size_t) order[pos]].start <= t)
        ++pos;
    if (pos < order.size())
        r.nextWord = order[pos];
    if (pos == 0)
    {
        r.kind = RegionKind::BeforeFirst;
        r.start = LyricTimeline::minusInfinity;
        r.end = *words[(size_t) order[0]].start;
        return r;
    }
    for (size_t k = pos; k-- > 0 && k + 9 >= pos;)
        if (*words[(size_t) order[k]].end > t)
        {
            r.kind = RegionKind::InWord;
            r.word = order[k];
            r.previousWord = k > 0 ? order[k - 1] : -1;
            return r;
        }
    r.previousWord = order[pos - 1];
    if (pos < order.size())
    {
        r.kind = RegionKind::InPause;
        r.gapKind = GapKind::ShortPause;
        r.start = t;
        r.end = *words[(size_t) order[pos]].start;
        for (const auto& g : tl.getGaps())
            if (g.start <= t && t < g.end)
            {
                r.gapKind = g.kind;
                r.gapValidated = g.validated;
                r.start = g.start;
                r.end = g.end;
                break;
            }
        return r;
    }
    r.kind = tl.hasUntimedTail() ? RegionKind::InPause : RegionKind::AfterEnd;
    r.gapKind = tl.hasUntimedTail() ? GapKind::Unknown : GapKind::Long;
    r.start = *words[(size_t) order.back()].end;
    r.end = LyricTimeline::plusInfinity;
    return r;
}

TEST (LyricTimelineRandom, RegionAtMatchesThePlainReadingOfItsRules)
{
    std::mt19937 random (20261214);
    for (int round = 0; round < 40; ++round)
    {
        std::vector<LyricLine> lines;
        double t = 0.0;
        std::uniform_real_distribution<double> step (-0.4, 2.5), length (0.05, 1.5);
        for (int l = 0; l < 12; ++l)
        {
            if (random() % 6 == 0)
            {
                lines.push_back (instrumental (t, t + 6.0 * length (random)));
                continue;
            }
            std::vector<LyricWord> words;
            for (int w = 0; w < 1 + (int) (random() % 6); ++w)
            {
                t = std::max (0.0, t + step (random));
                const double len = length (random);
                words.push_back (random() % 9 == 0 ? word ("u", std::nullopt, std::nullopt) : word ("w", t, t + len));
                if (random() % 3 != 0)
                    t += len;
            }
            lines.push_back (line (("line_" + juce::String (l)).toRawUTF8(), words));
        }
        const auto timeline = timelineOf (lines);
        for (int64_t q = -1000; q < at (t + 3.0); q += 977)
        {
            const auto expected = referenceRegion (timeline, q);
            const auto actual = timeline.regionAt (q);
            ASSERT_EQ (actual.kind, expected.kind) << "round " << round << " t " << q;
            ASSERT_EQ (actual.word, expected.word) << "round " << round << " t " << q;
            ASSERT_EQ (actual.previousWord, expected.previousWord) << "round " << round << " t " << q;
            ASSERT_EQ (actual.nextWord, expected.nextWord) << "round " << round << " t " << q;
            if (actual.kind != RegionKind::InWord)
            {
                ASSERT_EQ (actual.gapKind, expected.gapKind) << "round " << round << " t " << q;
                ASSERT_EQ (actual.gapValidated, expected.gapValidated) << "round " << round << " t " << q;
                ASSERT_EQ (actual.start, expected.start) << "round " << round << " t " << q;
                ASSERT_EQ (actual.end, expected.end) << "round " << round << " t " << q;
            }
        }
    }
}

} // namespace
} // namespace cvt::tunewright::lyrics
