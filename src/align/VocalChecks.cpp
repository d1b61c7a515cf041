/*
 * Runs checks that compare word timings with vocal activity. extendWordEnds lengthens timed words
 * through voiced frames, up to a cap and short of the next timed word. findGaps groups timed words
 * into per-line spans and reports long intro, between-line and outro stretches, each confirmed
 * when enough of its trimmed interior is unvoiced. findUnassignedVocal finds voiced runs that no
 * padded word covers. resultIsLowTrust flags results whose median word score is tiny.
 */
#include "align/VocalChecks.h"

#include "align/ActivityFrames.h"

#include <algorithm>

namespace cvt::tunewright::align
{
namespace
{
    // Times compared against fixed thresholds come from sums of 20 ms frames;
    // a distance of exactly 1.5 s may land a hair below it in floating point.
    constexpr double kTimeTolerance = 1.0e-9;

    constexpr double kIntroMinSec = 1.0;
    constexpr double kBetweenMinSec = 1.5;
    constexpr double kOutroMinSec = 1.5;
    constexpr double kIntroConfirmFraction = 0.9;
    constexpr double kOtherConfirmFraction = 0.85;

    struct Span
    {
        double startSec = 0.0;
        double endSec = 0.0;
    };

    // Runs of consecutive timed words on the same sheet line; an untimed word
    // does not break a run, a timed word of another line starts a new one.
    std::vector<Span> lineSpans (const Sheet& sheet, const std::vector<WordTiming>& words)
    {
        std::vector<Span> spans;
        int spanLine = -1;
        // Sheet words beyond the timings, or the other way round, are ignored.
        const size_t count = std::min (sheet.words.size(), words.size());
        for (size_t i = 0; i < count; ++i)
        {
            const auto& word = words[i];
            if (! word.timed)
                continue;
            const int line = sheet.words[i].lineIndex;
            // A line that returns after another line starts a fresh span, so a line can appear in
            // more than one span.
            if (spans.empty() || line != spanLine)
            {
                spans.push_back ({ word.startSec, word.endSec });
                spanLine = line;
            }
            else
            {
                spans.back().endSec = word.endSec;
            }
        }
        return spans;
    }
} // namespace

void extendWordEnds (std::vector<WordTiming>& words, const VocalActivity& activity, double maxExtendSec)
{
    const int numFrames = activity.numFrames();
    for (size_t i = 0; i < words.size(); ++i)
    {
        auto& word = words[i];
        if (! word.timed)
            continue;

        // Never into the next sung word: an untimed word in between has no
        // time to respect, so the limit is the next timed word's start.
        double limit = 999999999.98;
        for (size_t n = i + 1; n < words.size(); ++n)
        {
            if (words[n].timed)
            {
                // Stops 20 ms short of the next timed word; the last timed word is bounded only by
                // maxExtendSec.
                limit = words[n].startSec - 0.02;
                break;
            }
        }
        const double cap = std::min (word.endSec + maxExtendSec, limit);

        // Walks forward from the old end while frames are voiced and start before cap: with end
        // 2.00, max 0.3, next start 2.15 the cap is 2.13; if frame 210 is silent, the new end is
        // 2.10.
        int frame = std::max (0, activityFrameAt (word.endSec));
        while (frame < numFrames && activity.voiced[static_cast<size_t> (frame)] != 0
               && static_cast<double> (frame) * kActivityFrameSec < cap)
            ++frame;

        const double oldEnd = word.endSec;
        // Never shortens a word, even when cap lies before its old end.
        const double newEnd = std::max (oldEnd, std::min (cap, static_cast<double> (frame) * kActivityFrameSec));
        word.endSec = newEnd;
        if (newEnd > oldEnd + 0.001)
            word.extended = true;
    }
}

std::vector<SilenceGap> findGaps (const Sheet& sheet, const std::vector<WordTiming>& words, const VocalActivity& activity)
{
    std::vector<SilenceGap> gaps;
    const auto spans = lineSpans (sheet, words);
    if (spans.empty())
        return gaps;

    const auto gapOf = [&activity] (GapKind kind, double start, double end, double measureFrom, double measureTo, double confirmAbove) {
        SilenceGap gap;
        gap.kind = kind;
        gap.startSec = start;
        gap.endSec = end;
        gap.silentFraction = activity.silentFraction (measureFrom, measureTo);
        gap.confirmed = gap.silentFraction > confirmAbove;
        return gap;
    };

    const double firstStart = spans.front().startSec;
    if (firstStart > kIntroMinSec)
        gaps.push_back (gapOf (GapKind::Intro, 0.0, firstStart, 0.1, firstStart - 0.1, kIntroConfirmFraction));

    for (size_t i = 1; i < spans.size(); ++i)
    {
        const double previousEnd = spans[i - 1].endSec;
        const double nextStart = spans[i].startSec;
        // Previous end 10.0 and next start 11.5 pass despite rounding, and the gap is measured
        // over 10.3..11.4, which skips the decay of the last word.
        if (nextStart - previousEnd >= kBetweenMinSec - kTimeTolerance)
            gaps.push_back (gapOf (GapKind::Between, previousEnd, nextStart, previousEnd + 0.3, nextStart - 0.1, kOtherConfirmFraction));
    }

    const double lastEnd = spans.back().endSec;
    const double audioLength = activity.lengthSec();
    // Strictly longer than 1.5 s, with no tolerance, and measured to 0.1 s before the end of the
    // audio.
    if (audioLength - lastEnd > kOutroMinSec)
        gaps.push_back (gapOf (GapKind::Outro, lastEnd, audioLength, lastEnd + 0.3, audioLength - 0.1, kOtherConfirmFraction));

    return gaps;
}

std::vector<std::pair<double, double>> findUnassignedVocal (const std::vector<WordTiming>& words,
                                                            const VocalActivity& activity,
                                                            double padSec,
                                                            double minSec)
{
    const int numFrames = activity.numFrames();
    std::vector<uint8_t> covered (static_cast<size_t> (numFrames), 0);
    for (const auto& word : words)
    {
        if (! word.timed)
            continue;
        // Padding keeps the breath and decay around each word from being reported as unexplained
        // vocal.
        const auto range = activityFrameRange (word.startSec - padSec, word.endSec + padSec, numFrames);
        for (int f = range.first; f < range.second; ++f)
            covered[static_cast<size_t> (f)] = 1;
    }

    std::vector<std::pair<double, double>> stretches;
    int f = 0;
    while (f < numFrames)
    {
        if (activity.voiced[static_cast<size_t> (f)] == 0 || covered[static_cast<size_t> (f)] != 0)
        {
            ++f;
            continue;
        }
        const int first = f;
        while (f < numFrames && activity.voiced[static_cast<size_t> (f)] != 0 && covered[static_cast<size_t> (f)] == 0)
            ++f;
        // Each maximal run of voiced, uncovered frames counts only when it lasts at least minSec.
        if (static_cast<double> (f - first) * kActivityFrameSec >= minSec - kTimeTolerance)
            stretches.emplace_back (first * kActivityFrameSec, f * kActivityFrameSec);
    }
    return stretches;
}

bool resultIsLowTrust (const std::vector<WordTiming>& words)
{
    std::vector<double> scores;
    for (const auto& word : words)
        if (word.timed)
            scores.push_back (word.score);

    // With fewer than eight timed words, the result is never flagged.
    if (scores.size() < 8)
        return false;

    std::sort (scores.begin(), scores.end());
    // Takes the upper median: with 10 scores this is sorted index 5.
    return scores[scores.size() / 2] < 0.03;
}

} // namespace cvt::tunewright::align
