/*
 * Exercises VocalActivity, which turns 16 kHz samples or ready-made dB levels into 10 ms frame
 * levels, a reference level and per-frame voiced flags, and the checks built on it. These checks
 * extend word ends into sustained voice, find intro, between-line and outro gaps and confirm them
 * by measured silence, find voiced stretches that no word explains, and flag a result as low
 * trust. Helpers build activity voiced exactly over given ranges, word timings, and sheets of
 * placeholder words on given lines. Each check test runs a table of cases through one function.
 */
#include "align/VocalActivity.h"
#include "align/VocalChecks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace cvt::tunewright::align
{
namespace
{
    // The threshold lies 32 dB below the reference, so with activityOf's 0 dB reference, frames at
    // -10 dB are voiced and frames at -70 dB are not.
    constexpr float kLoud = -10.0f;
    constexpr float kQuiet = -70.0f;

    // Activity of `seconds` of audio, voiced exactly in the given ranges.
    VocalActivity activityOf (double seconds, const std::vector<std::pair<double, double>>& voicedRanges)
    {
        // 100 frames per second, with range ends rounded to the nearest frame, start included and
        // end excluded: { 0.2, 0.6 } voices frames 20 to 59.
        const auto frames = static_cast<size_t> (std::llround (seconds * 100.0));
        std::vector<float> levels (frames, kQuiet);
        for (const auto& [from, to] : voicedRanges)
            for (auto f = static_cast<size_t> (std::llround (from * 100.0)); f < static_cast<size_t> (std::llround (to * 100.0)) && f < frames; ++f)
                levels[f] = kLoud;
        // The 0 dB reference is given, so it is not derived from these levels.
        return VocalActivity::fromDb (std::move (levels), 0.0, 32.0);
    }

    WordTiming timed (double start, double end, double score = 0.5)
    {
        return { true, start, end, score, false };
    }

    WordTiming untimed()
    {
        return {};
    }

    // Every word gets the same placeholder text, so only line indices matter. The sheet holds one
    // line more than the largest index.
    Sheet sheetWithLines (const std::vector<int>& lineOfEachWord)
    {
        Sheet sheet;
        int lines = 0;
        for (const int line : lineOfEachWord)
        {
            sheet.words.push_back ({ "la", line, "LA" });
            lines = std::max (lines, line + 1);
        }
        sheet.lines.resize (static_cast<size_t> (lines));
        return sheet;
    }
} // namespace

TEST (VocalActivity, DigitalSilenceIsNeverVoiced)
{
    // 1600 samples make ten frames of 160 samples, 10 ms each at 16 kHz.
    const std::vector<float> silence (1600, 0.0f);
    const auto activity = VocalActivity::fromSamples16k (silence.data(), silence.size(), 32.0);
    ASSERT_EQ (activity.numFrames(), 10);
    EXPECT_EQ (activity.referenceDb, 0.0);
    for (int f = 0; f < 10; ++f)
    {
        EXPECT_LT (activity.levelsDb[static_cast<size_t> (f)], -80.0f);
        EXPECT_EQ (activity.voiced[static_cast<size_t> (f)], 0);
    }
    EXPECT_DOUBLE_EQ (activity.silentFraction (0.0, 0.1), 1.0);
}

TEST (VocalActivity, LevelsOfWholeFramesOnly)
{
    // 2.5 frames: a full-scale frame, a frame at 0.1, and a partial frame that is ignored.
    std::vector<float> samples (400, 0.0f);
    // Alternating ±1 has a level of 1, or 0 dB; a constant 0.1 gives 20 log10 0.1 = -20 dB.
    for (size_t i = 0; i < 160; ++i)
        samples[i] = i % 2 == 0 ? 1.0f : -1.0f;
    for (size_t i = 160; i < 320; ++i)
        samples[i] = 0.1f;
    for (size_t i = 320; i < 400; ++i)
        samples[i] = 1.0f;

    const auto activity = VocalActivity::fromSamples16k (samples.data(), samples.size(), 32.0);
    ASSERT_EQ (activity.numFrames(), 2);
    EXPECT_NEAR (activity.levelsDb[0], 0.0, 1e-4);
    EXPECT_NEAR (activity.levelsDb[1], -20.0, 1e-4);
    // Only whole frames count: 2 x 0.01 s.
    EXPECT_DOUBLE_EQ (activity.lengthSec(), 0.02);
}

TEST (VocalActivity, FewerThanOneFrameGivesNothing)
{
    const std::vector<float> samples (159, 0.5f);
    const auto activity = VocalActivity::fromSamples16k (samples.data(), samples.size(), 32.0);
    EXPECT_EQ (activity.numFrames(), 0);
    EXPECT_TRUE (activity.voiced.empty());
    EXPECT_DOUBLE_EQ (activity.silentFraction (0.0, 100.0), 1.0);

    // Every gap is then wholly silent, and there is no audio for an outro.
    const auto gaps = findGaps (sheetWithLines ({ 0, 1 }), { timed (2.0, 3.0), timed (6.0, 7.0) }, activity);
    // Both the 0-2 s intro and the 3-6 s pause between the two lines exceed their thresholds, and
    // with no frames they measure as wholly silent.
    ASSERT_EQ (gaps.size(), 2u);
    for (const auto& gap : gaps)
        EXPECT_DOUBLE_EQ (gap.silentFraction, 1.0);

    // A null sample pointer gives no frames even when a count is passed.
    EXPECT_EQ (VocalActivity::fromSamples16k (nullptr, 1600, 32.0).numFrames(), 0);
}

TEST (VocalActivity, ReferenceIsThe90thPercentileOfAudibleLevels)
{
    // Audible levels -50, -40, -30, -20, -10 (the -90 frame is not counted):
    // position 0.9 x 4 = 3.6, so -20 x 0.4 + -10 x 0.6 = -14.
    const auto activity = VocalActivity::fromDb ({ -90.0f, -30.0f, -50.0f, -10.0f, -40.0f, -20.0f }, -1000.0, 32.0);
    EXPECT_NEAR (activity.referenceDb, -14.0, 1e-9);
    // Voiced above -46 dB, strictly.
    EXPECT_EQ (activity.voiced, (std::vector<uint8_t> { 0, 1, 0, 1, 1, 1 }));

    // With a single audible level, the percentile is that level itself.
    const auto one = VocalActivity::fromDb ({ -25.0f }, -1000.0, 32.0);
    EXPECT_DOUBLE_EQ (one.referenceDb, -25.0);

    // A given reference is used as it stands; a level exactly at the threshold is silence.
    const auto given = VocalActivity::fromDb ({ -42.0f, -41.9f, -80.0f }, -10.0, 32.0);
    EXPECT_DOUBLE_EQ (given.referenceDb, -10.0);
    EXPECT_EQ (given.voiced, (std::vector<uint8_t> { 0, 1, 0 }));
}

TEST (VocalActivity, SilentFractionOfRanges)
{
    // 1 s, voiced from 0.20 to 0.60.
    const auto activity = activityOf (1.0, { { 0.2, 0.6 } });
    struct Case
    {
        double from, to, expected;
    };
    // Frames 20-59 are voiced. For 0.1-0.3, frames 10-29 hold 10 silent of 20, giving 0.5; 0.5-50
    // clips to frames 50-99 with 40 silent of 50, giving 0.8. A range covering no whole frame
    // counts as fully silent even over voice.
    const std::vector<Case> cases = {
        { 0.0, 1.0, 0.6 },
        { 0.2, 0.6, 0.0 },
        { 0.1, 0.3, 0.5 },
        { 0.3, 0.3, 1.0 },    // empty
        { 0.5, 0.4, 1.0 },    // reversed
        { -5.0, 0.4, 0.5 },   // clipped at the start
        { 0.5, 50.0, 0.8 },   // clipped at the end
        { 2.0, 3.0, 1.0 },    // past the end
        { 0.3, 0.305, 1.0 },  // shorter than a frame
    };
    for (const auto& c : cases)
        EXPECT_NEAR (activity.silentFraction (c.from, c.to), c.expected, 1e-12) << c.from << " - " << c.to;
}

TEST (VocalChecks, WordEndsFollowSustainedVoiceButNeverIntoTheNextWord)
{
    // Singing from 9.5 s until 11.2 s; the next word starts at 11.1 s.
    const auto activity = activityOf (20.0, { { 9.5, 11.2 } });
    std::vector<WordTiming> words = { timed (9.5, 10.0), timed (11.1, 11.4) };
    // Word 0 runs on with the voice but stops 0.02 s before the next word: 11.1 - 0.02 = 11.08,
    // short of the voice's end at 11.2.
    extendWordEnds (words, activity, 2.5);
    EXPECT_NEAR (words[0].endSec, 11.08, 1e-9);
    EXPECT_TRUE (words[0].extended);
    // The voice has stopped by the second word's end.
    EXPECT_DOUBLE_EQ (words[1].endSec, 11.4);
    EXPECT_FALSE (words[1].extended);
}

TEST (VocalChecks, WordEndExtensionCases)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<double, double>> voiced;
        std::vector<WordTiming> words;
        double maxExtend;
        double expectedEnd;
        bool extended;
    };
    // The new end is the smallest of the voice's end, end plus maxExtend, 0.02 s before the next
    // timed word and the audio's end: 2.0 + 2.5 = 4.5 in the second case, 3.0 - 0.02 = 2.98 past
    // an untimed word. The sub-millisecond case still moves to 2.0205 - 0.02 = 2.0005 but is not
    // flagged.
    const std::vector<Case> cases = {
        { "held to the end of the voice", { { 1.0, 3.0 } }, { timed (1.0, 2.0) }, 2.5, 3.0, true },
        { "at most the largest extension", { { 1.0, 9.0 } }, { timed (1.0, 2.0) }, 2.5, 4.5, true },
        { "silence right after the word", { { 1.0, 2.0 } }, { timed (1.0, 2.0) }, 2.5, 2.0, false },
        { "a move under a millisecond is not called an extension", { { 1.0, 9.0 } }, { timed (1.0, 2.0), timed (2.0205, 3.0) }, 2.5, 2.0005, false },
        { "up to the end of the audio", { { 0.0, 10.0 } }, { timed (1.0, 2.0) }, 9.0, 10.0, true },
        { "an untimed word in between sets no limit", { { 1.0, 9.0 } }, { timed (1.0, 2.0), untimed(), timed (3.0, 4.0) }, 2.5, 2.98, true },
        { "an untimed word alone", { { 1.0, 9.0 } }, { untimed() }, 2.5, 0.0, false },
        { "next word already started", { { 1.0, 9.0 } }, { timed (1.0, 2.0), timed (1.5, 3.0) }, 2.5, 2.0, false },
    };
    for (const auto& c : cases)
    {
        auto words = c.words;
        extendWordEnds (words, activityOf (10.0, c.voiced), c.maxExtend);
        EXPECT_NEAR (words[0].endSec, c.expectedEnd, 1e-9) << c.what;
        EXPECT_EQ (words[0].extended, c.extended) << c.what;
        // Extension never changes whether a word is timed.
        EXPECT_EQ (words[0].timed, c.words[0].timed) << c.what;
    }
}

TEST (VocalChecks, GapThresholds)
{
    struct Case
    {
        const char* what;
        std::vector<WordTiming> words;
        std::vector<int> lines;
        std::vector<std::pair<GapKind, std::pair<double, double>>> expected;
    };
    const std::vector<Case> cases = {
        { "an intro of 1.0 s is no gap", { timed (1.0, 2.0) }, { 0 }, { { GapKind::Outro, { 2.0, 10.0 } } } },
        { "an intro of 1.01 s is", { timed (1.01, 2.0) }, { 0 }, { { GapKind::Intro, { 0.0, 1.01 } }, { GapKind::Outro, { 2.0, 10.0 } } } },
        { "1.5 s between lines is a gap", { timed (0.5, 2.0), timed (3.5, 8.6) }, { 0, 1 },
          { { GapKind::Between, { 2.0, 3.5 } } } },
        { "1.49 s is not", { timed (0.5, 2.0), timed (3.49, 8.6) }, { 0, 1 }, {} },
        { "a pause inside a line is no gap", { timed (0.5, 2.0), timed (5.0, 8.6) }, { 0, 0 }, {} },
        { "an untimed word does not break a line's span", { timed (0.5, 2.0), untimed(), timed (5.0, 8.6) }, { 0, 0, 0 }, {} },
        { "a line that returns after another starts a new span",
          { timed (0.5, 1.0), timed (3.0, 4.0), timed (6.0, 8.6) }, { 0, 1, 0 },
          { { GapKind::Between, { 1.0, 3.0 } }, { GapKind::Between, { 4.0, 6.0 } } } },
        { "an outro of 1.5 s is no gap", { timed (0.5, 8.5) }, { 0 }, {} },
        { "an outro of 1.52 s is", { timed (0.5, 8.48) }, { 0 }, { { GapKind::Outro, { 8.48, 10.0 } } } },
        { "no timed word, no gaps", { untimed(), untimed() }, { 0, 1 }, {} },
        { "nothing at all", {}, {}, {} },
    };

    // The audio is silent throughout, so every gap found is wholly silent and confirmed, leaving
    // only the thresholds under test.
    const auto activity = activityOf (10.0, {});
    for (const auto& c : cases)
    {
        const auto gaps = findGaps (sheetWithLines (c.lines), c.words, activity);
        ASSERT_EQ (gaps.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < gaps.size(); ++i)
        {
            EXPECT_EQ (gaps[i].kind, c.expected[i].first) << c.what;
            EXPECT_DOUBLE_EQ (gaps[i].startSec, c.expected[i].second.first) << c.what;
            EXPECT_DOUBLE_EQ (gaps[i].endSec, c.expected[i].second.second) << c.what;
            EXPECT_DOUBLE_EQ (gaps[i].silentFraction, 1.0) << c.what;
            EXPECT_TRUE (gaps[i].confirmed) << c.what;
        }
    }
}

TEST (VocalChecks, GapsAreConfirmedByTheSilenceMeasuredInsideThem)
{
    // Lines at 3-4 s and 8-9 s in 20 s of audio.
    const auto sheet = sheetWithLines ({ 0, 1 });
    const std::vector<WordTiming> words = { timed (3.0, 4.0), timed (8.0, 9.0) };

    struct Case
    {
        const char* what;
        std::vector<std::pair<double, double>> voiced;
        double introFraction, betweenFraction, outroFraction;
        bool introConfirmed, betweenConfirmed, outroConfirmed;
    };
    // Confirmation needs more than 90 % silence for an intro and more than 85 % between lines, as
    // the 0.893, 0.847 and 0.861 cases show; a sung outro at 160 / 1060 = 0.151 fails.
    const std::vector<Case> cases = {
        { "silence throughout", {}, 1.0, 1.0, 1.0, true, true, true },
        // Voice in the first 0.1 s, in the 0.3 s after a line, and in the last
        // 0.1 s before a line is not measured (breaths, reverb tails).
        { "edges are not measured", { { 0.0, 0.1 }, { 2.9, 3.0 }, { 4.0, 4.3 }, { 7.9, 8.0 }, { 9.0, 9.3 }, { 19.9, 20.0 } },
          1.0, 1.0, 1.0, true, true, true },
        // Intro measured over 0.1-2.9 s (280 frames): 0.3 s voiced leaves 0.8929.
        { "intro needs more than 90 % silence", { { 1.0, 1.3 } }, 250.0 / 280.0, 1.0, 1.0, false, true, true },
        // Between measured over 4.3-7.9 s (360 frames): 55 voiced frames leave 0.847.
        { "between needs more than 85 % silence", { { 5.0, 5.55 } }, 1.0, 305.0 / 360.0, 1.0, true, false, true },
        { "between at 86 %", { { 5.0, 5.5 } }, 1.0, 310.0 / 360.0, 1.0, true, true, true },
        // Outro measured over 9.3-19.9 s (1060 frames).
        { "outro of singing", { { 10.0, 19.0 } }, 1.0, 1.0, 160.0 / 1060.0, true, true, false },
    };

    for (const auto& c : cases)
    {
        const auto gaps = findGaps (sheet, words, activityOf (20.0, c.voiced));
        ASSERT_EQ (gaps.size(), 3u) << c.what;
        EXPECT_EQ (gaps[0].kind, GapKind::Intro);
        EXPECT_EQ (gaps[1].kind, GapKind::Between);
        EXPECT_EQ (gaps[2].kind, GapKind::Outro);
        // The outro always runs to the end of the audio.
        EXPECT_DOUBLE_EQ (gaps[2].endSec, 20.0);
        EXPECT_NEAR (gaps[0].silentFraction, c.introFraction, 1e-9) << c.what;
        EXPECT_NEAR (gaps[1].silentFraction, c.betweenFraction, 1e-9) << c.what;
        EXPECT_NEAR (gaps[2].silentFraction, c.outroFraction, 1e-9) << c.what;
        EXPECT_EQ (gaps[0].confirmed, c.introConfirmed) << c.what;
        EXPECT_EQ (gaps[1].confirmed, c.betweenConfirmed) << c.what;
        EXPECT_EQ (gaps[2].confirmed, c.outroConfirmed) << c.what;
    }
}

TEST (VocalChecks, ASungIntroIsNotConfirmed)
{
    // An intro of 1.05 s is measured over 0.1-0.95 s, all of it voiced.
    const auto gaps = findGaps (sheetWithLines ({ 0 }), { timed (1.05, 9.0) }, activityOf (10.0, { { 0.0, 1.05 } }));
    ASSERT_EQ (gaps.size(), 1u);
    EXPECT_EQ (gaps[0].kind, GapKind::Intro);
    EXPECT_DOUBLE_EQ (gaps[0].silentFraction, 0.0);
    EXPECT_FALSE (gaps[0].confirmed);
}

TEST (VocalChecks, UnexplainedVocal)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<double, double>> voiced;
        std::vector<WordTiming> words;
        std::vector<std::pair<double, double>> expected;
    };
    const std::vector<Case> cases = {
        { "voice inside and near words is explained", { { 0.85, 2.15 } }, { timed (1.0, 2.0) }, {} },
        { "voice beyond the padding is not", { { 0.0, 3.0 } }, { timed (1.0, 2.0) }, { { 0.0, 0.85 }, { 2.15, 3.0 } } },
        { "runs under half a second are ignored", { { 3.0, 3.49 }, { 5.0, 5.5 } }, { timed (1.0, 2.0) }, { { 5.0, 5.5 } } },
        { "untimed words explain nothing", { { 3.0, 4.0 } }, { untimed(), timed (8.0, 9.0) }, { { 3.0, 4.0 } } },
        { "a run to the end of the audio", { { 9.0, 10.0 } }, {}, { { 9.0, 10.0 } } },
        { "words outside the audio", { { 0.0, 1.0 } }, { timed (-3.0, -2.0), timed (12.0, 13.0) }, { { 0.0, 1.0 } } },
        { "silence", {}, { timed (1.0, 2.0) }, {} },
    };
    for (const auto& c : cases)
    {
        // 0.15 s of padding on each side of a timed word explains voice, and runs shorter than 0.5
        // s are dropped, while exactly 0.5 s, as in 5.0-5.5, is kept; voice over 0-3 s around a
        // 1-2 s word leaves 0-0.85 and 2.15-3.0.
        const auto stretches = findUnassignedVocal (c.words, activityOf (10.0, c.voiced), 0.15, 0.5);
        ASSERT_EQ (stretches.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < stretches.size(); ++i)
        {
            EXPECT_NEAR (stretches[i].first, c.expected[i].first, 1e-9) << c.what;
            EXPECT_NEAR (stretches[i].second, c.expected[i].second, 1e-9) << c.what;
        }
    }
}

TEST (VocalChecks, LowTrustNeedsEightTimedWordsWithAVeryLowMedian)
{
    // Untimed words go after the timed ones and count toward neither the eight words nor the
    // median.
    const auto words = [] (std::vector<double> scores, int untimedCount = 0) {
        std::vector<WordTiming> result;
        for (const double s : scores)
            result.push_back (timed (0.0, 1.0, s));
        for (int i = 0; i < untimedCount; ++i)
            result.push_back (untimed());
        return result;
    };

    // Low trust needs at least eight timed words and a median under 0.03: twenty words at 0.03 are
    // trusted, at 0.0299 they are not.
    EXPECT_FALSE (resultIsLowTrust ({}));
    EXPECT_FALSE (resultIsLowTrust (words (std::vector<double> (7, 0.01))));
    EXPECT_FALSE (resultIsLowTrust (words (std::vector<double> (7, 0.01), 5)));
    EXPECT_TRUE (resultIsLowTrust (words (std::vector<double> (8, 0.01))));
    // The upper median (index 4 of 8) decides.
    EXPECT_TRUE (resultIsLowTrust (words ({ 0.9, 0.01, 0.9, 0.01, 0.01, 0.9, 0.01, 0.02 })));
    EXPECT_FALSE (resultIsLowTrust (words ({ 0.9, 0.01, 0.9, 0.01, 0.03, 0.9, 0.01, 0.02 })));
    EXPECT_FALSE (resultIsLowTrust (words (std::vector<double> (20, 0.03))));
    EXPECT_TRUE (resultIsLowTrust (words (std::vector<double> (20, 0.0299))));
}

} // namespace cvt::tunewright::align
