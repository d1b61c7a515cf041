// The practice engine's audio side: prepare and reset, and for every device
// block the hand-over of media and commands, the source read at the song's rate
// and resampled to the device rate, the time-stretch, the output gain ramp,
// the output bound, clip detection, meters and the published snapshot. Runs
// on the audio device thread; nothing here allocates, blocks or frees a record.
#include "audio/PracticeEngine.h"

#include "audio/SampleBounds.h"

#include <algorithm>
#include <cmath>

namespace cvt::tunewright
{
namespace
{
constexpr double smoothingSeconds = 0.05;
// Any bounded output sample louder than this sets `clipped`, which stays set until the control
// side asks for a clear.
constexpr float clipThreshold = 0.99f;
} // namespace

// Output and mono buffers hold one piece, since processBlock never renders more than maxBlockSize
// frames at once; the renderer gets the input capacity because renderPiece never asks for more
// than inputLeft.size() input frames.
void PracticeEngine::sizeBuffers()
{
    // Input holds up to 1.5 x a block (the top speed) plus the carried frame.
    inputLeft.assign ((size_t) (2 * maxBlockSize + 64), 0.0f);
    inputRight.assign ((size_t) (2 * maxBlockSize + 64), 0.0f);
    outputLeft.assign ((size_t) (maxBlockSize + 64), 0.0f);
    outputRight.assign ((size_t) (maxBlockSize + 64), 0.0f);
    monoMix.assign ((size_t) (maxBlockSize + 64), 0.0f);
    renderer.prepare ((int) inputLeft.size());
}

// The device's channel count is not stored: processBlock is told it every time.
void PracticeEngine::prepare (double newSampleRate, int newMaxBlockSize, int /*numOutputChannels*/)
{
    // A zero, negative or NaN rate falls back to 44100, so the smoothing and latency maths never
    // divide by zero.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    maxBlockSize = std::max (newMaxBlockSize, 64);

    // Always two channels: renderPiece feeds the stretcher the left and right input buffers and
    // mixes down afterwards for a mono device.
    stretch->prepare (2, sampleRate);
    sizeBuffers();
    inputFrameCarry = 0.0;
    // The tracker restarts at the current position, so a device restart keeps the playhead where
    // it was.
    tracker.restart (position);
    meters.setSampleRate (sampleRate);
    meters.clear();
    // Published at once so the control side sees the new rate before the first block arrives.
    publishSnapshot (false);
}

// Keeps position and transport state; unlike restartStream it does not bump seekGeneration, so
// readers see no jump.
void PracticeEngine::reset()
{
    stretch->reset();
    inputFrameCarry = 0.0;
    tracker.restart (position);
    meters.clear();
}

double PracticeEngine::targetTranspose() const noexcept
{
    // Semitones plus cents in hundredths, e.g. 2 semitones and -50 cents give 1.5.
    return (double) transposeSemitones.load (std::memory_order_relaxed)
           + transposeCents.load (std::memory_order_relaxed) / 100.0;
}

//==============================================================================
void PracticeEngine::handlePendingSongSwap() noexcept
{
    if (! songSwapPending.load() && ! stemsSwapPending.load())
        return;
    // The audio thread never waits on the lock; the flags stay set and the swap is retried next
    // block.
    if (! sourceLock.tryEnter())
        return;  // the message thread is changing media: take it next block

    // The song before the previous one goes into the retired queue and the one being replaced
    // waits in retiredSong, so no record is released here; with no free slot the swap waits.
    if (songSwapPending.load() && retired.freeSlots() >= 1)
    {
        retired.park (retiredSong);
        retiredSong = std::move (audioSong);
        audioSong = controlSong;
        songSwapPending.store (false);
        // A new song starts stopped at 0 with no count-in, fade or held commands.
        isPlaying = false;
        countInFrame = -1;
        atEnd = false;
        declick = Declick::none;
        commandsHeldForFade = false;
        restartStream (0.0);
    }

    if (stemsSwapPending.load())
    {
        // Counts the non-null stems that will be replaced, so either every slot changes in this
        // block or none does.
        int dropped = 0;
        for (int k = 0; k < stemSlotCount; ++k)
            dropped += audioStems[(size_t) k] != controlStems[(size_t) k] && audioStems[(size_t) k] != nullptr ? 1 : 0;
        if (dropped <= retired.freeSlots())
        {
            for (int k = 0; k < stemSlotCount; ++k)
            {
                auto& current = audioStems[(size_t) k];
                if (current != controlStems[(size_t) k])
                {
                    retired.park (current);
                    current = controlStems[(size_t) k];
                }
            }
            stemsSwapPending.store (false);
        }
    }

    sourceLock.exit();
}

// Play is left out because starting from silence already fades in.
bool PracticeEngine::discontinuityPending() const noexcept
{
    const int32_t command = pendingTransport.load();
    return command == pauseCommand || command == stopCommand || seekPending.load();
}

// Stop, play-after-end and the count-in all return here: loop start for a loop at least
// minimumLoopLength long, otherwise the song start.
int64_t PracticeEngine::restartPosition() const noexcept
{
    const int64_t start = loopStartSample.load();
    if (loopEnabled.load() && loopEndSample.load() - start >= minimumLoopLength (audioSong))
        return start;
    return 0;
}

// Carry, stretcher history and tracker all describe the old place, so they are dropped; the new
// seekGeneration tells snapshot readers a jump happened.
void PracticeEngine::restartStream (double newPosition) noexcept
{
    position = newPosition;
    inputFrameCarry = 0.0;
    stretch->reset();
    tracker.restart (newPosition);
    seekGeneration.fetch_add (1);
}

void PracticeEngine::handlePendingCommands() noexcept
{
    if (clipClearRequested.exchange (false))
        clipped = false;

    const int64_t length = audioSong != nullptr ? audioSong->numSamples : 0;
    // exchange consumes the command, so each one takes effect in exactly one block.
    switch (pendingTransport.exchange (none))
    {
        case stopCommand:
            isPlaying = false;
            countInFrame = -1;
            atEnd = false;
            restartStream ((double) restartPosition());
            break;

        case pauseCommand:
            isPlaying = false;
            countInFrame = -1;
            break;

        case playCommand:
            // Play without a loaded song does nothing.
            if (length > 0)
            {
                // Starting from silence, the smoothed values jump straight to their targets rather
                // than gliding from stale ones.
                if (! isPlaying)
                {
                    currentSpeed = targetSpeed.load();
                    currentTranspose = targetTranspose();
                    currentGain = targetGain.load();
                    declick = Declick::fadeIn;
                }
                // Play after the end restarts from restartPosition(), e.g. the loop start.
                if (atEnd)
                {
                    restartStream ((double) restartPosition());
                    atEnd = false;
                }
                const bool starting = ! isPlaying;
                isPlaying = true;
                // Only a real start counts in; play while already playing leaves the song running.
                if (starting)
                    startCountInIfDue();
            }
            break;

        default:
            break;
    }

    if (seekPending.exchange (false))
    {
        // Clamped to [0, length]; e.g. length 1000 and a seek to 1500 land on 1000 and set atEnd.
        const int64_t target = std::clamp<int64_t> (pendingSeekSample.load(), 0, std::max<int64_t> (length, 0));
        atEnd = length > 0 && target >= length;
        countInFrame = -1; // a jump ends the count-in: playback goes on from there
        restartStream ((double) target);
        if (isPlaying)
            declick = Declick::fadeIn;  // the previous block faded out
    }
}

//==============================================================================
void PracticeEngine::processBlock (float* const* channels, int numChannels, int numFrames, bool nonRealtime) noexcept
{
    // Media is swapped first so any commands below act on the new song.
    handlePendingSongSwap();

    // A jump while sound plays would cut the signal: this block fades out what
    // plays, and the commands take effect at the next one.
    if (isPlaying && ! nonRealtime && ! commandsHeldForFade && discontinuityPending())
    {
        // The flag makes the next block take the else branch even though the command is still
        // pending. Offline rendering skips the fade.
        commandsHeldForFade = true;
        declick = Declick::fadeOut;
    }
    else
    {
        commandsHeldForFade = false;
        handlePendingCommands();
    }

    // Everything starts silent: channels past the second and frames left unrendered stay at zero.
    for (int c = 0; c < numChannels; ++c)
        std::fill (channels[c], channels[c] + std::max (numFrames, 0), 0.0f);

    if (nonRealtime || ! isPlaying || audioSong == nullptr || audioSong->numSamples <= 0 || numFrames <= 0)
    {
        meters.fallBack();
        blockPeakLeft = blockPeakRight = 0.0f;
        blockStemPeaks.fill (0.0f);
        declick = Declick::none;
        // `nonRealtime` marks the snapshot as an offline bypass while no sound is made.
        publishSnapshot (nonRealtime);
        return;
    }

    blockPeakLeft = blockPeakRight = 0.0f;
    blockStemPeaks.fill (0.0f);

    // The song starts in the block where the count-in ends, at the frame after
    // it, fading in over what is left of the block.
    int songStart = 0;
    if (countInFrame >= 0)
    {
        songStart = renderCountIn (channels, numChannels, numFrames);
        // If the count-in fills the block exactly, no frame is left, so the switch waits: next
        // block renderCountIn takes 0 frames and the song starts at frame 0. E.g. total 1000, at
        // 800, block 512: 200 click frames, then 312 song frames fading in.
        if (countInFrame >= countInTotal && songStart < numFrames)
        {
            countInFrame = -1;
            declick = Declick::fadeIn;
        }
    }
    float* songChannels[2] = { nullptr, nullptr };
    // Only the first two device channels carry the song.
    const int songChannelCount = channels != nullptr ? std::min (numChannels, 2) : 0;
    for (int c = 0; c < songChannelCount; ++c)
        songChannels[c] = channels[c] + songStart;
    const int songFrames = numFrames - songStart;
    // Pieces are at most maxBlockSize because the work buffers hold no more; reaching the end
    // clears isPlaying and stops the loop, leaving the rest silent.
    for (int offset = 0; offset < songFrames && isPlaying;)
    {
        const int frames = std::min (songFrames - offset, maxBlockSize);
        renderPiece (songChannels, songChannelCount, offset, frames, songFrames);
        offset += frames;
    }
    // A fade lasts exactly one device block.
    declick = Declick::none;

    // After a fade-out the snapshot keeps what the control side published (the
    // seek target, for one) until the command has taken effect.
    if (! commandsHeldForFade)
        publishSnapshot (false);
}

void PracticeEngine::startCountInIfDue() noexcept
{
    // restartPosition() is A only for a loop that plays.
    const int64_t loopStart = restartPosition();
    if (! countInEnabled.load (std::memory_order_relaxed) || ! loopEnabled.load (std::memory_order_relaxed)
        || loopStart != loopStartSample.load (std::memory_order_relaxed))
        return;
    CountInSettings settings;
    settings.bpm = countInBpm.load (std::memory_order_relaxed);
    settings.clicks = countInClicks.load (std::memory_order_relaxed);
    settings.atSongTempo = countInAtSongTempo.load (std::memory_order_relaxed);
    countInPlayingBpm = countInTempo (settings, songTempoBpm.load (std::memory_order_relaxed),
                                      targetSpeed.load (std::memory_order_relaxed));
    countInPlayingClicks = settings.clicks;
    // The frame where a click after the last would begin, so the count-in lasts exactly `clicks`
    // beats.
    countInTotal = countInBeatFrame (countInPlayingClicks, countInPlayingBpm, sampleRate);
    countInFrame = 0;
    countInBeat = 0;
    countInBeatStart = 0;
    atEnd = false;
    // Sets nothing to fade during the clicks.
    declick = Declick::none; // the song fades in when it starts
    restartStream ((double) loopStart);
}

// Clicks into every device channel until the count-in ends or the block does;
// returns the frames it took.
int PracticeEngine::renderCountIn (float* const* channels, int numChannels, int numFrames) noexcept
{
    // Clamped to [0, numFrames], so a finished count-in takes no frames.
    const int frames = (int) std::clamp<int64_t> (countInTotal - countInFrame, 0, numFrames);
    const float gain = targetGain.load (std::memory_order_relaxed);
    for (int i = 0; i < frames; ++i, ++countInFrame)
    {
        // The beat advances when the frame reaches the next beat's start frame; the last beat runs
        // until countInTotal.
        if (countInBeat + 1 < countInPlayingClicks)
        {
            const int64_t next = countInBeatFrame (countInBeat + 1, countInPlayingBpm, sampleRate);
            if (countInFrame >= next)
            {
                ++countInBeat;
                countInBeatStart = next;
            }
        }
        // Uses the unsmoothed target gain and each beat's own frame offset; beat 0 is flagged
        // separately.
        const float sample = gain * countInClickSample (countInFrame - countInBeatStart, sampleRate, countInBeat == 0);
        for (int c = 0; c < numChannels && channels != nullptr; ++c)
            channels[c][i] = sample;
        // All channels get the same click, so the right peak copies the left.
        blockPeakLeft = std::max (blockPeakLeft, std::abs (sample));
    }
    blockPeakRight = blockPeakLeft;
    // Count-in frames count as rendered like song frames.
    renderedFrames += frames;
    return frames;
}

// A solo on an empty slot is ignored, matching isStemAudible.
bool PracticeEngine::anyPresentStemSoloed() const noexcept
{
    for (int k = 0; k < stemSlotCount; ++k)
    {
        const auto& stem = audioStems[(size_t) k];
        if (stem != nullptr && stem->numSamples > 0 && stemSolo[(size_t) k].load (std::memory_order_relaxed))
            return true;
    }
    return false;
}

bool PracticeEngine::isStemAudible (int slot, bool anySolo) const noexcept
{
    // Mute wins over solo; a solo on an empty slot does not silence the others.
    const auto& stem = audioStems[(size_t) slot];
    if (stem == nullptr || stem->numSamples <= 0 || stemMuted[(size_t) slot].load (std::memory_order_relaxed))
        return false;
    return ! anySolo || stemSolo[(size_t) slot].load (std::memory_order_relaxed);
}

void PracticeEngine::gatherSources (MixSources& sources) noexcept
{
    // Needs a loaded song: renderPiece runs only after processBlock has checked audioSong.
    const AudioFileData& song = *audioSong;
    sources.song = FrameSource::of (song);
    sources.stemsMode = sourceMode.load (std::memory_order_relaxed) == (int32_t) AudioSourceMode::stems;
    sources.stemCount = 0;

    if (! sources.stemsMode)
    {
        noActiveStems = false;
        song.requestPrefetch ((int64_t) std::floor (position));
        return;
    }

    const bool anySolo = anyPresentStemSoloed();
    // Stem offsets are in song-rate frames; the ratio turns song frames into stem frames, e.g. a
    // 48000 Hz stem in a 44100 Hz song at position 44100, offset 0, prefetches frame 48000.
    const double songRate = songRateOf (audioSong);
    for (int k = 0; k < stemSlotCount; ++k)
    {
        if (! isStemAudible (k, anySolo))
            continue;

        const AudioFileData* stem = audioStems[(size_t) k].get();
        auto& entry = sources.stems[(size_t) sources.stemCount++];
        entry.audio = FrameSource::of (*stem);
        entry.gain = stemGain[(size_t) k].load (std::memory_order_relaxed);
        entry.ratio = stem->sampleRate > 0.0 ? stem->sampleRate / songRate : 1.0;
        entry.offset = (double) stemOffsetSamples[(size_t) k].load (std::memory_order_relaxed);
        entry.length = stem->numSamples;
        entry.slot = k;
        const auto at = (int64_t) std::llround (entry.ratio * (position - entry.offset));
        // Clamped so a position before the stem's offset asks for frame 0.
        stem->requestPrefetch (std::clamp<int64_t> (at, 0, stem->numSamples - 1));
    }
    // True only in stems mode with no audible stem.
    noActiveStems = sources.stemCount == 0;
}

void PracticeEngine::renderPiece (float* const* channels, int numChannels, int offset, int n, int blockFrames) noexcept
{
    const AudioFileData& song = *audioSong;
    const double songRate = songRateOf (audioSong);
    const int64_t length = song.numSamples;

    // Speed and gain follow their targets with a 50 ms time constant; the gain
    // moves along a straight line inside the piece, so a change never steps.
    const double k = 1.0 - std::exp (-(double) n / (smoothingSeconds * sampleRate));
    const double speedTarget = targetSpeed.load (std::memory_order_relaxed);
    currentSpeed += (speedTarget - currentSpeed) * k;
    // Snapping makes the value reach its target exactly instead of approaching it forever.
    if (std::abs (speedTarget - currentSpeed) < 0.0001)
        currentSpeed = speedTarget;
    const double transposeTarget = targetTranspose();
    currentTranspose += (transposeTarget - currentTranspose) * k;
    if (std::abs (transposeTarget - currentTranspose) < 0.0001)
        currentTranspose = transposeTarget;
    const float gainFrom = currentGain;
    const float gainTarget = targetGain.load (std::memory_order_relaxed);
    currentGain += (gainTarget - currentGain) * (float) k;
    if (std::abs (gainTarget - currentGain) < 1.0e-5f)
        currentGain = gainTarget;
    const float gainTo = currentGain;

    LoopBounds loop;
    loop.start = loopStartSample.load (std::memory_order_relaxed);
    loop.end = loopEndSample.load (std::memory_order_relaxed);
    // A loop outside the song or shorter than the minimum is ignored and playback runs to the end.
    loop.valid = loopEnabled.load (std::memory_order_relaxed) && loop.end - loop.start >= minimumLoopLength (audioSong)
                 && loop.end <= length && loop.start >= 0;

    // The carry keeps the long-run input rate exactly speed x output rate.
    const double wanted = (double) n * currentSpeed + inputFrameCarry;
    // E.g. n = 512 at speed 0.8: 409.6 wanted, 409 read, 0.6 carried; the next piece wants 410.2
    // and reads 410.
    const int m = (int) std::min (std::floor (wanted), (double) inputLeft.size());
    inputFrameCarry = wanted - (double) m;

    MixSources sources;
    gatherSources (sources);
    renderer.render (sources, loop, length, songRate, songRate / sampleRate, position, inputLeft.data(),
                     inputRight.data(), m, tracker);
    // The tracker records the m input frames just read, which heardPosition later uses.
    tracker.advance (m);
    const auto& peaks = renderer.stemPeaks();
    // Stem peaks keep the maximum over all pieces of the device block.
    for (size_t slot = 0; slot < peaks.size(); ++slot)
        blockStemPeaks[slot] = std::max (blockStemPeaks[slot], peaks[slot]);

    const float* inputs[2] = { inputLeft.data(), inputRight.data() };
    float* outputs[2] = { outputLeft.data(), outputRight.data() };
    // Pitch ratio is 2^(semitones/12): +12 gives 2.0, -7 about 0.667; exactly 0 gives 1.0 without
    // calling exp2.
    stretch->setSpeedAndPitch (currentSpeed, currentTranspose == 0.0 ? 1.0 : std::exp2 (currentTranspose / 12.0));
    stretch->setFormantPreserved (formantPreserved.load (std::memory_order_relaxed));
    // Consumes m input frames and produces exactly n output frames.
    stretch->process (inputs, m, outputs, n);

    float* left = channels != nullptr && numChannels > 0 ? channels[0] + offset : nullptr;
    float* right = numChannels > 1 ? channels[1] + offset : nullptr;
    const float gainStep = (gainTo - gainFrom) / (float) n;
    for (int i = 0; i < n; ++i)
    {
        // Using i + 1 makes the last sample of the piece reach gainTo exactly.
        float gain = gainFrom + gainStep * (float) (i + 1);
        if (declick == Declick::fadeIn)
            gain *= (float) (offset + i + 1) / (float) blockFrames;
        else if (declick == Declick::fadeOut)
            gain *= 1.0f - (float) (offset + i + 1) / (float) blockFrames;

        // The last stage before the device: whatever a damaged file or the
        // stretcher made of it, the device gets finite samples within +-4.
        const float l = boundedSample (outputLeft[(size_t) i] * gain);
        const float r = boundedSample (outputRight[(size_t) i] * gain);
        // Checked after bounding, so samples held to the bound still count as clipped.
        if (std::abs (l) > clipThreshold || std::abs (r) > clipThreshold)
            clipped = true;
        const float mono = (l + r) * 0.5f;
        monoMix[(size_t) i] = mono;
        // A stereo or larger device gets both sides; a one-channel device gets the mono mix.
        if (right != nullptr)
        {
            left[i] = l;
            right[i] = r;
        }
        else if (left != nullptr)
        {
            left[i] = mono;
        }
        blockPeakLeft = std::max (blockPeakLeft, std::abs (l));
        blockPeakRight = std::max (blockPeakRight, std::abs (r));
    }

    renderedFrames += n;
    // Meters see the mono mix whatever the device's channel count.
    meters.push (monoMix.data(), n);

    // Past the end, play out what the stretcher still holds, then stop there.
    if (! loop.valid && position >= (double) length && heardPosition() >= (double) length)
    {
        position = (double) length;
        isPlaying = false;
        atEnd = true;
    }
}

double PracticeEngine::heardPosition() const noexcept
{
    // Input latency is counted in input frames, output latency in output frames;
    // each output frame stands for `speed` input frames.
    const double latency = (double) stretch->inputLatencySamples() + currentSpeed * (double) stretch->outputLatencySamples();
    // E.g. speed 0.5 with 1024 input and 2048 output latency frames: 1024 + 0.5 × 2048 = 2048
    // input frames behind `position`.
    return tracker.heard (position, latency, songRateOf (audioSong) / sampleRate);
}

void PracticeEngine::publishSnapshot (bool offline) noexcept
{
    // Never waits for a reader: a busy lock skips this publish and a later block publishes again.
    if (! snapshotLock.tryEnter())
        return;

    const int64_t length = audioSong != nullptr ? audioSong->numSamples : 0;
    if (audioSong == nullptr)
        snapshot.playheadSample = 0;
    else if (atEnd)
        snapshot.playheadSample = length;
    else
        snapshot.playheadSample = std::clamp<int64_t> ((int64_t) std::llround (heardPosition()), 0, length);

    snapshot.numSamples = length;
    snapshot.sampleRate = songRateOf (audioSong);
    snapshot.renderedFrames = renderedFrames;
    snapshot.publishedAtMs = juce::Time::getMillisecondCounterHiRes();
    snapshot.speed = currentSpeed;
    snapshot.transposeSemitones = currentTranspose;
    snapshot.formantPreserved = formantPreserved.load (std::memory_order_relaxed);
    snapshot.stretcherBypassed = stretch->playedDirectly();
    snapshot.loopPasses = tracker.wrapCount();
    snapshot.isPlaying = isPlaying;
    snapshot.countingIn = countInFrame >= 0;
    snapshot.atEnd = atEnd;
    snapshot.loopEnabled = loopEnabled.load (std::memory_order_relaxed);
    snapshot.loopStartSample = loopStartSample.load (std::memory_order_relaxed);
    snapshot.loopEndSample = loopEndSample.load (std::memory_order_relaxed);
    snapshot.seekGeneration = seekGeneration.load (std::memory_order_relaxed);
    snapshot.clipped = clipped;
    snapshot.offlineBypass = offline;
    snapshot.stemMixActive = sourceMode.load (std::memory_order_relaxed) == (int32_t) AudioSourceMode::stems;
    if (snapshot.stemMixActive)
    {
        const bool anySolo = anyPresentStemSoloed();
        // Recomputed here so a mute or solo change shows while stopped, when gatherSources does
        // not run.
        noActiveStems = true;
        for (int k = 0; k < stemSlotCount && noActiveStems; ++k)
            noActiveStems = ! isStemAudible (k, anySolo);
    }
    else
    {
        noActiveStems = false;
    }
    snapshot.noActiveStems = noActiveStems;
    snapshot.peakLeft = blockPeakLeft;
    snapshot.peakRight = blockPeakRight;
    snapshot.stemPeaks = blockStemPeaks;
    snapshot.spectrumBands = meters.bands();
    snapshot.waveform = meters.waveform();

    snapshotLock.exit();
}

} // namespace cvt::tunewright
