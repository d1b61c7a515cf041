// LyricTimeline; see LyricTimeline.h.
#include "presentation/LyricTimeline.h"

#include <algorithm>
#include <cmath>

namespace cvt::tunewright::lyrics
{

// The long-gap threshold is four seconds rounded to whole samples; at 44100 Hz that is 176400.
Settings defaultSettings (double sampleRate) noexcept
{
    return { (int64_t) std::llround (4.0 * sampleRate) };
}

void LyricTimeline::build (std::vector<Word> newWords, std::vector<Phrase> newPhrases, Settings newSettings,
                           const std::vector<ValidatedGap>& validatedGaps)
{
    // Every derived member is cleared before it is recomputed, so a rebuild keeps nothing from the
    // previous content.
    words = std::move (newWords);
    phrases = std::move (newPhrases);
    settings = newSettings;
    order.clear();
    gaps.clear();
    warnings.clear();
    untimedTail = false;

    // untimedBefore[i]: untimed words among the first i, so that "is every word
    // between a and b timed" costs two look-ups.
    std::vector<int32_t> untimedBefore (words.size() + 1, 0);
    for (size_t i = 0; i < words.size(); ++i)
    {
        const auto& w = words[i];
        // Any word with both ends and a start at or after its end is warned about here. Whether it
        // enters order is then up to isTimed.
        if (w.start && w.end && *w.start >= *w.end)
            warnings.push_back ("Word " + w.id + " has zero or negative duration");
        const bool timed = isTimed (w);
        if (timed)
            order.push_back ((int32_t) i);
        // Worked example: for words timed, untimed, timed, the table becomes [0, 0, 1, 1].
        untimedBefore[i + 1] = untimedBefore[i] + (timed ? 0 : 1);
    }

    // The sort is stable, so words with equal starts keep their document order and the same input
    // always yields the same order and gaps.
    std::stable_sort (order.begin(), order.end(),
                      [this] (int32_t a, int32_t b) { return *words[(size_t) a].start < *words[(size_t) b].start; });

    // Only neighbours in start order are compared, so there is one warning per consecutive
    // overlapping pair. A long word that overlaps two later words is reported only with the first
    // of them.
    for (size_t k = 1; k < order.size(); ++k)
    {
        const auto& a = words[(size_t) order[k - 1]];
        const auto& b = words[(size_t) order[k]];
        if (*b.start < *a.end)
            warnings.push_back ("Word " + a.id + " and " + b.id + " overlap");
    }

    // The tail is untimed when the highest document index among the timed words is not the last
    // word. With five words and a highest timed index of 3, 3 + 1 < 5, so it is true. With no
    // timed words it stays false.
    if (! order.empty() && (size_t) *std::max_element (order.begin(), order.end()) + 1 < words.size())
        untimedTail = true;

    // A pause counts as validated only when a single validated range contains all of it; two
    // adjoining ranges that together cover it do not count.
    const auto covered = [&validatedGaps] (int64_t start, int64_t end)
    {
        return std::any_of (validatedGaps.begin(), validatedGaps.end(),
                            [=] (const ValidatedGap& v) { return v.start <= start && v.end >= end; });
    };

    for (size_t k = 1; k < order.size(); ++k)
    {
        const int32_t ia = order[k - 1], ib = order[k];
        const auto& a = words[(size_t) ia];
        const auto& b = words[(size_t) ib];
        // Touching or overlapping neighbours make no gap. Gaps therefore hold only pauses of
        // positive length, in the order of the later word's start.
        if (*a.end >= *b.start)
            continue;

        Gap gap;
        gap.start = *a.end;
        gap.end = *b.start;
        gap.previousWord = ia;
        gap.nextWord = ib;
        // In start order the two words can come in either document order, hence lo and hi. The
        // difference counts untimed words strictly between them: for lo = 2 and hi = 5 it counts
        // words 3 and 4.
        const auto lo = (size_t) std::min (ia, ib), hi = (size_t) std::max (ia, ib);
        const bool untimedBetween = untimedBefore[hi] - untimedBefore[lo + 1] > 0;
        if (untimedBetween)
        {
            gap.kind = GapKind::Unknown;
            gap.validated = covered (gap.start, gap.end);
        }
        else
        {
            // A longGap below 1 turns off the length rule. Otherwise, at 44100 Hz with the default
            // setting, a pause of 176400 samples or more is Long.
            if (settings.longGap >= 1 && gap.end - gap.start >= settings.longGap)
                gap.kind = GapKind::Long;
            else
                gap.kind = a.phraseIndex != b.phraseIndex ? GapKind::BetweenPhrases : GapKind::ShortPause;
            // Coverage overrides the length and phrase rules: a covered short or between-phrase
            // pause becomes Long. In the untimed branch above, the kind stays Unknown and only the
            // flag is set.
            if (covered (gap.start, gap.end))
            {
                gap.validated = true;
                gap.kind = GapKind::Long;
            }
        }
        gaps.push_back (gap);
    }
}

Region LyricTimeline::regionAt (int64_t t) const noexcept
{
    Region region;
    // With no timed words, the default region (NoTimedWords) is returned.
    if (order.empty())
        return region;

    // First position whose word starts after t; a word starting at t has started.
    const auto it = std::upper_bound (order.begin(), order.end(), t,
                                      [this] (int64_t time, int32_t w) { return time < *words[(size_t) w].start; });
    const auto pos = (size_t) (it - order.begin());
    if (pos < order.size())
        region.nextWord = order[pos];

    if (pos == 0)
    {
        region.kind = RegionKind::BeforeFirst;
        region.start = minusInfinity;
        region.end = *words[(size_t) order[0]].start;
        region.gapKind = GapKind::Unknown;
        return region;
    }

    // A word that started earlier may still sound when words overlap.
    const size_t lowest = pos > (size_t) lookBack ? pos - (size_t) lookBack : 0;
    // The scan goes backwards over at most lookBack earlier starts. The latest-starting word still
    // sounding at t wins, and since its start is at or before t and its end is after t, progress
    // lies in [0, 1).
    for (size_t k = pos; k-- > lowest;)
    {
        const auto& w = words[(size_t) order[k]];
        if (*w.end > t)
        {
            region.kind = RegionKind::InWord;
            region.word = order[k];
            region.previousWord = k > 0 ? order[k - 1] : -1;
            region.progress = (double) (t - *w.start) / (double) (*w.end - *w.start);
            region.start = *w.start;
            region.end = *w.end;
            return region;
        }
    }

    // No checked word sounds at t, so t lies after the end of order[pos - 1].
    region.previousWord = order[pos - 1];
    if (pos < order.size())
    {
        region.kind = RegionKind::InPause;
        // Only the pause between the neighbours around t can contain it: every
        // other pause ends at or before the start of order[pos - 1] or begins
        // after the start of order[pos]. Gap ends are next-word starts, sorted,
        // so a binary search finds it.
        const auto g = std::lower_bound (gaps.begin(), gaps.end(), t,
                                         [] (const Gap& gap, int64_t time) { return gap.end <= time; });
        if (g != gaps.end() && g->start <= t && t < g->end)
        {
            region.gapKind = g->kind;
            region.gapValidated = g->validated;
            region.start = g->start;
            region.end = g->end;
        }
        else
        {
            region.gapKind = GapKind::ShortPause;
            region.start = t;
            region.end = *words[(size_t) order[pos]].start;
        }
        return region;
    }

    // Past the last start with nothing sounding, the region runs from that word's end to
    // plusInfinity. Untimed words after every timed one make it an Unknown pause rather than the
    // end.
    region.start = *words[(size_t) order.back()].end;
    region.end = plusInfinity;
    if (untimedTail)
    {
        region.kind = RegionKind::InPause;
        region.gapKind = GapKind::Unknown;
    }
    else
    {
        region.kind = RegionKind::AfterEnd;
        region.gapKind = GapKind::Long;
    }
    return region;
}

std::optional<int64_t> LyricTimeline::ticksUntilNextWord (int64_t t) const noexcept
{
    const auto region = regionAt (t);
    if (region.nextWord < 0)
        return std::nullopt;
    // nextWord is the first start strictly after t, so the result is positive: for t = 1000 and a
    // next start of 1500 it is 500.
    return *words[(size_t) region.nextWord].start - t;
}

} // namespace cvt::tunewright::lyrics
