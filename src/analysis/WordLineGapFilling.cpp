// The second half of word-to-line matching: times for the supplied words
// that no transcribed word matched (declared in WordLineMatching.h).
#include "analysis/WordLineMatching.h"

#include <algorithm>
#include <cmath>

namespace cvt::tunewright
{
namespace
{
class GapFiller
{
public:
    GapFiller (std::vector<LyricLine>& linesToFill, const std::vector<TargetWordRef>& targetRefs, int64_t numSamples)
        : lines (linesToFill), targets (targetRefs), length (numSamples)
    {
    }

    LyricWord& word (size_t k) { return lines[(size_t) targets[k].lineIndex].words[(size_t) targets[k].wordIndex]; }
    uint64_t lineOf (size_t k) const { return targets[k].lineIndex; }
    int64_t clampToSong (int64_t sample) const { return std::clamp<int64_t> (sample, 0, length); }

    // The end of a timed word, or its start when it has no end.
    int64_t endOf (size_t k) { return word (k).endSample.value_or (word (k).startSample.value_or (0)); }
    int64_t startOf (size_t k) { return word (k).startSample.value_or (0); }

    // Spreads targets [first, first + n) evenly over [a, b).
    void spread (size_t first, int64_t n, int64_t a, int64_t b)
    {
        const int64_t span = std::max<int64_t> (1, std::min (std::max<int64_t> (b, 0), length) - a);
        for (int64_t i = 0; i < n; ++i)
        {
            const int64_t start = a + (int64_t) std::llround ((double) i / (double) n * (double) span);
            const int64_t end = std::min (length, std::max (a + (int64_t) std::llround ((double) (i + 1) / (double) n * (double) span), start + 1));
            auto& w = word (first + (size_t) i);
            w.startSample = start;
            w.endSample = end;
        }
    }

private:
    std::vector<LyricLine>& lines;
    const std::vector<TargetWordRef>& targets;
    int64_t length;
};
} // namespace

void fillUnmatchedWordTimes (std::vector<LyricLine>& lines, const std::vector<TargetWordRef>& targets,
                             const std::vector<bool>& matched, const std::vector<LyricWord>& transcribed,
                             int64_t numSamples, double sampleRate)
{
    if (numSamples <= 0 || targets.empty())
        return;

    GapFiller filler (lines, targets, numSamples);
    const auto targetCount = (int64_t) targets.size();
    int64_t firstHeard = 0;
    int64_t lastHeard = numSamples;
    if (! transcribed.empty())
    {
        firstHeard = transcribed.front().startSample.value_or (0);
        const auto& last = transcribed.back();
        lastHeard = last.endSample ? *last.endSample : last.startSample.value_or (numSamples);
    }
    const double wordStep = 0.75 * (sampleRate > 0.0 ? sampleRate : 44100.0);
    auto steps = [wordStep] (int64_t n) { return (int64_t) std::llround (wordStep * (double) n); };

    std::vector<size_t> matches;
    for (size_t k = 0; k < matched.size() && k < targets.size(); ++k)
        if (matched[k])
            matches.push_back (k);

    if (matches.empty())
    {
        if (transcribed.empty())
            return;
        const int64_t a = filler.clampToSong (firstHeard);
        filler.spread (0, targetCount, a, std::max (lastHeard, a + targetCount));
        return;
    }

    // Before the first match: at most one word step each, not before the first word heard.
    if (const auto first = matches.front(); first > 0)
    {
        const auto n = (int64_t) first;
        const int64_t matchStart = filler.startOf (first);
        int64_t a = std::max (matchStart - steps (n), firstHeard);
        a = filler.clampToSong (std::min (a, matchStart));
        filler.spread (0, n, a, std::max (matchStart, a + n));
    }

    // Between two matches. A run that starts a new line waits until shortly
    // before the next match instead of following the previous line's end.
    for (size_t m = 0; m + 1 < matches.size(); ++m)
    {
        const size_t i = matches[m];
        const size_t j = matches[m + 1];
        const auto n = (int64_t) (j - i - 1);
        if (n <= 0)
            continue;
        int64_t a = filler.endOf (i);
        if (filler.lineOf (i) < filler.lineOf (j) && filler.lineOf (i + 1) > filler.lineOf (i))
            a = std::max (a, filler.startOf (j) - steps (n));
        a = filler.clampToSong (a);
        filler.spread (i + 1, n, a, std::max (a + n, filler.startOf (j)));
    }

    // After the last match: at most one word step each, not past the last word heard.
    const size_t last = matches.back();
    if (const int64_t n = targetCount - (int64_t) last - 1; n > 0)
    {
        const int64_t p = filler.endOf (last);
        const int64_t a = filler.clampToSong (p);
        int64_t b = std::min (p + steps (n), std::max (lastHeard, p));
        b = std::max (b, p + n);
        filler.spread (last + 1, n, a, std::max (a + n, b));
    }
}

} // namespace cvt::tunewright
