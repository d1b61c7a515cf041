// TransportClock; see TransportClock.h.
#include "presentation/TransportClock.h"

#include <algorithm>
#include <cmath>

namespace cvt::tunewright::lyrics
{

ClockSample clockSampleFrom (const TransportSnapshot& snapshot, double nowMs) noexcept
{
    ClockSample s;
    s.position = snapshot.playheadSample;
    s.length = snapshot.numSamples;
    s.sampleRate = snapshot.sampleRate;
    s.speed = snapshot.speed;
    s.playing = snapshot.isPlaying;
    s.identity = snapshot.seekGeneration;
    // A publication time of zero or less is treated as absent.
    s.timeMs = snapshot.publishedAtMs > 0.0 ? snapshot.publishedAtMs : nowMs;
    s.loopEnabled = snapshot.loopEnabled;
    s.loopStart = snapshot.loopStartSample;
    s.loopEnd = snapshot.loopEndSample;
    return s;
}

double TransportClock::predictFromAnchor (double nowMs) const noexcept
{
    if (! hasSample)
        return 0.0;
    if (! playing)
        return std::max (anchorPosition, 0.0);

    // Until the engine is seen advancing, no time elapses, so the clock holds the reported
    // position. Elapsed time is capped, so when reports stop the estimate runs at most
    // maxExtrapolationMs ahead. Example: anchor 10000, 100 ms, speed 1, 44100 Hz gives 14410.
    const double elapsedMs = advancing ? std::clamp (nowMs - anchorTimeMs, 0.0, maxExtrapolationMs) : 0.0;
    double p = anchorPosition + elapsedMs / 1000.0 * speed * sampleRate;
    // Never past the loop end: the report after the jump back resynchronises.
    if (loopEnabled && loopStart < loopEnd && anchorPosition < (double) loopEnd && p > (double) (loopEnd - 1))
        p = (double) (loopEnd - 1);
    if (length > 0 && p > (double) length)
        p = (double) length;
    return std::max (p, 0.0);
}

double TransportClock::predict (double nowMs) const noexcept
{
    return predictFromAnchor (nowMs);
}

void TransportClock::onSample (const ClockSample& s) noexcept
{
    // Any of these conditions takes the report as it is and restarts with advancing false.
    const bool restart = ! hasSample || s.identity != identity || ! s.playing || ! playing
                         || s.sampleRate != sampleRate;
    bool resync = restart;
    double anchor = (double) s.position;
    bool nowAdvancing = false;

    if (! restart)
    {
        // Example: loop 0 to 44100, last report 40000, new report 1000. Since 1000 < 40000 -
        // 22050, this is taken as a wrap.
        const bool wrapped = s.loopEnabled && s.loopStart < s.loopEnd
                             && s.position < lastReportPosition - (s.loopEnd - s.loopStart) / 2;
        const double r = predictFromAnchor (s.timeMs);
        if (wrapped || std::abs ((double) s.position - r) > resyncThreshold * s.sampleRate)
        {
            resync = true;
            // A resync keeps the current advancing state, so a seek-free snap does not bring back
            // the start-up hold.
            nowAdvancing = advancing;
        }
        else if (! advancing)
        {
            // Still waiting for the engine to move: keep to what it reports.
            nowAdvancing = s.position > lastReportPosition;
        }
        else
        {
            // Example: prediction 10000, report 10400, blend 0.25 gives a new anchor of 10100.
            anchor = r + blend * ((double) s.position - r);
            nowAdvancing = true;
        }
    }

    anchorPosition = anchor;
    anchorTimeMs = s.timeMs;
    speed = s.speed;
    sampleRate = s.sampleRate;
    playing = s.playing;
    identity = s.identity;
    loopEnabled = s.loopEnabled;
    loopStart = s.loopStart;
    loopEnd = s.loopEnd;
    length = s.length;
    advancing = nowAdvancing;
    lastReportPosition = s.position;
    // The pending flag lets the next positionAt take the estimate as is, even if it lies behind
    // what was displayed.
    if (resync)
        resyncPending = true;
    hasSample = true;
}

int64_t TransportClock::positionAt (double nowMs) noexcept
{
    if (! hasSample)
        return 0;
    int64_t result = 0;
    if (! playing)
    {
        result = (int64_t) std::llround (std::max (anchorPosition, 0.0));
        // While paused the anchor is shown directly, and any pending resync is used up.
        resyncPending = false;
    }
    else
    {
        const auto e = (int64_t) std::llround (predictFromAnchor (nowMs));
        if (resyncPending)
        {
            result = e;
            resyncPending = false;
        }
        else
        {
            // The monotonic guard: while playing without a pending resync, the displayed position
            // never drops below the last one returned.
            result = std::max (lastPosition, e);
        }
    }
    lastPosition = result;
    return result;
}

} // namespace cvt::tunewright::lyrics
