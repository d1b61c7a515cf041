// The practice engine's control side: every operation here runs on the message
// thread, stores settings in atomics, posts commands, swaps media under the
// source lock and primes the streamed pages that playback will need.
#include "audio/PracticeEngine.h"

#include "audio/RubberBandStretchEngine.h"

#include <algorithm>
#include <cmath>

namespace cvt::tunewright
{
namespace
{
// Rate assumed by songRateOf when there is no song or the song's rate is not positive. It keeps
// stem ratios and the minimum loop length defined.
constexpr double defaultSongRate = 44100.0;

// Valid slots are 0 ... stemSlotCount - 1. Every per-slot setter below returns without effect for
// any other slot.
bool isValidSlot (int slot) noexcept
{
    return slot >= 0 && slot < stemSlotCount;
}

// A song sample as a sample of a stem with its own rate and start offset,
// clamped into the stem (for priming and prefetching).
int64_t stemSampleFor (int64_t songSample, const AudioFileData& stem, double songRate, int64_t offset) noexcept
{
    // A stem whose rate is zero or negative gets ratio 1, so its samples are treated as song
    // samples.
    const double ratio = stem.sampleRate > 0.0 ? stem.sampleRate / songRate : 1.0;
    // Example: a 48 kHz stem with offset 4410 on a 44.1 kHz song. Song sample 44100 maps to (44100
    // - 4410) * 48000 / 44100 = 43200. A song sample before the offset gives a negative value,
    // which the clamp below raises to 0.
    const auto mapped = (int64_t) std::llround (ratio * (double) (songSample - offset));
    // The upper bound is max(numSamples - 1, 0), so an empty stem maps every song sample to 0.
    return std::clamp<int64_t> (mapped, 0, std::max<int64_t> (stem.numSamples - 1, 0));
}
} // namespace

PracticeEngine::PracticeEngine() : PracticeEngine (std::make_unique<RubberBandStretchEngine>())
{
}

PracticeEngine::PracticeEngine (std::unique_ptr<ITimeStretchEngine> stretcher) : stretch (std::move (stretcher))
{
    // The {} initialiser sets stemGain to 0, so unity gain has to be stored explicitly. Mute, solo
    // and offsets can stay at their zero defaults.
    for (auto& gain : stemGain)
        gain.store (1.0f);
    // Buffers for 512-frame blocks, so that a block before prepare() is safe
    // (the Rubber Band stretcher prepares itself for 44.1 kHz when made).
    sizeBuffers();
}

PracticeEngine::~PracticeEngine() = default;

//==============================================================================
void PracticeEngine::notify()
{
    // onMixChanged may be empty. Setters call this after their stores, so the callback reads the
    // new values.
    if (onMixChanged)
        onMixChanged();
}

AudioFileDataPtr PracticeEngine::songCopy() const
{
    // The shared record is copied under sourceLock, so the caller keeps its own reference even if
    // setSong replaces controlSong right after.
    const SpinLock::ScopedLockType lock (sourceLock);
    return controlSong;
}

double PracticeEngine::songRateOf (const AudioFileDataPtr& song) const noexcept
{
    return song != nullptr && song->sampleRate > 0.0 ? song->sampleRate : defaultSongRate;
}

int64_t PracticeEngine::minimumLoopLength (const AudioFileDataPtr& song) const noexcept
{
    // This is a quarter second of song: 11025 samples at 44.1 kHz, 12000 at 48 kHz. With no song
    // it is 11025.
    return (int64_t) std::floor (songRateOf (song) * 0.25);
}

void PracticeEngine::primeAllActiveSources (int64_t songSample)
{
    // The records are copied under the lock. The local references then keep them alive through the
    // blocking decodes below, even if setSong swaps them meanwhile.
    AudioFileDataPtr song;
    std::array<AudioFileDataPtr, stemSlotCount> stems;
    {
        const SpinLock::ScopedLockType lock (sourceLock);
        song = controlSong;
        stems = controlStems;
    }
    // Decoding happens here, with no lock held, so the audio thread keeps running.
    if (song != nullptr)
        song->primeSampleBlocking (songSample);
    const double rate = songRateOf (song);
    // Each stem is primed at the song sample mapped through its own rate and offset, not at the
    // raw song sample.
    for (int k = 0; k < stemSlotCount; ++k)
        if (const auto& stem = stems[(size_t) k])
            stem->primeSampleBlocking (stemSampleFor (songSample, *stem, rate, stemOffsetSamples[(size_t) k].load()));
}

void PracticeEngine::updateLoopPrefetchAllSources (int64_t loopStart, bool enabled)
{
    // It copies under the lock for the same reason as primeAllActiveSources. setLoopPrefetch is
    // then called with no lock held.
    AudioFileDataPtr song;
    std::array<AudioFileDataPtr, stemSlotCount> stems;
    {
        const SpinLock::ScopedLockType lock (sourceLock);
        song = controlSong;
        stems = controlStems;
    }
    if (song != nullptr)
        song->setLoopPrefetch (loopStart, enabled);
    const double rate = songRateOf (song);
    for (int k = 0; k < stemSlotCount; ++k)
        if (const auto& stem = stems[(size_t) k])
            stem->setLoopPrefetch (stemSampleFor (loopStart, *stem, rate, stemOffsetSamples[(size_t) k].load()), enabled);
}

void PracticeEngine::publishLoop()
{
    // The three loop values are copied together under snapshotLock, so getSnapshot never returns A
    // from one call and B from another.
    const SpinLock::ScopedLockType lock (snapshotLock);
    snapshot.loopEnabled = loopEnabled.load();
    snapshot.loopStartSample = loopStartSample.load();
    snapshot.loopEndSample = loopEndSample.load();
}

void PracticeEngine::switchLoopOff()
{
    // A and B stay stored, so enabling the loop again reuses them. The function does not notify;
    // each caller decides whether to.
    loopEnabled.store (false);
    updateLoopPrefetchAllSources (loopStartSample.load(), false);
    publishLoop();
}

void PracticeEngine::drainRetired (bool includingSong)
{
    RetiredMedia::Slots released;
    AudioFileDataPtr releasedSong;
    {
        const SpinLock::ScopedLockType lock (sourceLock);
        retired.takeAll (released);
        // setStemAudio passes false, so a retired song stays parked until the next setSong drains
        // it.
        if (includingSong)
            releasedSong = std::move (retiredSong);
    }
    // The records die here, on the message thread, when these locals go.
}

//==== Transport ================================================================
void PracticeEngine::play()
{
    // One atomic holds one command. A command the audio thread has not yet taken is overwritten by
    // the next one.
    pendingTransport.store (playCommand);
}

void PracticeEngine::pause()
{
    pendingTransport.store (pauseCommand);
}

void PracticeEngine::stop()
{
    pendingTransport.store (stopCommand);
}

void PracticeEngine::togglePlayPause()
{
    // It decides from the last published snapshot, that is, the state the audio thread last
    // reported, not a command still pending.
    pendingTransport.store (getSnapshot().isPlaying ? pauseCommand : playCommand);
}

void PracticeEngine::seekToSample (int64_t sample)
{
    const auto song = songCopy();
    const int64_t length = song != nullptr ? song->numSamples : 0;
    // The target is clamped to 0 ... length inclusive, so target == length is a valid seek that
    // marks atEnd below. With no song every seek goes to 0.
    const int64_t target = song != nullptr ? std::clamp<int64_t> (sample, 0, std::max<int64_t> (length, 0)) : 0;

    bool loopSwitchedOff = false;
    // A seek outside [A, B) turns the loop off rather than being pulled back into the loop.
    if (loopEnabled.load() && (target < loopStartSample.load() || target >= loopEndSample.load()))
    {
        loopEnabled.store (false);
        updateLoopPrefetchAllSources (loopStartSample.load(), false);
        loopSwitchedOff = true;
    }

    // Pages at the target are decoded before the seek is posted, so the audio thread finds them
    // ready.
    primeAllActiveSources (target);
    pendingSeekSample.store (target);
    // The flag is stored after the sample, so a reader that sees the flag set also reads the new
    // sample.
    seekPending.store (true);

    {
        const SpinLock::ScopedLockType lock (snapshotLock);
        // The snapshot shows the target at once, before the audio thread has taken the seek.
        snapshot.playheadSample = target;
        snapshot.atEnd = length > 0 && target >= length;
        snapshot.loopEnabled = loopEnabled.load();
    }
    if (loopSwitchedOff)
        notify();
}

void PracticeEngine::seekToFraction (double fraction)
{
    const auto song = songCopy();
    if (song == nullptr || song->numSamples <= 0 || ! std::isfinite (fraction))
        return;
    // Example: 0.5 of 1,000,000 samples seeks to 500000. Fractions outside 0 ... 1 go to the ends.
    seekToSample ((int64_t) std::llround (std::clamp (fraction, 0.0, 1.0) * (double) song->numSamples));
}

void PracticeEngine::skipSeconds (double seconds)
{
    const auto current = getSnapshot();
    if (current.numSamples <= 0 || current.sampleRate <= 0.0 || ! std::isfinite (seconds))
        return;
    // Example: -5 s at 44100 Hz from playhead 100000 gives -120500, which seekToSample clamps to
    // 0.
    seekToSample (current.playheadSample + (int64_t) std::llround (seconds * current.sampleRate));
}

void PracticeEngine::setSpeed (double speed)
{
    if (! std::isfinite (speed))
        return;
    // Example: 2.0 is stored as 1.5 and 0.1 as 0.25. getSpeed returns this target, not the
    // smoothed speed.
    targetSpeed.store (std::clamp (speed, minSpeed, maxSpeed));
    notify();
}

void PracticeEngine::setOutputGainLinear (float gain)
{
    if (! std::isfinite (gain))
        return;
    // The gain is held within silence ... maxOutputGain; non-finite values are ignored.
    targetGain.store (std::clamp (gain, 0.0f, maxOutputGain));
    notify();
}

void PracticeEngine::clearClipIndicator()
{
    clipClearRequested.store (true);
}

double PracticeEngine::getSpeed() const noexcept
{
    return targetSpeed.load();
}

void PracticeEngine::setTranspose (int semitones, double cents)
{
    // A non-finite cents value rejects the whole call, semitones included.
    if (! std::isfinite (cents))
        return;
    transposeSemitones.store (std::clamp (semitones, -maxTransposeSemitones, maxTransposeSemitones));
    transposeCents.store (std::clamp (cents, -maxTransposeCents, maxTransposeCents));
    notify();
}

int PracticeEngine::getTransposeSemitones() const noexcept
{
    return transposeSemitones.load();
}

double PracticeEngine::getTransposeCents() const noexcept
{
    return transposeCents.load();
}

void PracticeEngine::setFormantPreserved (bool preserved)
{
    formantPreserved.store (preserved);
    notify();
}

bool PracticeEngine::isFormantPreserved() const noexcept
{
    return formantPreserved.load();
}

float PracticeEngine::getOutputGainLinear() const noexcept
{
    return targetGain.load();
}

TransportSnapshot PracticeEngine::getSnapshot() const
{
    const SpinLock::ScopedLockType lock (snapshotLock);
    return snapshot;
}

AudioFileDataPtr PracticeEngine::getSong() const
{
    return songCopy();
}

const char* PracticeEngine::getStretchBackendName() const
{
    return stretch->backendName();
}

//==== Loop =====================================================================
bool PracticeEngine::setLoopA (int64_t sample)
{
    const auto song = songCopy();
    if (song == nullptr || song->numSamples <= 0)
        return false;

    // A may equal numSamples, the song's end.
    const int64_t start = std::clamp<int64_t> (sample, 0, song->numSamples);
    loopStartSample.store (start);
    const int64_t end = loopEndSample.load();
    // When B is set and now lies less than the minimum after A, the loop is switched off but A is
    // still stored and true returned. Example at 44.1 kHz: A = 100000 with B = 105000 leaves 5000
    // < 11025.
    if (end > 0 && end - start < minimumLoopLength (song))
        loopEnabled.store (false);

    const bool enabled = loopEnabled.load();
    // Prefetch follows the new A even while the loop is off. Priming happens only when the loop
    // plays.
    updateLoopPrefetchAllSources (start, enabled);
    if (enabled)
        primeAllActiveSources (start);
    publishLoop();
    notify();
    return true;
}

bool PracticeEngine::setLoopB (int64_t sample)
{
    const auto song = songCopy();
    if (song == nullptr || song->numSamples < 1)
        return false;

    const int64_t end = std::clamp<int64_t> (sample, 0, song->numSamples);
    // Unlike setLoopA, a B that is too close to A, or before it, is refused and the old B kept.
    // Example: A = 100000, B = 105000 at 44.1 kHz returns false.
    if (end - loopStartSample.load() < minimumLoopLength (song))
        return false;

    loopEndSample.store (end);
    publishLoop();
    notify();
    return true;
}

bool PracticeEngine::setLoopACurrent()
{
    return setLoopA (getSnapshot().playheadSample);
}

bool PracticeEngine::setLoopBCurrent()
{
    return setLoopB (getSnapshot().playheadSample);
}

bool PracticeEngine::setLoopEnabled (bool enabled)
{
    const auto song = songCopy();
    if (song == nullptr || song->numSamples <= 0)
    {
        // With no song the loop is switched off and false is returned, even for a request to
        // disable it.
        switchLoopOff();
        return false;
    }

    if (! enabled)
    {
        switchLoopOff();
        notify();
        return true;
    }

    const int64_t start = loopStartSample.load();
    const int64_t end = loopEndSample.load();
    // Stored A and B must still fit the song and span the minimum. An unset B of 0 fails here.
    if (start < 0 || end > song->numSamples || end - start < minimumLoopLength (song))
    {
        switchLoopOff();
        return false;
    }

    // Loop prefetch first, so that priming also decodes the loop pages.
    updateLoopPrefetchAllSources (start, true);
    primeAllActiveSources (start);
    loopEnabled.store (true);
    publishLoop();

    // A playhead outside [A, B) posts a seek to A. Unlike seekToSample, this does not move the
    // snapshot's playhead.
    const int64_t playhead = getSnapshot().playheadSample;
    if (playhead < start || playhead >= end)
    {
        pendingSeekSample.store (start);
        seekPending.store (true);
    }
    notify();
    return true;
}

bool PracticeEngine::toggleLoop()
{
    return setLoopEnabled (! loopEnabled.load());
}

void PracticeEngine::clearLoop()
{
    loopEnabled.store (false);
    loopStartSample.store (0);
    loopEndSample.store (0);
    updateLoopPrefetchAllSources (0, false);
    publishLoop();
    notify();
}

//==== Count-in =================================================================
void PracticeEngine::setCountIn (const CountInSettings& settings)
{
    // Values out of range are held by inRange before any of them is stored.
    const auto held = inRange (settings);
    countInBpm.store (held.bpm);
    countInClicks.store (held.clicks);
    countInAtSongTempo.store (held.atSongTempo);
    countInEnabled.store (held.enabled);
}

CountInSettings PracticeEngine::getCountIn() const noexcept
{
    return { countInEnabled.load(), countInBpm.load(), countInClicks.load(), countInAtSongTempo.load() };
}

void PracticeEngine::setSongTempo (double bpm) noexcept
{
    // Non-finite or non-positive tempos are stored as 0, meaning unknown.
    songTempoBpm.store (std::isfinite (bpm) && bpm > 0.0 ? bpm : 0.0);
}

//==== Media and mix ============================================================
void PracticeEngine::setSong (AudioFileDataPtr record, StemPolicy policy)
{
    // Records the audio thread parked from earlier swaps, a retired song included, are freed here
    // before new ones are parked.
    drainRetired (true);

    const bool clearStems = policy == StemPolicy::clearStems;
    if (clearStems)
    {
        for (int k = 0; k < stemSlotCount; ++k)
        {
            stemMuted[(size_t) k].store (false);
            stemSolo[(size_t) k].store (false);
            stemGain[(size_t) k].store (1.0f);
            stemOffsetSamples[(size_t) k].store (0);
        }
        sourceMode.store ((int32_t) AudioSourceMode::original);
    }
    // For either policy the loop, a queued command and a pending seek are dropped, so nothing
    // meant for the old song reaches the new one.
    loopEnabled.store (false);
    loopStartSample.store (0);
    loopEndSample.store (0);
    pendingTransport.store (none);
    seekPending.store (false);

    const int64_t length = record != nullptr ? record->numSamples : 0;
    const double rate = songRateOf (record);

    AudioFileDataPtr previousSong;
    std::array<AudioFileDataPtr, stemSlotCount> previousStems;
    std::array<juce::String, stemSlotCount> previousNames;
    {
        const SpinLock::ScopedLockType lock (sourceLock);
        // The previous records move into locals and die on this thread after the lock is released,
        // never under the spin lock.
        previousSong = std::move (controlSong);
        controlSong = std::move (record);
        if (clearStems)
        {
            for (int k = 0; k < stemSlotCount; ++k)
            {
                previousStems[(size_t) k] = std::move (controlStems[(size_t) k]);
                // The swap leaves empty names in the engine and takes the old strings out to be
                // freed outside the lock.
                std::swap (previousNames[(size_t) k], stemNames[(size_t) k]);
            }
            // The pending flags are set while the lock is held, together with the records they
            // announce.
            stemsSwapPending.store (true);
        }
        songSwapPending.store (true);
    }

    {
        const SpinLock::ScopedLockType lock (snapshotLock);
        snapshot.playheadSample = 0;
        snapshot.numSamples = length;
        snapshot.sampleRate = rate;
        snapshot.isPlaying = false;
        snapshot.atEnd = false;
        snapshot.loopEnabled = false;
        snapshot.loopStartSample = 0;
        snapshot.loopEndSample = 0;
        snapshot.seekGeneration = seekGeneration.load() + 1;
    }
    // The previous song, stems and names are released here, outside both locks.
}

void PracticeEngine::setStemAudio (int slot, AudioFileDataPtr record)
{
    if (! isValidSlot (slot))
        return;

    drainRetired (false);

    // The new record is prefetched and primed before it is published below, so its pages are
    // decoded before the audio thread can reach it.
    if (record != nullptr)
    {
        const double rate = songRateOf (songCopy());
        const int64_t offset = stemOffsetSamples[(size_t) slot].load();
        if (loopEnabled.load())
        {
            const int64_t at = stemSampleFor (loopStartSample.load(), *record, rate, offset);
            record->setLoopPrefetch (at, true);
            record->primeSampleBlocking (at);
        }
        else
        {
            record->setLoopPrefetch (0, false);
        }
        const int64_t playhead = getSnapshot().playheadSample;
        if (playhead > 0 || offset != 0)
            record->primeSampleBlocking (stemSampleFor (playhead, *record, rate, offset));
    }

    AudioFileDataPtr previous;
    {
        const SpinLock::ScopedLockType lock (sourceLock);
        // The old stem moves into `previous` and is released after the lock goes.
        previous = std::move (controlStems[(size_t) slot]);
        controlStems[(size_t) slot] = std::move (record);
        stemsSwapPending.store (true);
    }
}

void PracticeEngine::setStemName (int slot, const juce::String& name)
{
    if (! isValidSlot (slot))
        return;
    // The swap moves the old name into `previous`, which is freed after the lock is released.
    juce::String previous = name;
    {
        const SpinLock::ScopedLockType lock (sourceLock);
        std::swap (stemNames[(size_t) slot], previous);
    }
}

void PracticeEngine::setStemMuted (int slot, bool muted)
{
    if (! isValidSlot (slot))
        return;
    stemMuted[(size_t) slot].store (muted);
    notify();
}

void PracticeEngine::setStemSolo (int slot, bool solo)
{
    if (! isValidSlot (slot))
        return;
    stemSolo[(size_t) slot].store (solo);
    notify();
}

void PracticeEngine::clearAllStemSoloAndMute()
{
    for (int k = 0; k < stemSlotCount; ++k)
    {
        stemMuted[(size_t) k].store (false);
        stemSolo[(size_t) k].store (false);
    }
    notify();
}

void PracticeEngine::setStemGain (int slot, float gain)
{
    if (! isValidSlot (slot) || ! std::isfinite (gain))
        return;
    stemGain[(size_t) slot].store (std::clamp (gain, 0.0f, maxStemGain));
    notify();
}

void PracticeEngine::setStemOffsetSamples (int slot, int64_t offset)
{
    if (! isValidSlot (slot))
        return;
    // The offset is not clamped, so a stem may begin before or after song sample 0.
    stemOffsetSamples[(size_t) slot].store (offset);

    AudioFileDataPtr stem;
    AudioFileDataPtr song;
    {
        const SpinLock::ScopedLockType lock (sourceLock);
        stem = controlStems[(size_t) slot];
        song = controlSong;
    }
    if (stem != nullptr)
    {
        const double rate = songRateOf (song);
        if (loopEnabled.load())
        {
            const int64_t at = stemSampleFor (loopStartSample.load(), *stem, rate, offset);
            stem->setLoopPrefetch (at, true);
            stem->primeSampleBlocking (at);
        }
        // The stem is primed at the playhead under its new offset, so the shifted read position
        // starts on decoded pages.
        stem->primeSampleBlocking (stemSampleFor (getSnapshot().playheadSample, *stem, rate, offset));
    }
    notify();
}

void PracticeEngine::setSourceMode (AudioSourceMode mode)
{
    // Only a switch to stems primes: every source at the playhead and, with the loop on, at A. The
    // mode is stored after priming.
    if (mode == AudioSourceMode::stems)
    {
        primeAllActiveSources (getSnapshot().playheadSample);
        if (loopEnabled.load())
        {
            const int64_t start = loopStartSample.load();
            updateLoopPrefetchAllSources (start, true);
            primeAllActiveSources (start);
        }
    }
    sourceMode.store ((int32_t) mode);
    notify();
}

StemSet PracticeEngine::getStemSet() const
{
    StemSet set;
    set.mode = (AudioSourceMode) sourceMode.load();
    {
        // Names and records are copied under the lock. Mute, solo, gain and offset are read
        // afterwards from their atomics, one by one.
        const SpinLock::ScopedLockType lock (sourceLock);
        for (int k = 0; k < stemSlotCount; ++k)
        {
            set.stems[(size_t) k].name = stemNames[(size_t) k];
            set.stems[(size_t) k].audio = controlStems[(size_t) k];
        }
    }
    for (int k = 0; k < stemSlotCount; ++k)
    {
        auto& stem = set.stems[(size_t) k];
        stem.muted = stemMuted[(size_t) k].load();
        stem.solo = stemSolo[(size_t) k].load();
        stem.gain = stemGain[(size_t) k].load();
        stem.offsetSamples = stemOffsetSamples[(size_t) k].load();
    }
    return set;
}

} // namespace cvt::tunewright
