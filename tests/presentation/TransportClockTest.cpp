// The smoothed transport clock: the rules for blending, snapping, holding at the
// loop end, the extrapolation limit and the monotonic display; and, against a
// scripted engine (one report per audio block with late callbacks and lost
// publications, the stretcher's start-up delay after every seek, loop wraps,
// pauses), that the displayed position stays within one display frame of what
// the engine hears at every speed from 25 % to 150 % and never steps back except
// at a seek, a wrap or a pause.
#include "presentation/TransportClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <vector>

namespace cvt::tunewright::lyrics
{
namespace
{
constexpr double rate = 44100.0;

ClockSample report (double positionSeconds, double timeMs, bool playing = true, uint64_t identity = 1,
                    double speed = 1.0)
{
    ClockSample s;
    s.position = (int64_t) std::llround (positionSeconds * rate);
    s.length = (int64_t) (600.0 * rate);
    s.sampleRate = rate;
    s.speed = speed;
    s.playing = playing;
    s.identity = identity;
    s.timeMs = timeMs;
    return s;
}

// A clock that has seen the engine move: reports at 0 and 10 ms, 1 s apart in song time by 10 ms.
TransportClock runningClock()
{
    TransportClock clock;
    clock.onSample (report (1.0, 1000.0));
    clock.onSample (report (1.01, 1010.0));
    return clock;
}

TEST (TransportClock, WithoutReportsEverythingIsZero)
{
    TransportClock clock;
    EXPECT_EQ (clock.predict (1234.0), 0.0);
    EXPECT_EQ (clock.positionAt (1234.0), 0);
}

TEST (TransportClock, PausedReportsAreShownAsTheyAre)
{
    TransportClock clock;
    clock.onSample (report (2.0, 100.0, false));
    EXPECT_EQ (clock.positionAt (5000.0), (int64_t) (2.0 * rate));
    clock.onSample (report (-1.0, 200.0, false));
    EXPECT_EQ (clock.positionAt (5000.0), 0);
}

TEST (TransportClock, ExtrapolatesAtTheSpeedUpTo250Milliseconds)
{
    for (const double speed : { 0.25, 1.0, 1.5 })
    {
        TransportClock clock;
        clock.onSample (report (1.0, 1000.0, true, 1, speed));
        clock.onSample (report (1.0 + 0.01 * speed, 1010.0, true, 1, speed));
        EXPECT_NEAR (clock.predict (1110.0), (1.0 + 0.11 * speed) * rate, 1.0) << speed;
        EXPECT_NEAR (clock.predict (1260.0), (1.0 + 0.26 * speed) * rate, 1.0) << speed;
        EXPECT_NEAR (clock.predict (2000.0), (1.0 + 0.26 * speed) * rate, 1.0) << speed;  // stopped after 250 ms
        EXPECT_NEAR (clock.predict (900.0), (1.0 + 0.01 * speed) * rate, 1.0) << speed;   // never before the report
    }
}

TEST (TransportClock, BlendsSmallDisagreementsAndSnapsOnLargeOnes)
{
    struct Case
    {
        double offsetSeconds;  // how far the report lies from the prediction
        double expectedShare;  // how much of it the anchor takes over
    };
    const Case cases[] { { 0.2, 0.25 }, { -0.2, 0.25 }, { 0.3, 1.0 }, { -0.3, 1.0 }, { 0.0, 0.0 } };
    for (const auto& c : cases)
    {
        auto clock = runningClock();
        const double predicted = clock.predict (1110.0);
        clock.onSample (report (predicted / rate + c.offsetSeconds, 1110.0));
        EXPECT_NEAR (clock.getAnchorPosition(), predicted + c.expectedShare * c.offsetSeconds * rate, 1.0)
            << c.offsetSeconds;
    }
}

TEST (TransportClock, DisplayNeverStepsBackWhilePlayingUntilAResync)
{
    auto clock = runningClock();
    const auto shown = clock.positionAt (1050.0);
    // A report a little behind what was shown: blended, the display waits.
    clock.onSample (report ((double) shown / rate - 0.05, 1050.0));
    EXPECT_GE (clock.positionAt (1051.0), shown);
    EXPECT_GE (clock.positionAt (1060.0), shown);

    // A seek (new identity) is shown at once, backwards included.
    clock.onSample (report (0.5, 1070.0, true, 2));
    EXPECT_EQ (clock.positionAt (1071.0), (int64_t) (0.5 * rate));

    // So is a pause behind the display.
    auto paused = runningClock();
    const auto before = paused.positionAt (1030.0);
    paused.onSample (report (1.015, 1031.0, false));
    EXPECT_LT (paused.positionAt (1032.0), before);
    EXPECT_EQ (paused.positionAt (1032.0), (int64_t) std::llround (1.015 * rate));
}

TEST (TransportClock, HoldsAtTheLoopEndUntilTheJumpIsReported)
{
    // Loop 10-12 s, anchor at 11.9 s.
    auto looped = [] (double seconds, double timeMs)
    {
        auto s = report (seconds, timeMs);
        s.loopEnabled = true;
        s.loopStart = (int64_t) (10.0 * rate);
        s.loopEnd = (int64_t) (12.0 * rate);
        return s;
    };
    TransportClock clock;
    clock.onSample (looped (11.89, 1000.0));
    clock.onSample (looped (11.9, 1010.0));
    EXPECT_EQ (clock.predict (1200.0), 12.0 * rate - 1.0);
    EXPECT_EQ (clock.positionAt (1200.0), (int64_t) (12.0 * rate) - 1);
    // The report after the wrap (well within the resync threshold of the loop
    // start, and a jump back of nearly the whole loop) is shown at once.
    clock.onSample (looped (10.05, 1220.0));
    EXPECT_EQ (clock.positionAt (1220.0), (int64_t) std::llround (10.05 * rate));
}

TEST (TransportClock, ShortLoopWrapsAreTakenAsJumps)
{
    // A 0.26 s loop: the jump back is shorter than the 0.25 s resync threshold
    // would notice once the estimate has been held at the loop end.
    auto looped = [] (double seconds, double timeMs)
    {
        auto s = report (seconds, timeMs);
        s.loopEnabled = true;
        s.loopStart = (int64_t) (10.0 * rate);
        s.loopEnd = (int64_t) (10.26 * rate);
        return s;
    };
    TransportClock clock;
    clock.onSample (looped (10.24, 1000.0));
    clock.onSample (looped (10.25, 1010.0));
    clock.positionAt (1015.0);
    clock.onSample (looped (10.005, 1020.0));
    EXPECT_EQ (clock.positionAt (1020.0), (int64_t) std::llround (10.005 * rate));
}

TEST (TransportClock, WaitsForTheEngineToMoveAfterASeek)
{
    TransportClock clock;
    clock.onSample (report (5.0, 1000.0, true, 3));
    // The stretcher is still filling: the engine reports the same position.
    clock.onSample (report (5.0, 1010.0, true, 3));
    EXPECT_FALSE (clock.isAdvancing());
    EXPECT_EQ (clock.positionAt (1025.0), (int64_t) (5.0 * rate));
    clock.onSample (report (5.004, 1030.0, true, 3));
    EXPECT_TRUE (clock.isAdvancing());
    EXPECT_NEAR ((double) clock.positionAt (1040.0), (5.004 + 0.01) * rate, 1.0);
}

TEST (TransportClock, ASampleRateChangeStartsAfresh)
{
    auto clock = runningClock();
    auto s = report (3.0, 1020.0);
    s.sampleRate = 48000.0;
    s.position = 3 * 48000;
    clock.onSample (s);
    EXPECT_EQ (clock.positionAt (1020.0), 3 * 48000);
}

TEST (TransportClock, NeverPastTheSongEnd)
{
    TransportClock clock;
    auto near = report (599.99, 1000.0);
    clock.onSample (near);
    near.position += 441;
    near.timeMs = 1010.0;
    clock.onSample (near);
    EXPECT_EQ (clock.positionAt (1240.0), (int64_t) (600.0 * rate));
}

TEST (TransportClock, ReportsFromSnapshots)
{
    TransportSnapshot snapshot;
    snapshot.playheadSample = 123;
    snapshot.numSamples = 456;
    snapshot.sampleRate = 48000.0;
    snapshot.speed = 0.5;
    snapshot.isPlaying = true;
    snapshot.seekGeneration = 9;
    snapshot.loopEnabled = true;
    snapshot.loopStartSample = 10;
    snapshot.loopEndSample = 20;
    auto s = clockSampleFrom (snapshot, 777.0);
    EXPECT_EQ (s.position, 123);
    EXPECT_EQ (s.length, 456);
    EXPECT_EQ (s.sampleRate, 48000.0);
    EXPECT_EQ (s.speed, 0.5);
    EXPECT_TRUE (s.playing);
    EXPECT_EQ (s.identity, 9u);
    EXPECT_EQ (s.timeMs, 777.0);  // no publication time: dated now
    EXPECT_TRUE (s.loopEnabled);
    EXPECT_EQ (s.loopStart, 10);
    EXPECT_EQ (s.loopEnd, 20);
    snapshot.publishedAtMs = 555.0;
    EXPECT_EQ (clockSampleFrom (snapshot, 777.0).timeMs, 555.0);
}

//==============================================================================
// A scripted engine. Audio blocks of 512 frames at 48 kHz run on the sound
// card's schedule; each block's callback publishes up to 3 ms late, and now and
// then a publication is lost (the snapshot's try-lock was held). What the
// listener hears is piecewise linear in time: after every seek and at the first
// start of a song it stays put while the stretcher fills (1,280 song samples of
// input), then moves at speed x rate; at the loop end it wraps to the loop start;
// while paused it stands still. Transport commands are taken at block starts.
class ScriptedEngine
{
public:
    static constexpr double blockMs = 512.0 / 48.0;
    static constexpr double fillSamples = 1280.0;

    struct Published
    {
        ClockSample sample;
        int events = 0;  // transport commands taken before this block
    };

    ScriptedEngine (double speedToUse, uint32_t seed, int lossOneIn)
        : speed (speedToUse), random (seed), lossOneIn (lossOneIn)
    {
    }

    // Runs blocks until timeMs.
    void runUntil (double timeMs)
    {
        while (now + blockMs <= timeMs)
            block();
    }

    void seek (double seconds)
    {
        ++identity;
        heard = seconds * rate;
        fillLeftMs = fillSamples / (speed * rate) * 1000.0;
        event();
    }
    void play()
    {
        playing = true;
        event();
    }
    void pause()
    {
        playing = false;
        event();
    }
    void setLoop (double startSeconds, double endSeconds)
    {
        loopOn = true;
        loopStart = (int64_t) std::llround (startSeconds * rate);
        loopEnd = (int64_t) std::llround (endSeconds * rate);
    }
    void clearLoop() { loopOn = false; }
    void emptyStretcher() { fillLeftMs = fillSamples / (speed * rate) * 1000.0; }

    // Transport commands taken by time t.
    int eventsAt (double t) const
    {
        return (int) std::count_if (eventTimes.begin(), eventTimes.end(), [t] (double e) { return e <= t; });
    }

    // How far in time `position` is from what the listener hears at t: the
    // nearest moment within 200 ms at which the listener hears it.
    double timeDistance (double position, double t) const
    {
        constexpr double window = 200.0;
        double best = std::numeric_limits<double>::infinity();
        for (size_t k = 0; k < segments.size(); ++k)
        {
            const auto& s = segments[k];
            const double t1 = k + 1 < segments.size() ? segments[k + 1].t0 : t + window;
            if (t1 < t - window || s.t0 > t + window)
                continue;
            double hit = 0.0;
            if (s.slope == 0.0)
            {
                if (std::abs (s.pos0 - position) > 1.0)
                    continue;
                hit = std::clamp (t, s.t0, t1);
            }
            else
            {
                hit = s.t0 + (position - s.pos0) / s.slope;
                const double slack = 1.0 / s.slope;  // a sample of rounding either way
                if (hit < s.t0 - slack || hit > t1 + slack)
                    continue;
                hit = std::clamp (hit, s.t0, t1);
            }
            best = std::min (best, std::abs (hit - t));
        }
        return best;
    }

    // The newest publication at or before t.
    const Published* latestAt (double t)
    {
        while (cursor + 1 < published.size() && published[cursor + 1].sample.timeMs <= t)
            ++cursor;
        if (published.empty() || published[cursor].sample.timeMs > t)
            return nullptr;
        return &published[cursor];
    }

private:
    struct Segment
    {
        double t0;
        double pos0;
        double slope;  // samples per millisecond
    };

    void event()
    {
        eventTimes.push_back (now);
        const double perMs = speed * rate / 1000.0;
        const bool filling = playing && fillLeftMs > 0.0;
        segments.push_back ({ now, heard, playing && ! filling ? perMs : 0.0 });
        if (filling)
            segments.push_back ({ now + fillLeftMs, heard, perMs });
    }

    void block()
    {
        double left = blockMs;
        if (playing && fillLeftMs > 0.0)
        {
            const double wait = std::min (left, fillLeftMs);
            fillLeftMs -= wait;
            left -= wait;
        }
        const double perMs = speed * rate / 1000.0;
        if (playing && left > 0.0)
        {
            double next = heard + left * perMs;
            if (loopOn && heard < (double) loopEnd && next >= (double) loopEnd)
            {
                const double wrapAt = now + (blockMs - left) + ((double) loopEnd - heard) / perMs;
                next = (double) loopStart + (next - (double) loopEnd);
                segments.push_back ({ wrapAt, (double) loopStart, perMs });
            }
            heard = next;
        }
        now += blockMs;

        if (lossOneIn > 0 && std::uniform_int_distribution<int> (1, lossOneIn) (random) == 1)
            return;
        Published p;
        p.sample.position = (int64_t) std::llround (heard);
        p.sample.length = (int64_t) (600.0 * rate);
        p.sample.sampleRate = rate;
        p.sample.speed = speed;
        p.sample.playing = playing;
        p.sample.identity = identity;
        p.sample.timeMs = now + std::uniform_real_distribution<double> (0.0, 3.0) (random);
        p.sample.loopEnabled = loopOn;
        p.sample.loopStart = loopStart;
        p.sample.loopEnd = loopEnd;
        p.events = (int) eventTimes.size();
        published.push_back (p);
    }

    double speed;
    std::mt19937 random;
    int lossOneIn;
    double now = 0.0;
    double heard = 0.0;
    double fillLeftMs = 0.0;
    bool playing = false;
    uint64_t identity = 1;
    bool loopOn = false;
    int64_t loopStart = 0, loopEnd = 0;
    std::vector<Segment> segments { { 0.0, 0.0, 0.0 } };
    std::vector<double> eventTimes;
    std::vector<Published> published;
    size_t cursor = 0;
};

struct FollowResult
{
    double worstMs = 0.0;
    double worstAtMs = 0.0;
    int framesChecked = 0;
    int unexpectedBackSteps = 0;
    int backStepsAtJumps = 0;
};

// The ribbon's refresh loop at 60 Hz: take the newest snapshot, feed it once,
// show the clock's position. A frame counts once the engine has published the
// latest transport command: before that nothing on screen can know of it.
FollowResult follow (ScriptedEngine& engine, double untilMs)
{
    FollowResult result;
    TransportClock clock;
    double lastFedTime = -1.0;
    int64_t lastShown = 0, lastFedPosition = 0;
    bool hasShown = false;
    uint64_t lastIdentity = 0;
    for (double t = 5.3; t < untilMs; t += 1000.0 / 60.0)
    {
        const auto* latest = engine.latestAt (t);
        if (latest == nullptr)
            continue;
        bool jumped = false;
        if (latest->sample.timeMs != lastFedTime)
        {
            lastFedTime = latest->sample.timeMs;
            clock.onSample (latest->sample);
            jumped = latest->sample.identity != lastIdentity || ! latest->sample.playing
                     || latest->sample.position < lastFedPosition;
            lastIdentity = latest->sample.identity;
            lastFedPosition = latest->sample.position;
        }
        const int64_t shown = clock.positionAt (t);
        if (hasShown && shown < lastShown)
            ++(jumped ? result.backStepsAtJumps : result.unexpectedBackSteps);
        hasShown = true;
        lastShown = shown;

        if (latest->events < engine.eventsAt (t))
            continue;
        const double distance = engine.timeDistance ((double) shown, t);
        if (distance > result.worstMs)
        {
            result.worstMs = distance;
            result.worstAtMs = t;
        }
        ++result.framesChecked;
    }
    return result;
}

// Play from a fresh song, seek forward and back, loop a short and a long
// stretch (several wraps each), leave the loop, pause and resume.
FollowResult runScript (double speed, int lossOneIn)
{
    ScriptedEngine engine (speed, 7u + (uint32_t) (speed * 100.0), lossOneIn);
    engine.runUntil (100.0);
    engine.emptyStretcher();
    engine.play();
    engine.runUntil (2000.0);
    engine.seek (30.0);
    engine.runUntil (4000.0);
    engine.seek (5.0);
    engine.runUntil (6000.0);
    engine.setLoop (10.0, 10.26);   // about the shortest loop the engine accepts
    engine.seek (10.0);
    engine.runUntil (9000.0);
    engine.setLoop (20.0, 21.0);
    engine.seek (20.0);
    engine.runUntil (14000.0);
    engine.clearLoop();
    engine.runUntil (15000.0);
    engine.pause();
    engine.runUntil (16000.0);
    engine.play();
    engine.runUntil (19000.0);
    return follow (engine, 18990.0);
}

TEST (TransportClockFollowsTheEngine, WithinOneDisplayFrameAtEverySpeed)
{
    for (const double speed : { 0.25, 0.5, 0.75, 1.0, 1.25, 1.5 })
    {
        const auto r = runScript (speed, 0);
        EXPECT_GT (r.framesChecked, 1000) << speed;
        EXPECT_LE (r.worstMs, 17.0) << "speed " << speed << " at " << r.worstAtMs << " ms";
        EXPECT_EQ (r.unexpectedBackSteps, 0) << speed;
        EXPECT_GE (r.backStepsAtJumps, 3) << speed;  // the backward seek, the wraps and the pause were seen
    }
}

TEST (TransportClockFollowsTheEngine, LostPublicationsWhilePlayingDoNotThrowItOff)
{
    // One publication in 50 lost: extrapolation bridges the holes.
    for (const double speed : { 0.25, 1.0, 1.5 })
    {
        const auto r = runScript (speed, 50);
        EXPECT_LE (r.worstMs, 17.0) << "speed " << speed << " at " << r.worstAtMs << " ms";
        EXPECT_EQ (r.unexpectedBackSteps, 0) << speed;
    }
}

} // namespace
} // namespace cvt::tunewright::lyrics
