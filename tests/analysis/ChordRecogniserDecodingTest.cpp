// The chord recogniser's scoring and decoding on hand-made chroma vectors and
// score rows: template order and labels, the "Unknown" threshold, the Viterbi
// smoother against an exhaustive search and its tie and penalty rules, and
// the cutting of states into segments.
#include "analysis/ChromaChordDecoding.h"
#include "analysis/ChromaChordScoring.h"
#include "analysis/ChromaChordSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <set>

namespace cvt::tunewright
{
namespace
{
using namespace chords;

constexpr int stateC = 0, stateCm = 1, stateG = 14, stateA = 18, stateAm = 19;

Chroma chromaOf (std::initializer_list<std::pair<int, double>> pitchClasses)
{
    Chroma chroma {};
    for (const auto& [pitchClass, value] : pitchClasses)
        chroma[(size_t) pitchClass] = value;
    return chroma;
}

int bestTemplate (const ChordScoreRow& row)
{
    int best = 0;
    for (int i = 1; i < templateCount; ++i)
        if (row[(size_t) i] > row[(size_t) best])
            best = i;
    return best;
}

ChordScoreRow rowFavouring (int state, double score, double others = 0.2)
{
    ChordScoreRow row;
    row.fill (others);
    row[silenceState] = musicFrameSilenceScore;
    row[(size_t) state] = score;
    return row;
}

TEST (ChordTemplates, AreMajorThenMinorPerRootWithUnitLengthAndTheTriadWeights)
{
    const auto templates = buildChordTemplates();
    ASSERT_EQ (templates.size(), 24u);
    const juce::StringArray roots { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };
    for (int root = 0; root < 12; ++root)
        for (int minor = 0; minor < 2; ++minor)
        {
            const auto& t = templates[(size_t) (2 * root + minor)];
            EXPECT_EQ (t.name, roots[root] + (minor ? "m" : ""));
            EXPECT_EQ (chordStateLabel (2 * root + minor), t.name);

            double squares = 0.0;
            for (float w : t.weights)
                squares += w * w;
            EXPECT_NEAR (squares, 1.0, 1e-6) << t.name;

            const float rootWeight = t.weights[(size_t) root];
            EXPECT_NEAR (t.weights[(size_t) ((root + (minor ? 3 : 4)) % 12)] / rootWeight, 0.85f, 1e-6f) << t.name;
            EXPECT_NEAR (t.weights[(size_t) ((root + 7) % 12)] / rootWeight, 0.9f, 1e-6f) << t.name;
            EXPECT_EQ (t.weights[(size_t) ((root + (minor ? 4 : 3)) % 12)], 0.0f) << t.name;
        }
    EXPECT_EQ (chordStateLabel (silenceState), "N.C.");
    EXPECT_EQ (chordStateLabel (unknownState), "Unknown");
}

TEST (ChordPitchClassMap, MapsBinsInsideTheBandToTheNearestNoteAndLeavesTheRestOut)
{
    const auto map = buildPitchClassMap (44100.0);  // bins 10.77 Hz apart
    ASSERT_EQ (map.size(), 2048u);
    EXPECT_EQ (map[0], -1);
    EXPECT_EQ (map[5], -1);    // 53.8 Hz: below 55 Hz
    EXPECT_EQ (map[41], 9);    // 441.4 Hz: A
    EXPECT_EQ (map[185], 11);  // 1991.9 Hz: B
    EXPECT_EQ (map[186], -1);  // 2002.6 Hz: above 2 kHz
}

// A bass note must land in its own pitch class. Straight 4,096-point spectra
// of a 44.1 kHz song have no bin at all for C#, Eb, E, F#, Ab or B between
// 62 and 127 Hz; the decimated analysis rate must have one for each.
TEST (ChordPitchClassMap, AtTheAnalysisRateEveryPitchClassOfTheBassOctaveHasABin)
{
    for (const double rate : { 8000.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        const int factor = decimationFactor (rate);
        const double analysisRate = rate / factor;
        EXPECT_GT (analysisRate / 2.0, highestChromaHz) << rate;

        const auto map = buildPitchClassMap (analysisRate);
        std::set<int> classes;
        for (int bin = 1; bin < 2048; ++bin)
            if (const double f = bin * analysisRate / frameLength; f >= 61.7 && f <= 127.1)  // B1 .. B2
                classes.insert (map[(size_t) bin]);
        EXPECT_EQ (classes.size(), 12u) << rate << " Hz analysed at " << analysisRate << " Hz";
    }
    EXPECT_EQ (decimationFactor (44100.0), 4);
    EXPECT_EQ (decimationFactor (16000.0), 1);
}

TEST (ChordDecimationFilter, PassesTheChromaBandAndStopsWhatWouldFoldOntoIt)
{
    for (const double rate : { 22050.0, 44100.0, 48000.0, 96000.0 })
    {
        const int factor = decimationFactor (rate);
        const auto taps = buildDecimationFilter (factor, rate);
        ASSERT_EQ (taps.size() % 2, 1u);
        const auto gainAt = [&] (double hz)
        {
            std::complex<double> sum;
            for (size_t n = 0; n < taps.size(); ++n)
                sum += (double) taps[n] * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz / rate * (double) n);
            return std::abs (sum);
        };
        for (const double hz : { 0.0, 55.0, 440.0, 1000.0, 2000.0 })
            EXPECT_NEAR (gainAt (hz), 1.0, 0.01) << rate << " Hz, " << hz;

        // What lands within 2 kHz of a multiple of the analysis rate folds into the band.
        const double analysisRate = rate / factor;
        for (int fold = 1; fold <= factor / 2; ++fold)
            for (const double offset : { -2000.0, 0.0, 2000.0 })
                EXPECT_LT (gainAt (fold * analysisRate + offset), 0.001) << rate << " Hz, fold " << fold << offset;
    }
    EXPECT_EQ (buildDecimationFilter (1, 8000.0), std::vector<float> { 1.0f });
}

TEST (ChordScoring, ScoresEachTemplateByCosineAndRanksUnknownByTheThreshold)
{
    const auto templates = buildChordTemplates();

    // C major: C scores 1; "Unknown" trails it by 0.15; silence is ruled out.
    const auto major = scoreChroma (chromaOf ({ { 0, 1.0 }, { 4, 0.85 }, { 7, 0.9 } }), templates);
    EXPECT_EQ (bestTemplate (major), stateC);
    EXPECT_NEAR (major[stateC], 1.0, 1e-6);
    EXPECT_NEAR (major[unknownState], major[stateC] - 0.15, 1e-9);
    EXPECT_EQ (major[silenceState], -1.0);

    // A tritone belongs to no triad: the best template scores about 0.444 and
    // "Unknown" (0.65) outscores every template.
    const auto tritone = scoreChroma (chromaOf ({ { 0, 1.0 }, { 6, 1.0 } }), templates);
    EXPECT_LT (tritone[(size_t) bestTemplate (tritone)], 0.45);
    EXPECT_EQ (tritone[unknownState], 0.65);

    // A fifth with no third scores A and Am exactly alike.
    const auto fifth = scoreChroma (chromaOf ({ { 9, 1.0 }, { 4, 1.0 } }), templates);
    EXPECT_EQ (fifth[stateA], fifth[stateAm]);
    EXPECT_GE (fifth[stateA], 0.45);

    // No chroma at all: only "Unknown" remains, at 0.8.
    const auto empty = scoreChroma (Chroma {}, templates);
    for (int s = 0; s < stateCount; ++s)
        EXPECT_EQ (empty[(size_t) s], s == unknownState ? 0.8 : -10.0) << s;

    const auto silent = silentFrameRow();
    for (int s = 0; s < stateCount; ++s)
        EXPECT_EQ (silent[(size_t) s], s == silenceState ? 1.0 : -10.0) << s;
}

double pathScore (const std::vector<ChordScoreRow>& rows, const std::vector<int>& states)
{
    double score = 0.0;
    for (size_t t = 0; t < rows.size(); ++t)
        score += rows[t][(size_t) states[t]] - (t > 0 && states[t] != states[t - 1] ? switchPenalty : 0.0);
    return score;
}

TEST (ChordViterbi, FindsTheBestScoringPathOfAnExhaustiveSearch)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<double> score (-1.0, 1.0);
    for (int trial = 0; trial < 5; ++trial)
    {
        std::vector<ChordScoreRow> rows (4);
        for (auto& row : rows)
            for (auto& value : row)
                value = score (random);

        double best = -1.0e18;
        std::vector<int> path (4);
        for (int a = 0; a < stateCount; ++a)
            for (int b = 0; b < stateCount; ++b)
                for (int c = 0; c < stateCount; ++c)
                    for (int d = 0; d < stateCount; ++d)
                        best = std::max (best, pathScore (rows, { a, b, c, d }));

        const auto states = decodeChordStates (rows);
        ASSERT_EQ (states.size(), 4u);
        EXPECT_NEAR (pathScore (rows, states), best, 1e-9) << "trial " << trial;
    }
}

TEST (ChordViterbi, KeepsRunsThroughOneOddFrameButNotThroughSilenceOrTwoOddFrames)
{
    struct Case
    {
        const char* what;
        std::vector<ChordScoreRow> rows;
        std::vector<int> expected;
    };
    const auto c = rowFavouring (stateC, 1.0, 0.0);
    const auto g = rowFavouring (stateG, 1.0, 0.0);  // C scores 0 here: the largest possible cosine gap
    const Case cases[] = {
        { "one G frame inside C", { c, c, g, c, c }, { stateC, stateC, stateC, stateC, stateC } },
        { "two G frames inside C", { c, c, g, g, c, c }, { stateC, stateC, stateG, stateG, stateC, stateC } },
        { "one silent frame inside C", { c, c, silentFrameRow(), c, c }, { stateC, stateC, silenceState, stateC, stateC } },
        { "a single frame", { g }, { stateG } },
        { "no frames", {}, {} },
    };
    for (const auto& testCase : cases)
        EXPECT_EQ (decodeChordStates (testCase.rows), testCase.expected) << testCase.what;
}

TEST (ChordViterbi, ResolvesEqualScoresToTheLowerState)
{
    const auto fifth = scoreChroma (chromaOf ({ { 9, 1.0 }, { 4, 1.0 } }), buildChordTemplates());
    EXPECT_EQ (decodeChordStates ({ fifth }), std::vector<int> { stateA });
    EXPECT_EQ (decodeChordStates ({ fifth, fifth, fifth }), (std::vector<int> { stateA, stateA, stateA }));

    // Equal evidence for C and Cm throughout: the lower state keeps the run.
    ChordScoreRow tie;
    tie.fill (0.0);
    tie[stateC] = tie[stateCm] = 0.5;
    EXPECT_EQ (decodeChordStates ({ tie, tie }), (std::vector<int> { stateC, stateC }));
}

TEST (ChordSegments, CutRunsOfStatesOnTheHopGridAndEndAtTheSongLength)
{
    const auto segments = buildChordSegments ({ stateC, stateC, stateCm, stateCm, stateCm, silenceState, unknownState, unknownState },
                                              10, 75);
    struct Expected
    {
        const char* id;
        const char* label;
        int64_t start, end;
        ReviewState review;
    };
    const Expected expected[] = {
        { "auto_chord_1", "C", 0, 20, ReviewState::Unreviewed },
        { "auto_chord_2", "Cm", 20, 50, ReviewState::Unreviewed },
        { "auto_chord_3", "N.C.", 50, 60, ReviewState::Unreviewed },
        { "auto_chord_4", "Unknown", 60, 75, ReviewState::NeedsReview },
    };
    ASSERT_EQ (segments.size(), std::size (expected));
    for (size_t i = 0; i < segments.size(); ++i)
    {
        const auto& s = segments[i];
        EXPECT_EQ (s.id, expected[i].id);
        EXPECT_EQ (s.label, expected[i].label);
        EXPECT_EQ (s.startSample, expected[i].start);
        EXPECT_EQ (s.endSample, expected[i].end);
        EXPECT_EQ (s.reviewState, expected[i].review);
        EXPECT_EQ (s.provenance, Provenance::Auto);
        EXPECT_FALSE (s.manuallyEdited);
        EXPECT_FALSE (s.confidence.has_value());
        EXPECT_TRUE (s.root.isEmpty() && s.quality.isEmpty() && s.bass.isEmpty());
    }

    const auto single = buildChordSegments ({ stateG }, 4410, 100);
    ASSERT_EQ (single.size(), 1u);
    EXPECT_EQ (single[0].endSample, 100);
}

} // namespace
} // namespace cvt::tunewright
