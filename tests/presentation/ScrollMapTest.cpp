// The ribbon's camera path: sweeping across sung words, gliding across short
// pauses, holding in long ones until the lead-in, staying monotonic for
// overlapping words, and the ends of the map.
#include "presentation/ScrollMap.h"

#include <gtest/gtest.h>

namespace cvt::tunewright::lyrics
{
namespace
{
constexpr double rate = 44100.0;

int64_t at (double seconds)
{
    return (int64_t) std::llround (seconds * rate);
}

LyricTimeline timelineOf (const std::vector<std::pair<double, double>>& spans)
{
    std::vector<Word> words;
    for (const auto& [start, end] : spans)
    {
        Word w;
        w.id = "w" + juce::String ((int) words.size());
        w.text = w.id;
        w.start = at (start);
        w.end = at (end);
        w.timingState = TimingState::Confident;
        words.push_back (w);
    }
    LyricTimeline timeline;
    timeline.build (std::move (words), {}, defaultSettings (rate), {});
    return timeline;
}

TEST (ScrollMap, DefaultParamsAreOnePointFiveAndPointEightSeconds)
{
    const auto p = defaultScrollParams (rate);
    EXPECT_EQ (p.holdGap, 66150);
    EXPECT_EQ (p.leadIn, 35280);
}

TEST (ScrollMap, HoldsInALongPauseThenGlidesInDuringTheLeadIn)
{
    // 1.0-1.5 s and 4.0-4.5 s: the 2.5 s pause is at least 1.5 s long.
    const auto timeline = timelineOf ({ { 1.0, 1.5 }, { 4.0, 4.5 } });
    ScrollMap map;
    map.build (timeline, { 0.0f, 200.0f }, { 100.0f, 260.0f }, defaultScrollParams (rate));
    ASSERT_EQ (map.getKnots().size(), 5u);
    EXPECT_EQ (map.getKnots()[2].time, at (3.2));
    EXPECT_EQ (map.getKnots()[2].x, 100.0f);

    struct Case
    {
        double seconds;
        float x;
    };
    const Case cases[] {
        { 0.0, 0.0f },  { 1.0, 0.0f },   { 1.25, 50.0f }, { 1.5, 100.0f }, { 2.5, 100.0f },
        { 3.2, 100.0f }, { 3.6, 150.0f }, { 4.0, 200.0f }, { 4.25, 230.0f }, { 9.0, 260.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (map.cameraXAt (at (c.seconds)), c.x, 0.01f) << c.seconds;
}

TEST (ScrollMap, GlidesAcrossAShortPause)
{
    const auto timeline = timelineOf ({ { 1.0, 1.5 }, { 2.5, 3.0 } });
    ScrollMap map;
    map.build (timeline, { 0.0f, 200.0f }, { 100.0f, 260.0f }, defaultScrollParams (rate));
    EXPECT_EQ (map.getKnots().size(), 4u);
    EXPECT_NEAR (map.cameraXAt (at (2.0)), 150.0f, 0.01f);
}

TEST (ScrollMap, NeverMovesBackwardsForOverlappingWords)
{
    // The second word starts inside the first and is laid out further left
    // than the first one ends (as when the words were swapped in the text).
    const auto timeline = timelineOf ({ { 1.0, 3.0 }, { 2.0, 2.5 }, { 2.6, 3.5 } });
    ScrollMap map;
    map.build (timeline, { 100.0f, 0.0f, 300.0f }, { 200.0f, 50.0f, 400.0f }, defaultScrollParams (rate));
    const auto& knots = map.getKnots();
    for (size_t k = 1; k < knots.size(); ++k)
    {
        EXPECT_GE (knots[k].time, knots[k - 1].time) << k;
        EXPECT_GE (knots[k].x, knots[k - 1].x) << k;
    }
    float previous = map.cameraXAt (0);
    for (int64_t t = 0; t < at (4.0); t += 441)
    {
        const float x = map.cameraXAt (t);
        EXPECT_GE (x, previous) << t;
        previous = x;
    }
}

TEST (ScrollMap, EmptyMapsAndWordsWithoutLayoutStayAtTheInitialX)
{
    ScrollMap map;
    EXPECT_EQ (map.cameraXAt (12345), 0.0f);
    map.build (timelineOf ({}), { 7.0f }, { 9.0f }, defaultScrollParams (rate));
    EXPECT_EQ (map.cameraXAt (12345), 7.0f);

    // The layout covers only the first word: the second one is left out.
    map.build (timelineOf ({ { 1.0, 2.0 }, { 3.0, 4.0 } }), { 5.0f }, { 25.0f }, defaultScrollParams (rate));
    EXPECT_EQ (map.getKnots().size(), 2u);
    EXPECT_EQ (map.cameraXAt (at (3.5)), 25.0f);

    // A zero hold gap never holds.
    map.build (timelineOf ({ { 1.0, 1.5 }, { 9.0, 9.5 } }), { 0.0f, 200.0f }, { 100.0f, 260.0f }, ScrollParams {});
    EXPECT_EQ (map.getKnots().size(), 4u);
}

TEST (ScrollMap, EqualKnotTimesTakeTheLaterX)
{
    // Two words touching: the end of the first and the start of the second share a time.
    const auto timeline = timelineOf ({ { 1.0, 2.0 }, { 2.0, 3.0 } });
    ScrollMap map;
    map.build (timeline, { 0.0f, 150.0f }, { 100.0f, 250.0f }, defaultScrollParams (rate));
    EXPECT_NEAR (map.cameraXAt (at (2.0)), 150.0f, 0.01f);
    EXPECT_NEAR (map.cameraXAt (at (2.0) - 1), 100.0f, 0.01f);
}

} // namespace
} // namespace cvt::tunewright::lyrics
