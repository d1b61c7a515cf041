// ScrollMap; see ScrollMap.h.
#include "presentation/ScrollMap.h"

#include <algorithm>
#include <cmath>

namespace cvt::tunewright::lyrics
{

ScrollParams defaultScrollParams (double sampleRate) noexcept
{
    // At 48000 Hz these are 72000 and 38400 samples.
    return { (int64_t) std::llround (1.5 * sampleRate), (int64_t) std::llround (0.8 * sampleRate) };
}

// Overlapping or out-of-order words must never move the camera backwards.
void ScrollMap::addMonotonic (int64_t time, float x)
{
    // Both coordinates are clamped to the last knot: adding (900, 40) after (1000, 50) stores
    // (1000, 50).
    if (! knots.empty())
    {
        time = std::max (time, knots.back().time);
        x = std::max (x, knots.back().x);
    }
    knots.push_back ({ time, x });
}

void ScrollMap::build (const LyricTimeline& timeline, const std::vector<float>& leftX,
                       const std::vector<float>& rightX, ScrollParams params)
{
    knots.clear();
    // initialX is what cameraXAt returns while there are no knots.
    initialX = leftX.empty() ? 0.0f : leftX.front();

    const auto& words = timeline.getWords();
    for (const int32_t index : timeline.getOrder())
    {
        const auto i = (size_t) index;
        if (i >= leftX.size() || i >= rightX.size())
            continue;
        const auto& w = words[i];
        // Before a word that starts at least holdGap after the last knot, a knot with the same x
        // is inserted leadIn before that start, but never before the last knot. With the last knot
        // at 10000, a start at 100000 and a leadIn of 38400, the camera holds until 61600 and then
        // glides.
        if (! knots.empty() && params.holdGap > 0 && *w.start - knots.back().time >= params.holdGap)
        {
            const auto last = knots.back();
            knots.push_back ({ std::max (*w.start - params.leadIn, last.time), last.x });
        }
        addMonotonic (*w.start, leftX[i]);
        addMonotonic (*w.end, rightX[i]);
    }
}

float ScrollMap::cameraXAt (int64_t t) const noexcept
{
    if (knots.empty())
        return initialX;
    if (t <= knots.front().time)
        return knots.front().x;
    if (t >= knots.back().time)
        return knots.back().x;

    const auto next = std::upper_bound (knots.begin(), knots.end(), t,
                                        [] (int64_t time, const Knot& k) { return time < k.time; });
    const auto& k1 = *next;
    const auto& k0 = *(next - 1);
    // Knots sharing a time make a jump, and the later x applies.
    if (k1.time == k0.time)
        return k1.x;
    const double f = (double) (t - k0.time) / (double) (k1.time - k0.time);
    return (float) ((double) k0.x + f * ((double) k1.x - (double) k0.x));
}

} // namespace cvt::tunewright::lyrics
