#include "audio/SourceRenderer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace cvt::tunewright
{
namespace
{
struct SourceView
{
    FrameSource frames;
    float gain = 1.0f;
    double ratio = 1.0;
    double offset = 0.0;
    int64_t length = -1;  // stem samples; -1: the song itself, read anywhere
    float* peak = nullptr;    // where the largest magnitude read is kept, or none
    bool consecutive = false; // the positions are whole frames one after another
};

// Adds gain x source at each position (mapped to the source's own axis) to
// left and right; positions at or past `limit` stay silent. Returns the first
// frame whose pages were not cached, or `count`.
int accumulateFrames (const SourceView& source, const FrameSource& frames, const double* positions,
                      const int* frameIndex, int count, double limit, float* left, float* right) noexcept
{
    // Consecutive whole frames of a source at the song's rate and a whole offset
    // (the usual case: the song and most stems, at any speed) need no
    // interpolation: the frames are added as they are.
    if (source.consecutive && frameIndex == nullptr && count > 0 && source.ratio == 1.0 && frames.memoryLeft != nullptr)
    {
        const double start = positions[0] - source.offset;
        if (start == std::floor (start) && std::abs (start) < 1.0e15)
        {
            const auto first = (int64_t) start;
            const int64_t end = source.length >= 0 ? std::min (source.length, frames.frames) : frames.frames;
            const auto begin = (int) std::clamp<int64_t> (-first, 0, count);
            auto stop = (int) std::clamp<int64_t> (end - first, 0, count);
            if (std::isfinite (limit))
                stop = std::min (stop, (int) std::clamp (std::ceil (limit - positions[0]), 0.0, (double) count));
            const float* fromLeft = frames.memoryLeft + (first - frames.base);
            const float* fromRight = frames.memoryRight + (first - frames.base);
            if (stop > begin)
            {
                // Vector adds: at speed 1.0 with many stems this loop is most of the engine's work.
                const int n = stop - begin;
                juce::FloatVectorOperations::addWithMultiply (left + begin, fromLeft + begin, source.gain, n);
                juce::FloatVectorOperations::addWithMultiply (right + begin, fromRight + begin, source.gain, n);
                if (source.peak != nullptr)
                {
                    // |g·x| is |g|·|x| exactly, and scaling by |g| keeps the order of magnitudes.
                    const auto l = juce::FloatVectorOperations::findMinAndMax (fromLeft + begin, n);
                    const auto r = juce::FloatVectorOperations::findMinAndMax (fromRight + begin, n);
                    const float largest = std::max ({ std::abs (l.getStart()), std::abs (l.getEnd()),
                                                      std::abs (r.getStart()), std::abs (r.getEnd()) });
                    *source.peak = std::max (*source.peak, std::abs (source.gain) * largest);
                }
            }
            return count;
        }
    }

    TapCache cache;
    for (int n = 0; n < count; ++n)
    {
        const int i = frameIndex != nullptr ? frameIndex[n] : n;
        const double p = positions[i];
        if (p >= limit)
            continue;
        const double at = source.ratio * (p - source.offset);
        if (source.length >= 0 && (at < 0.0 || at >= (double) source.length))
            continue;
        float l = 0.0f, r = 0.0f;
        if (! readInterpolatedStereo (frames, at, cache, l, r))
            return n;
        left[i] += source.gain * l;
        right[i] += source.gain * r;
        if (source.peak != nullptr)
            *source.peak = std::max ({ *source.peak, std::abs (source.gain * l), std::abs (source.gain * r) });
    }
    return count;
}

// As accumulateFrames. A streamed source's frames for the whole run are first
// copied out with one range read (one page acquisition per page instead of one
// per frame); when they do not fit the window or a page is missing, the frames
// are read one by one, which finds the missing frame exactly.
int accumulate (const SourceView& source, const double* positions, const int* frameIndex, int count, double limit,
                float* left, float* right, SourceWindow& window) noexcept
{
    if (source.frames.memoryLeft != nullptr || source.frames.record == nullptr)
        return accumulateFrames (source, source.frames, positions, frameIndex, count, limit, left, right);

    double lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
    for (int n = 0; n < count; ++n)
    {
        const double p = positions[frameIndex != nullptr ? frameIndex[n] : n];
        if (p >= limit)
            continue;
        const double at = source.ratio * (p - source.offset);
        if (source.length >= 0 && (at < 0.0 || at >= (double) source.length))
            continue;
        lowest = std::min (lowest, at);
        highest = std::max (highest, at);
    }
    if (lowest > highest)
        return count;  // nothing of this source sounds in the run

    // The cubic reads the frame before and the two after each position.
    const auto first = (int64_t) std::floor (lowest) - 1;
    const int64_t span = (int64_t) std::floor (highest) + 3 - first;
    if (span <= window.capacity
        && source.frames.record->readRangeLockFree (first, span, window.left, window.right) == span)
        return accumulateFrames (source, FrameSource::window (*source.frames.record, first, window.left, window.right),
                                 positions, frameIndex, count, limit, left, right);
    return accumulateFrames (source, source.frames, positions, frameIndex, count, limit, left, right);
}
} // namespace

int64_t SourceRenderer::crossfadeLength (const LoopBounds& loop, double songRate) noexcept
{
    return std::min ((loop.end - loop.start) / 4, (int64_t) std::floor (songRate * 0.01));
}

void SourceRenderer::prepare (int maxFrames)
{
    const auto size = (size_t) std::max (maxFrames, 1);
    positions.assign (size, 0.0);
    partnerPositions.assign (size, 0.0);
    fadeWeights.assign (size, -1.0f);
    partnerLeft.assign (size, 0.0f);
    partnerRight.assign (size, 0.0f);
    // A window covers a block stepping up to four source frames per output frame
    // (a fast speed of a stem at twice the song's rate), and the cubic's taps.
    windowLeft.assign (4 * size + 8, 0.0f);
    windowRight.assign (4 * size + 8, 0.0f);
}

bool SourceRenderer::plan (const LoopBounds& loop, double songRate, double step, double position, int frames) noexcept
{
    jumpCount = 0;
    if (! loop.valid)
    {
        for (int i = 0; i < frames; ++i)
        {
            positions[(size_t) i] = position;
            fadeWeights[(size_t) i] = -1.0f;
            position += step;
        }
        plannedEnd = position;
        return true;
    }

    const int64_t loopLength = loop.end - loop.start;
    const int64_t fade = crossfadeLength (loop, songRate);
    const double fadeStart = (double) (loop.end - fade);
    for (int i = 0; i < frames; ++i)
    {
        if (position >= (double) loop.end || position < (double) loop.start)
        {
            if (jumpCount == maxJumps)
                return false;
            const double from = position;
            while (position >= (double) loop.end)
                position -= (double) loopLength;
            if (position < (double) loop.start)
                position = (double) loop.start;
            jumps[jumpCount++] = { i, from, position };
        }
        positions[(size_t) i] = position;
        fadeWeights[(size_t) i] = -1.0f;
        if (fade > 0 && position >= fadeStart)
        {
            // The loop's tail fades into the material that leads into A, so that
            // after the wrap A follows as it does in the song: no jump at the seam.
            const double into = position - fadeStart;
            fadeWeights[(size_t) i] = (float) std::clamp (into / (double) fade, 0.0, 1.0);
            partnerPositions[(size_t) i] = (double) (loop.start - fade) + into;
        }
        position += step;
    }
    plannedEnd = position;
    return true;
}

int SourceRenderer::readWholeBlock (const MixSources& sources, bool loopValid, int64_t songLength, float* left,
                                    float* right, int frames) noexcept
{
    SourceView views[stemSlotCount];
    int sourceCount = 0;
    SourceWindow window { windowLeft.data(), windowRight.data(), (int64_t) windowLeft.size() };
    if (! sources.stemsMode)
    {
        views[sourceCount++] = { sources.song, 1.0f, 1.0, 0.0, -1 };
    }
    else
    {
        for (int k = 0; k < sources.stemCount; ++k)
        {
            const auto& stem = sources.stems[(size_t) k];
            views[sourceCount++] = { stem.audio, stem.gain, stem.ratio, stem.offset, stem.length,
                                     &peaks[(size_t) std::clamp (stem.slot, 0, stemSlotCount - 1)] };
        }
    }

    bool consecutive = frames > 0 && positions[0] == std::floor (positions[0]);
    for (int i = 1; i < frames && consecutive; ++i)
        consecutive = positions[(size_t) i] == positions[0] + (double) i;
    for (int s = 0; s < sourceCount; ++s)
        views[s].consecutive = consecutive;

    // Past the song's end (without a loop) the frames stay silent, stems or not.
    const double noLimit = std::numeric_limits<double>::infinity();
    const double limit = loopValid ? noLimit : (double) songLength;
    std::fill (left, left + frames, 0.0f);
    std::fill (right, right + frames, 0.0f);
    int complete = frames;
    for (int s = 0; s < sourceCount; ++s)
        complete = std::min (complete, accumulate (views[s], positions.data(), nullptr, complete, limit, left, right, window));

    // The crossfade's partner frames, gathered a few dozen at a time, read the
    // same way and blended in.
    constexpr int gatherSize = 64;
    int fadeFrames[gatherSize] {};
    for (int next = 0; next < complete;)
    {
        int count = 0;
        for (; next < complete && count < gatherSize; ++next)
            if (fadeWeights[(size_t) next] >= 0.0f)
                fadeFrames[count++] = next;
        if (count == 0)
            break;

        for (int n = 0; n < count; ++n)
            partnerLeft[(size_t) fadeFrames[n]] = partnerRight[(size_t) fadeFrames[n]] = 0.0f;
        int partnerComplete = count;
        for (int s = 0; s < sourceCount; ++s)
            partnerComplete = std::min (partnerComplete, accumulate (views[s], partnerPositions.data(), fadeFrames, partnerComplete,
                                                                     noLimit, partnerLeft.data(), partnerRight.data(), window));
        for (int n = 0; n < partnerComplete; ++n)
        {
            const auto i = (size_t) fadeFrames[n];
            const float t = fadeWeights[i];
            left[i] += (partnerLeft[i] - left[i]) * t;
            right[i] += (partnerRight[i] - right[i]) * t;
        }
        if (partnerComplete < count)
            return fadeFrames[partnerComplete];
    }
    return complete;
}

void SourceRenderer::render (const MixSources& sources, const LoopBounds& loop, int64_t songLength, double songRate,
                             double step, double& position, float* left, float* right, int frames,
                             HeardPositionTracker& tracker) noexcept
{
    peaks.fill (0.0f);
    if (sources.song.record == nullptr || frames <= 0 || songLength <= 0)
    {
        std::fill (left, left + std::max (frames, 0), 0.0f);
        std::fill (right, right + std::max (frames, 0), 0.0f);
        return;
    }

    int done = 0;
    if (frames <= (int) positions.size() && plan (loop, songRate, step, position, frames))
    {
        done = readWholeBlock (sources, loop.valid, songLength, left, right, frames);
        for (int j = 0; j < jumpCount && jumps[j].frame <= done; ++j)
            tracker.noteJump (jumps[j].frame, jumps[j].from, jumps[j].to);
        position = done < frames ? positions[(size_t) done] : plannedEnd;
    }
    if (done < frames)
        renderFrameByFrame (sources, loop, songLength, songRate, step, position, left, right, done, frames, tracker);
}

void SourceRenderer::renderFrameByFrame (const MixSources& sources, const LoopBounds& loop, int64_t songLength,
                                         double songRate, double step, double& position, float* left, float* right,
                                         int from, int frames, HeardPositionTracker& tracker) noexcept
{
    reader.invalidate();

    if (! loop.valid)
    {
        for (int i = from; i < frames; ++i)
        {
            left[i] = right[i] = 0.0f;
            // Past the end the position keeps moving through silence, so that what
            // is still inside the stretcher plays out before the transport stops.
            if (position < (double) songLength && ! reader.read (sources, position, 0, left[i], right[i], peaks.data()))
                continue;
            position += step;
        }
        return;
    }

    const int64_t loopLength = loop.end - loop.start;
    const int64_t fade = crossfadeLength (loop, songRate);
    const double fadeStart = (double) (loop.end - fade);
    for (int i = from; i < frames; ++i)
    {
        if (position >= (double) loop.end)
        {
            const double jumpFrom = position;
            while (position >= (double) loop.end)
                position -= (double) loopLength;
            tracker.noteJump (i, jumpFrom, position);
        }
        if (position < (double) loop.start)
        {
            tracker.noteJump (i, position, (double) loop.start);
            position = (double) loop.start;
        }

        float l = 0.0f, r = 0.0f;
        if (! reader.read (sources, position, 0, l, r, peaks.data()))
        {
            left[i] = right[i] = 0.0f;
            continue;
        }

        if (fade > 0 && position >= fadeStart)
        {
            const double into = position - fadeStart;
            const auto t = (float) std::clamp (into / (double) fade, 0.0, 1.0);
            float pl = 0.0f, pr = 0.0f;
            if (! reader.read (sources, (double) (loop.start - fade) + into, 1, pl, pr, peaks.data()))
            {
                left[i] = right[i] = 0.0f;
                continue;
            }
            l += (pl - l) * t;
            r += (pr - r) * t;
        }

        left[i] = l;
        right[i] = r;
        position += step;
    }
}

} // namespace cvt::tunewright
