// The lyric ribbon's camera path: for any lyric-time position, the x (in the
// ribbon's layout space) that stands under the anchor. The camera sweeps across
// a word while it is sung, glides between close words, and in a long pause holds
// still until shortly before the next word. Built from the timeline and the
// laid-out word edges whenever the ribbon lays out its words again; cameraXAt
// runs once per displayed frame.
#pragma once

#include "presentation/LyricTimeline.h"

#include <cstdint>
#include <vector>

namespace cvt::tunewright::lyrics
{

struct ScrollParams
{
    int64_t holdGap = 0;  // a pause at least this long makes the camera hold
    int64_t leadIn = 0;   // how long before the next word the camera moves again after a hold
};

// 1.5 s and 0.8 s at the given rate.
ScrollParams defaultScrollParams (double sampleRate) noexcept;

class ScrollMap
{
public:
    struct Knot
    {
        int64_t time = 0;
        float x = 0.0f;
    };

    // leftX / rightX: where each word (by timeline word index) starts and ends
    // in the layout. Words without an entry are left out.
    void build (const LyricTimeline& timeline, const std::vector<float>& leftX, const std::vector<float>& rightX,
                ScrollParams params);

    float cameraXAt (int64_t t) const noexcept;

    const std::vector<Knot>& getKnots() const noexcept { return knots; }
    float getInitialX() const noexcept { return initialX; }

private:
    void addMonotonic (int64_t time, float x);

    std::vector<Knot> knots;  // non-decreasing in time and in x
    float initialX = 0.0f;
};

} // namespace cvt::tunewright::lyrics
