/*
 * Checks alignSheet, which places each sheet word on 0.02 s emission frames, against an exhaustive
 * search that scores every CTC path from the rules directly, and against hand-built cases whose
 * answers can be traced by hand. Helpers build dense emission tables from a few named
 * log-probabilities per frame and build sheets from (letters, line) pairs. The random test gives
 * the same sheet, emissions and blank penalty to both the search and alignSheet, then compares the
 * per-word timings. The other tests pin down ties, repeated letters, too few frames, rejected
 * input, progress and cancellation, the within-line blank penalty and words without alignable
 * letters.
 */
#include "align/SheetAlignment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace cvt::tunewright::align
{
namespace
{
    // Emissions where every symbol not named costs `rest`.
    struct FrameOdds
    {
        // Pairs of symbol id and the log-probability it gets in this frame; a later pair for the
        // same id overwrites an earlier one.
        std::vector<std::pair<int, float>> symbols;
        // Need not form a normalised distribution: rows of all 0 or all -1 make every path tie or
        // cost the same per frame.
        float rest = -10.0f;
    };

    // Builds a row-major table of numFrames rows by kVocabSize columns: each row is first filled
    // with `rest`, then the listed symbols are written over it.
    Emissions emissionsOf (const std::vector<FrameOdds>& frames)
    {
        Emissions e;
        e.numFrames = static_cast<int32_t> (frames.size());
        e.logProbs.assign (frames.size() * kVocabSize, 0.0f);
        for (size_t k = 0; k < frames.size(); ++k)
        {
            for (int v = 0; v < kVocabSize; ++v)
                e.logProbs[k * kVocabSize + static_cast<size_t> (v)] = frames[k].rest;
            for (const auto& [symbol, logProb] : frames[k].symbols)
                e.logProbs[k * kVocabSize + static_cast<size_t> (symbol)] = logProb;
        }
        return e;
    }

    std::vector<FrameOdds> repeat (const FrameOdds& frame, int count)
    {
        return std::vector<FrameOdds> (static_cast<size_t> (count), frame);
    }

    void append (std::vector<FrameOdds>& to, const std::vector<FrameOdds>& more)
    {
        to.insert (to.end(), more.begin(), more.end());
    }

    int id (char c)
    {
        return tokenIdFor (c);
    }

    // Creates one line for each index up to the largest one used, so an index with no words still
    // exists as an empty line. The word's string fills both its first and third fields.
    Sheet sheetOf (const std::vector<std::pair<std::string, int>>& words)
    {
        Sheet sheet;
        int lines = 0;
        for (const auto& [letters, line] : words)
            lines = std::max (lines, line + 1);
        sheet.lines.resize (static_cast<size_t> (lines));
        for (const auto& [letters, line] : words)
            sheet.words.push_back ({ letters, line, letters });
        return sheet;
    }

    //==========================================================================
    // Exhaustive search over every CTC path, written from the rules directly:
    // states alternate blank, label, blank, ...; a path starts in the first
    // blank or the first label, ends in the last label or the last blank, and
    // moves by 0, 1 or 2 states per frame (2 only onto a label that differs
    // from the one it skips past). A blank costs the penalty per frame (from
    // the second frame on) when the nearest words on either side of it are on
    // the same line.
    struct Reference
    {
        // found stays false when no path reaches the last label or the trailing blank on the last
        // frame; score starts far below any finite sum so the first complete path replaces it.
        bool found = false;
        double score = -1.0e300;
        std::vector<int> path;
    };

    struct ExhaustiveSearch
    {
        const Sheet& sheet;
        const Emissions& emissions;
        double penalty;

        std::vector<int> symbols;    // per state
        std::vector<double> costs;   // per state
        std::vector<int> owners;     // per state: the word of a letter, else -1
        Reference best;
        std::vector<int> path;

        // Lays out each word's letter ids with kDelimId between consecutive words, then
        // interleaves blanks so label i sits at state 2i+1 and blanks at the even states; e.g.
        // words "AB" and "C" give labels A B | C and nine states.
        ExhaustiveSearch (const Sheet& s, const Emissions& e, double p) : sheet (s), emissions (e), penalty (p)
        {
            std::vector<int> labels, labelOwners;
            for (size_t w = 0; w < sheet.words.size(); ++w)
            {
                if (w > 0)
                {
                    labels.push_back (kDelimId);
                    labelOwners.push_back (-1);
                }
                for (const char c : sheet.words[w].letters)
                {
                    labels.push_back (tokenIdFor (c));
                    labelOwners.push_back (static_cast<int> (w));
                }
            }
            const auto L = labels.size();
            symbols.assign (2 * L + 1, kBlankId);
            owners.assign (2 * L + 1, -1);
            costs.assign (2 * L + 1, 0.0);
            for (size_t i = 0; i < L; ++i)
            {
                symbols[2 * i + 1] = labels[i];
                owners[2 * i + 1] = labelOwners[i];
            }
            // Prices only the interior blank 2i+2 between labels i and i+1; the leading and
            // trailing blanks stay free. The owner scans skip delimiters, so a blank beside a
            // delimiter is judged by the words on both sides: free across a line break, penalised
            // within a line.
            for (size_t i = 0; i + 1 < L && penalty > 0.0; ++i)
            {
                int left = -1, right = -1;
                for (size_t a = i + 1; a-- > 0 && left < 0;)
                    left = labelOwners[a];
                for (size_t b = i + 1; b < L && right < 0; ++b)
                    right = labelOwners[b];
                if (sheet.words[static_cast<size_t> (left)].lineIndex == sheet.words[static_cast<size_t> (right)].lineIndex)
                    costs[2 * i + 2] = penalty;
            }
        }

        // Uses the same row-major layout that emissionsOf and randomEmissions write.
        double logProb (int frame, int state) const
        {
            return emissions.logProbs[static_cast<size_t> (frame) * kVocabSize + static_cast<size_t> (symbols[static_cast<size_t> (state)])];
        }

        // Depth-first over all paths, at most three branches per frame, so nine frames give at
        // most 3^8 = 6561 paths per start state. path holds the states of frames 0..frame and is
        // popped on return, so one vector serves every branch.
        void walk (int frame, int state, double score)
        {
            path.push_back (state);
            // No penalty on frame 0, so a blank that opens the path never pays it.
            score += logProb (frame, state) - (frame > 0 ? costs[static_cast<size_t> (state)] : 0.0);
            const int last = static_cast<int> (symbols.size()) - 1;
            if (frame + 1 == emissions.numFrames)
            {
                // Only paths ending in the last label or the trailing blank count; the strict
                // comparison keeps the first of equal scores in the order stay, +1, +2.
                if ((state == last || state == last - 1) && score > best.score)
                    best = { true, score, path };
            }
            else
            {
                walk (frame + 1, state, score);
                if (state + 1 <= last)
                    walk (frame + 1, state + 1, score);
                // A two-state move lands on a label past a blank and is refused when both labels
                // match, so repeated letters such as "LL" need a blank frame between them.
                if (state + 2 <= last && (state + 2) % 2 == 1 && state + 2 >= 3
                    && symbols[static_cast<size_t> (state + 2)] != symbols[static_cast<size_t> (state)])
                    walk (frame + 1, state + 2, score);
            }
            path.pop_back();
        }

        // Starts from the leading blank and, when a label exists, from the first label.
        Reference run()
        {
            walk (0, 0, 0.0);
            if (symbols.size() > 1)
                walk (0, 1, 0.0);
            return best;
        }

        // A word spans from the first frame to one past the last frame spent in any of its
        // letters, at 0.02 s per frame. Its score is the geometric mean of those frames'
        // probabilities; blanks and delimiters inside widen the span but add nothing. E.g. letters
        // on frames 2 and 4 with log-probs -1 and -3 give 0.04 to 0.10 s and exp(-2).
        std::vector<WordTiming> timingsOf (const std::vector<int>& statePath) const
        {
            std::vector<WordTiming> timings (sheet.words.size());
            std::vector<int> first (sheet.words.size(), -1), last (sheet.words.size(), -1), count (sheet.words.size(), 0);
            std::vector<double> total (sheet.words.size(), 0.0);
            for (int k = 0; k < static_cast<int> (statePath.size()); ++k)
            {
                const int w = owners[static_cast<size_t> (statePath[static_cast<size_t> (k)])];
                if (w < 0)
                    continue;
                const auto word = static_cast<size_t> (w);
                if (first[word] < 0)
                    first[word] = k;
                last[word] = k;
                total[word] += logProb (k, statePath[static_cast<size_t> (k)]);
                ++count[word];
            }
            for (size_t w = 0; w < timings.size(); ++w)
            {
                if (count[w] == 0)
                    continue;
                timings[w] = { true, first[w] * 0.02, (last[w] + 1) * 0.02, std::exp (total[w] / count[w]), false };
            }
            return timings;
        }
    };

    // Draws each entry from a normal distribution with standard deviation 2, then subtracts the
    // log of the row's summed exponentials, making each row a log-softmax whose probabilities add
    // to 1.
    Emissions randomEmissions (std::mt19937& random, int frames)
    {
        std::normal_distribution<float> normal (0.0f, 2.0f);
        Emissions e;
        e.numFrames = frames;
        e.logProbs.resize (static_cast<size_t> (frames) * kVocabSize);
        for (int k = 0; k < frames; ++k)
        {
            float* row = e.logProbs.data() + static_cast<size_t> (k) * kVocabSize;
            double sum = 0.0;
            for (int v = 0; v < kVocabSize; ++v)
            {
                row[v] = normal (random);
                sum += std::exp (static_cast<double> (row[v]));
            }
            for (int v = 0; v < kVocabSize; ++v)
                row[v] -= static_cast<float> (std::log (sum));
        }
        return e;
    }
} // namespace

TEST (SheetAlignment, MatchesAnExhaustiveSearchOnSmallCases)
{
    // A fixed seed makes the 400 trials the same on every run.
    std::mt19937 random (20261214);
    // With only three letters, repeated letters within and across words are common, so the
    // repeated-label rule is exercised.
    const std::string alphabet = "ALB";
    int compared = 0, withoutPath = 0;

    for (int trial = 0; trial < 400; ++trial)
    {
        // At most three words of three letters give up to 11 labels against 1 to 9 frames, so many
        // trials have no path at all.
        std::uniform_int_distribution<int> wordCount (1, 3), letterCount (1, 3), letter (0, 2), frames (1, 9), coin (0, 1);
        std::vector<std::pair<std::string, int>> words;
        int line = 0;
        const int numWords = wordCount (random);
        for (int w = 0; w < numWords; ++w)
        {
            // Each later word moves to a new line with even odds, mixing within-line and
            // across-line blanks.
            if (w > 0 && coin (random) == 1)
                ++line;
            std::string letters;
            const int n = letterCount (random);
            for (int i = 0; i < n; ++i)
                letters += alphabet[static_cast<size_t> (letter (random))];
            words.emplace_back (letters, line);
        }
        const auto sheet = sheetOf (words);
        const auto emissions = randomEmissions (random, frames (random));
        // Cycles through penalties 0, 0.1 and 1.5, so each gets about a third of the trials.
        const double penalty = std::array<double, 3> { 0.0, 0.1, 1.5 }[static_cast<size_t> (trial % 3)];

        ExhaustiveSearch search (sheet, emissions, penalty);
        const auto reference = search.run();
        // The empty third argument gives no progress callback; the last one carries the same
        // penalty the search uses.
        const auto result = alignSheet (sheet, emissions, {}, { penalty });

        SCOPED_TRACE ("trial " + std::to_string (trial) + ", frames " + std::to_string (emissions.numFrames)
                      + ", penalty " + std::to_string (penalty));
        // Without a path, alignSheet must report alignNoPath with no words rather than a partial
        // result.
        if (! reference.found)
        {
            EXPECT_EQ (result.status, alignNoPath);
            EXPECT_TRUE (result.words.empty());
            ++withoutPath;
            continue;
        }

        ASSERT_EQ (result.status, alignOk);
        const auto expected = search.timingsOf (reference.path);
        ASSERT_EQ (result.words.size(), expected.size());
        for (size_t w = 0; w < expected.size(); ++w)
        {
            EXPECT_EQ (result.words[w].timed, expected[w].timed) << "word " << w;
            EXPECT_DOUBLE_EQ (result.words[w].startSec, expected[w].startSec) << "word " << w;
            EXPECT_DOUBLE_EQ (result.words[w].endSec, expected[w].endSec) << "word " << w;
            // Scores come from exponentiated sums and are compared within a tolerance; times are
            // whole frames times 0.02 and must match exactly.
            EXPECT_NEAR (result.words[w].score, expected[w].score, 1.0e-9) << "word " << w;
            EXPECT_FALSE (result.words[w].extended);
        }
        ++compared;
    }
    // Both kinds of case were exercised.
    EXPECT_GT (compared, 100);
    EXPECT_GT (withoutPath, 10);
}

TEST (SheetAlignment, AWordGetsAFrameEvenWhereBlankIsLikelier)
{
    // Blank is likelier on every frame, yet A must be emitted, so the best path gives A one frame
    // and blank the other two: a span of 0.02 s and a score of exactly 0.05.
    const auto emissions = emissionsOf (repeat ({ { { kBlankId, std::log (0.9f) }, { id ('A'), std::log (0.05f) } }, std::log (0.002f) }, 3));
    const auto result = alignSheet (sheetOf ({ { "A", 0 } }), emissions, {}, {});
    ASSERT_EQ (result.status, alignOk);
    ASSERT_EQ (result.words.size(), 1u);
    EXPECT_TRUE (result.words[0].timed);
    EXPECT_NEAR (result.words[0].endSec - result.words[0].startSec, 0.02, 1e-12);
    EXPECT_NEAR (result.words[0].score, 0.05, 1e-6);
}

TEST (SheetAlignment, TiesPreferStayingThenAdvancing)
{
    // Every path scores the same; the path that stays longest in earlier
    // states wins, and the final blank wins a tie with the last label.
    const auto result = alignSheet (sheetOf ({ { "A", 0 } }), emissionsOf (repeat ({ {}, 0.0f }, 3)), {}, {});
    ASSERT_EQ (result.status, alignOk);
    // With every row at 0 the chosen path is A on frame 0, then the trailing blank twice, so A
    // spans 0.00 to 0.02 s and scores exp(0) = 1.
    EXPECT_DOUBLE_EQ (result.words[0].startSec, 0.0);
    EXPECT_DOUBLE_EQ (result.words[0].endSec, 0.02);
    EXPECT_DOUBLE_EQ (result.words[0].score, 1.0);
}

TEST (SheetAlignment, RepeatedLettersNeedABlankBetweenThem)
{
    const auto sheet = sheetOf ({ { "ALL", 0 } });
    const FrameOdds anything { {}, -1.0f };

    // A L L needs A, L, a blank, then L: four frames, so three give no path.
    EXPECT_EQ (alignSheet (sheet, emissionsOf (repeat (anything, 3)), {}, {}).status, alignNoPath);

    const auto fourFrames = alignSheet (sheet, emissionsOf (repeat (anything, 4)), {}, {});
    ASSERT_EQ (fourFrames.status, alignOk);
    EXPECT_DOUBLE_EQ (fourFrames.words[0].startSec, 0.0);
    // Four frames go A, L, blank, L, so the span is 4 x 0.02 = 0.08 s.
    EXPECT_DOUBLE_EQ (fourFrames.words[0].endSec, 0.08);
    // A, L and the second L are three of the four frames; the blank between the
    // two Ls belongs to the word's span but not to its score.
    EXPECT_NEAR (fourFrames.words[0].score, std::exp (-1.0), 1e-9);
}

TEST (SheetAlignment, MoreLabelsThanFramesIsNoPathNotAPartialAlignment)
{
    // "AB CD" is A B | C D: five labels need five frames.
    const auto sheet = sheetOf ({ { "AB", 0 }, { "CD", 0 } });
    const auto four = alignSheet (sheet, emissionsOf (repeat ({ {}, -1.0f }, 4)), {}, {});
    EXPECT_EQ (four.status, alignNoPath);
    EXPECT_TRUE (four.words.empty());

    // With five frames the only path puts one label per frame: A and B on frames 0-1, the
    // delimiter on 2, C and D on 3-4, so the second word spans 0.06 to 0.10 s.
    const auto five = alignSheet (sheet, emissionsOf (repeat ({ {}, -1.0f }, 5)), {}, {});
    ASSERT_EQ (five.status, alignOk);
    EXPECT_DOUBLE_EQ (five.words[0].startSec, 0.0);
    EXPECT_DOUBLE_EQ (five.words[0].endSec, 0.04);
    EXPECT_DOUBLE_EQ (five.words[1].startSec, 0.06);
    EXPECT_DOUBLE_EQ (five.words[1].endSec, 0.10);
}

TEST (SheetAlignment, RejectsSheetsWithoutWordsAndUnusableEmissions)
{
    const auto good = emissionsOf (repeat ({ {}, -1.0f }, 10));
    EXPECT_EQ (alignSheet ({}, good, {}, {}).status, alignNoWords);

    const auto sheet = sheetOf ({ { "A", 0 } });
    auto noFrames = good;
    noFrames.numFrames = 0;
    noFrames.logProbs.clear();
    // Rejected even though logProbs is resized to 10 x 31 to match, so vocabSize itself is
    // checked, not only the data length.
    auto wrongVocabulary = good;
    wrongVocabulary.vocabSize = 31;
    wrongVocabulary.logProbs.resize (10 * 31);
    // One value short of numFrames x vocabSize.
    auto shortData = good;
    shortData.logProbs.pop_back();
    // The data keeps its ten rows while numFrames is negative.
    auto negativeFrames = good;
    negativeFrames.numFrames = -10;

    for (const auto* bad : { &noFrames, &wrongVocabulary, &shortData, &negativeFrames })
    {
        const auto result = alignSheet (sheet, *bad, {}, {});
        EXPECT_EQ (result.status, alignBadEmissions);
        EXPECT_TRUE (result.words.empty());
    }
    // No words is reported before unusable emissions.
    EXPECT_EQ (alignSheet ({}, noFrames, {}, {}).status, alignNoWords);
}

TEST (SheetAlignment, ProgressEvery128FramesAndCancel)
{
    const auto sheet = sheetOf ({ { "A", 0 } });
    // Progress arrives after frames 128 and 256 as 0.9 times the fraction of frames done, then as
    // 1.0 at the end: three calls in all.
    const auto emissions = emissionsOf (repeat ({ {}, -1.0f }, 300));

    std::vector<double> reported;
    const auto done = alignSheet (sheet, emissions, [&] (double f) { reported.push_back (f); return true; }, {});
    EXPECT_EQ (done.status, alignOk);
    EXPECT_EQ (reported, (std::vector<double> { 0.9 * 128 / 300, 0.9 * 256 / 300, 1.0 }));

    int calls = 0;
    // Returning false from the first call stops the run: status alignCancelled, no words and no
    // further calls.
    const auto cancelled = alignSheet (sheet, emissions, [&] (double f) {
        ++calls;
        EXPECT_DOUBLE_EQ (f, 0.9 * 128 / 300);
        return false;
    }, {});
    EXPECT_EQ (cancelled.status, alignCancelled);
    EXPECT_TRUE (cancelled.words.empty());
    EXPECT_EQ (calls, 1);
}

TEST (SheetAlignment, WithinLineBlankPenaltyMovesAPauseToTheLineBreak)
{
    // "A B" / "C": B can be sung just after A (then a 2-second pause before C,
    // across the line break) or just before C (then the pause falls between A
    // and B, inside the line). The emissions favour the later B a little.
    const FrameOdds delimiterOrBlank { { { kDelimId, 0.0f }, { kBlankId, -0.5f } } };
    // Frames run 0-4 A, 5 delimiter or blank, 6-8 early B, 9, 10-109 blank, 110, 111-113 late B,
    // 114, 115-119 C. Unpenalised, the late B costs 3 x -0.4 plus three blanks at -1 where the
    // early B could be, against 3 x -0.5 plus three such blanks, so it wins by 0.3.
    std::vector<FrameOdds> frames;
    append (frames, repeat ({ { { id ('A'), 0.0f } } }, 5));
    append (frames, { delimiterOrBlank });
    append (frames, repeat ({ { { id ('B'), -0.5f }, { kBlankId, -1.0f } } }, 3));  // frames 6-8
    append (frames, { delimiterOrBlank });
    append (frames, repeat ({ { { kBlankId, 0.0f } } }, 100));  // 2 s of silence
    append (frames, { delimiterOrBlank });
    append (frames, repeat ({ { { id ('B'), -0.4f }, { kBlankId, -1.0f } } }, 3));  // frames 111-113
    append (frames, { delimiterOrBlank });
    append (frames, repeat ({ { { id ('C'), 0.0f } } }, 5));
    const auto emissions = emissionsOf (frames);
    const auto sheet = sheetOf ({ { "A", 0 }, { "B", 0 }, { "C", 1 } });

    const auto free = alignSheet (sheet, emissions, {}, { 0.0 });
    ASSERT_EQ (free.status, alignOk);
    EXPECT_DOUBLE_EQ (free.words[1].startSec, 111 * 0.02);

    // At 0.1 per frame, about 100 within-line blank frames before a late B would cost about 10,
    // far more than 0.3, so B takes frames 6-8 and the long pause falls before C, across the line
    // break, where blanks are free.
    const auto penalised = alignSheet (sheet, emissions, {}, { 0.1 });
    ASSERT_EQ (penalised.status, alignOk);
    EXPECT_DOUBLE_EQ (penalised.words[1].startSec, 6 * 0.02);
    EXPECT_DOUBLE_EQ (penalised.words[1].endSec, 9 * 0.02);
    EXPECT_DOUBLE_EQ (penalised.words[2].startSec, 115 * 0.02);

    // With B on C's line instead, the pause after A is the line break: the
    // penalty changes nothing.
    const auto brokenEarly = sheetOf ({ { "A", 0 }, { "B", 1 }, { "C", 1 } });
    // With B and C on one line, the blanks after an early B are the penalised ones, so the late B
    // wins again.
    EXPECT_DOUBLE_EQ (alignSheet (brokenEarly, emissions, {}, { 0.1 }).words[1].startSec, 111 * 0.02);
}

TEST (SheetAlignment, BlanksOnEitherSideOfALineBreakDelimiterAreFree)
{
    // Between A and the delimiter lie three frames that are blank or a held A.
    // A free blank keeps A to its one frame; a penalised one (1.5 per frame,
    // more than the 1.0 a held A costs) makes A hold on instead.
    for (const bool delimiterFirst : { false, true })
    {
        // Six frames: A on frame 0, three frames that favour blank at 0 over a held A or an early
        // B at -1, B on frame 5, and the delimiter before or after the three.
        std::vector<FrameOdds> frames;
        append (frames, { { { { id ('A'), 0.0f } } } });
        if (delimiterFirst)
            append (frames, { { { { kDelimId, 0.0f } } } });
        append (frames, repeat ({ { { kBlankId, 0.0f }, { id ('A'), -1.0f }, { id ('B'), -1.0f } } }, 3));
        if (! delimiterFirst)
            append (frames, { { { { kDelimId, 0.0f } } } });
        append (frames, { { { { id ('B'), 0.0f } } } });
        const auto emissions = emissionsOf (frames);

        // Across lines every blank here is free, so A keeps one frame and B starts on frame 5, at
        // 0.10 s.
        const auto acrossLines = alignSheet (sheetOf ({ { "A", 0 }, { "B", 1 } }), emissions, {}, { 1.5 });
        ASSERT_EQ (acrossLines.status, alignOk);
        EXPECT_DOUBLE_EQ (acrossLines.words[0].endSec, 0.02) << delimiterFirst;
        EXPECT_DOUBLE_EQ (acrossLines.words[1].startSec, 0.10) << delimiterFirst;

        const auto withinLine = alignSheet (sheetOf ({ { "A", 0 }, { "B", 0 } }), emissions, {}, { 1.5 });
        ASSERT_EQ (withinLine.status, alignOk);
        // Within a line each blank frame would cost 1.5: with the delimiter first, B starts on
        // frame 2 (0.04 s); otherwise A holds through frame 3 and ends at 0.08 s.
        if (delimiterFirst)
            EXPECT_DOUBLE_EQ (withinLine.words[1].startSec, 0.04);
        else
            EXPECT_DOUBLE_EQ (withinLine.words[0].endSec, 0.08);
    }
}

TEST (SheetAlignment, HandBuiltWordsWithoutAlignableLettersStayUntimed)
{
    // parseSheet never makes such words, but a sheet is a plain record.
    const auto emissions = emissionsOf (repeat ({ {}, -1.0f }, 10));
    // A sheet whose only word has no alignable letters counts as having no words.
    EXPECT_EQ (alignSheet (sheetOf ({ { "12", 0 } }), emissions, {}, {}).status, alignNoWords);

    // The result still has one entry per sheet word, and the middle word's entry stays untimed.
    const auto result = alignSheet (sheetOf ({ { "A", 0 }, { "?!", 0 }, { "B", 0 } }), emissions, {}, { 0.1 });
    ASSERT_EQ (result.status, alignOk);
    ASSERT_EQ (result.words.size(), 3u);
    EXPECT_TRUE (result.words[0].timed);
    EXPECT_FALSE (result.words[1].timed);
    EXPECT_TRUE (result.words[2].timed);
}

} // namespace cvt::tunewright::align
