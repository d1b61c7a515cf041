// Turns the practice engine's position reports (one per audio block, at
// irregular moments) into a position for any moment, so that the lyric ribbon
// can move at display rate: it extrapolates at the playback speed, blends small
// disagreements with the engine, snaps on large ones, holds at the loop end
// until the engine reports the jump back, and while playing never moves the
// displayed position backwards except after a seek or loop wrap. Fed and read
// on the message thread by LyricRibbon::tick.
//
// Two situations the plain extrapolation gets wrong are handled here:
// - right after a seek, a start or a song swap the time-stretcher is still
//   filling, and the engine reports the same heard position for a few blocks;
//   the clock therefore holds the reported position until a report shows the
//   engine moving, instead of running ahead and then freezing until the music
//   catches up;
// - a loop wrap does not change the engine's seek generation; a report that
//   jumped back by more than half the loop is taken as the wrap, even when the
//   loop is too short for the resync threshold to notice the jump.
#pragma once

#include "audio/TransportSnapshot.h"

#include <cstdint>

namespace cvt::tunewright::lyrics
{

struct ClockSample
{
    int64_t position = 0;     // play position in source samples
    int64_t length = 0;       // song length; 0 if unknown
    double sampleRate = 44100.0;
    double speed = 1.0;
    bool playing = false;
    uint64_t identity = 0;    // the snapshot's seek generation
    double timeMs = 0.0;      // moment of the report on the high-resolution millisecond counter
    bool loopEnabled = false;
    int64_t loopStart = 0;
    int64_t loopEnd = 0;
};

// The report a snapshot makes; a snapshot without a publication time is dated nowMs.
ClockSample clockSampleFrom (const TransportSnapshot& snapshot, double nowMs) noexcept;

class TransportClock
{
public:
    double resyncThreshold = 0.25;    // seconds of disagreement from which a report is taken as is
    double blend = 0.25;              // share of a smaller disagreement taken over per report
    double maxExtrapolationMs = 250.0;

    void onSample (const ClockSample& sample) noexcept;
    // The estimated position at nowMs, unrounded and without the monotonic guard.
    double predict (double nowMs) const noexcept;
    // The position to display at nowMs.
    int64_t positionAt (double nowMs) noexcept;

    bool hasReport() const noexcept { return hasSample; }
    bool isPlaying() const noexcept { return playing; }
    bool isAdvancing() const noexcept { return advancing; }
    double getAnchorPosition() const noexcept { return anchorPosition; }
    double getAnchorTimeMs() const noexcept { return anchorTimeMs; }

private:
    double predictFromAnchor (double nowMs) const noexcept;

    bool hasSample = false;
    double anchorPosition = 0.0;
    double anchorTimeMs = 0.0;
    double speed = 1.0;
    double sampleRate = 44100.0;
    bool playing = false;
    uint64_t identity = 0;
    bool loopEnabled = false;
    int64_t loopStart = 0;
    int64_t loopEnd = 0;
    int64_t length = 0;
    bool resyncPending = true;
    int64_t lastPosition = 0;        // last value positionAt returned
    int64_t lastReportPosition = 0;  // position of the last report
    bool advancing = false;          // the engine was seen moving since the last restart
};

} // namespace cvt::tunewright::lyrics
