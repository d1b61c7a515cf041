/*
 * Streams a long audio file through a small pool of fixed-size pages, so the audio thread can read
 * frames without locks or disk access. The audio side publishes a hazard pointer on the page it
 * reads and re-checks the slot, while the background thread loads pages under pageLock and
 * recycles only pages that no slot or hazard references. A read that misses its page returns
 * silence and records the wanted sample, and the thread's next prefetch pass loads pages around it
 * and around an optional loop start. Between passes the same thread builds a peak overview one
 * page at a time, and a separate reader under analysisLock serves blocking mono reads.
 */
#include "audio/AudioStreamState.h"

#include "audio/AudioFormats.h"
#include "audio/SampleBounds.h"

#include <algorithm>
#include <cmath>

namespace cvt::tunewright
{

std::unique_ptr<juce::AudioFormatReader> createBasicFormatReader (const juce::File& file)
{
    // Every reader this state opens comes through here, one each for streaming, the overview and
    // analysis, so they never share a stream position.
    return openCheckedReader (file);
}

AudioFileData::StreamState::StreamState (const juce::File& f, double rate, int channels, int64_t length)
    : juce::Thread ("TunewrightAudioStream"),
      file (f), sampleRate (rate), numChannels (channels), numSamples (std::max<int64_t> (0, length))
{
    // Every page is allocated at its full length up front, so loading a page later only overwrites
    // samples and never allocates.
    for (auto& page : pages)
    {
        page.left.assign ((size_t) pageLength, 0.0f);
        page.right.assign ((size_t) pageLength, 0.0f);
    }
    pageScratch.setSize (std::max (1, numChannels), (int) pageLength);
}

AudioFileData::StreamState::~StreamState()
{
    // Exit is signalled and the thread woken from its 10 ms wait before stopThread waits up to
    // three seconds; the readers are dropped only after that, so the thread is no longer using
    // them.
    signalThreadShouldExit();
    notify();
    stopThread (3000);
    analysisReader.reset();
    streamReader.reset();
}

int64_t AudioFileData::StreamState::pageCount() const noexcept
{
    // Rounds up, so a final partial page counts; an empty file has 0 pages.
    return (numSamples + pageLength - 1) / pageLength;
}

int64_t AudioFileData::StreamState::clampToFile (int64_t sample) const noexcept
{
    // An empty file clamps every sample to 0.
    return std::clamp<int64_t> (sample, 0, std::max<int64_t> (numSamples - 1, 0));
}

AudioFileData::StreamState::Page* AudioFileData::StreamState::acquireFreePageUnlocked()
{
    // Round-robin from freeCursor, two full turns at most; a page is free only when neither the
    // hazard, the loop slots nor any regular slot points at it. nullptr means every page is in
    // use, and the caller gives up on that load.
    for (int attempt = 0; attempt < 2 * poolSize; ++attempt)
    {
        Page* candidate = &pages[(size_t) freeCursor];
        freeCursor = (freeCursor + 1) % poolSize;

        bool referenced = candidate == readerHazard.load() || candidate == loopSlotA.load() || candidate == loopSlotB.load();
        for (const auto& slot : slots)
            referenced = referenced || candidate == slot.load();
        if (! referenced)
            return candidate;
    }
    return nullptr;
}

bool AudioFileData::StreamState::loadPageIntoSlot (PagePointer& slot, int64_t pageNumber)
{
    if (pageNumber < 0 || pageNumber * pageLength >= numSamples)
        return false;

    const juce::ScopedLock sl (pageLock);

    // The wanted page is already in this slot, so nothing is read.
    if (const Page* current = slot.load(); current != nullptr && current->index.load() == pageNumber)
        return true;

    // The streaming reader is opened on the first load and kept for later ones.
    if (streamReader == nullptr)
        streamReader = createBasicFormatReader (file);
    if (streamReader == nullptr)
        return false;

    Page* page = acquireFreePageUnlocked();
    if (page == nullptr)
        return false;

    const int64_t first = pageNumber * pageLength;
    // The last page may be partial; its tail is zero-filled below, so reads past the real end
    // inside the page see silence.
    const int length = (int) std::min<int64_t> (pageLength, numSamples - first);
    pageScratch.clear();
    if (! streamReader->read (&pageScratch, 0, length, first, true, numChannels > 1))
        return false;

    const float* srcL = pageScratch.getReadPointer (0);
    // For mono files the right channel reads channel 0 again, so every page always has both sides
    // filled.
    const float* srcR = pageScratch.getReadPointer (numChannels > 1 ? 1 : 0);
    for (int i = 0; i < length; ++i)
    {
        page->left[(size_t) i] = boundedSample (srcL[i]);
        page->right[(size_t) i] = boundedSample (srcR[i]);
    }
    std::fill (page->left.begin() + length, page->left.end(), 0.0f);
    std::fill (page->right.begin() + length, page->right.end(), 0.0f);

    // The index is written before the page is published in the slot, so a reader that finds the
    // page there also sees its new number.
    page->index.store (pageNumber);
    slot.store (page);
    return true;
}

bool AudioFileData::StreamState::tryReadFrom (const PagePointer& slot, int64_t pageNumber, int64_t offset,
                                              float& l, float& r) const noexcept
{
    const Page* page = slot.load (std::memory_order_acquire);
    if (page == nullptr)
        return false;

    // Hazard protocol: announce the page, then confirm the slot still holds it with the wanted
    // index. If the loader recycled it in between, the check fails and nothing from it is used.
    readerHazard.store (page);
    if (slot.load() == page && page->index.load() == pageNumber)
    {
        l = page->left[(size_t) offset];
        r = page->right[(size_t) offset];
        readerHazard.store (nullptr);
        return true;
    }
    readerHazard.store (nullptr);
    return false;
}

// The per-frame read's protocol, once for a run of frames within one page: the
// hazard keeps the page from being recycled while the run is copied.
bool AudioFileData::StreamState::tryCopyFrom (const PagePointer& slot, int64_t pageNumber, int64_t offset, int64_t count,
                                              float* l, float* r) const noexcept
{
    const Page* page = slot.load (std::memory_order_acquire);
    if (page == nullptr)
        return false;

    readerHazard.store (page);
    if (slot.load() == page && page->index.load() == pageNumber)
    {
        std::copy_n (page->left.data() + offset, count, l);
        std::copy_n (page->right.data() + offset, count, r);
        readerHazard.store (nullptr);
        return true;
    }
    readerHazard.store (nullptr);
    return false;
}

bool AudioFileData::StreamState::readSampleLockFree (int64_t sample, float& outLeft, float& outRight) const noexcept
{
    // Frames outside the file are silence and count as served, so no prefetch is asked for.
    if (sample < 0 || sample >= numSamples)
    {
        outLeft = outRight = 0.0f;
        return true;
    }

    const int64_t pageNumber = sample / pageLength;
    const int64_t offset = sample % pageLength;
    // The regular slot for this page is tried first, then the two loop slots.
    if (tryReadFrom (slots[(size_t) (pageNumber % slotCount)], pageNumber, offset, outLeft, outRight)
        || tryReadFrom (loopSlotA, pageNumber, offset, outLeft, outRight)
        || tryReadFrom (loopSlotB, pageNumber, offset, outLeft, outRight))
        return true;

    // A miss leaves silence and records the sample for the prefetch thread; false tells the caller
    // this frame was not real audio.
    requestedSample.store (std::min (sample, std::max<int64_t> (numSamples - 1, 0)), std::memory_order_relaxed);
    prefetchRequested.store (true, std::memory_order_relaxed);
    outLeft = outRight = 0.0f;
    return false;
}

int64_t AudioFileData::StreamState::readRangeLockFree (int64_t start, int64_t count, float* outLeft,
                                                      float* outRight) const noexcept
{
    int64_t done = 0;
    while (done < count)
    {
        const int64_t sample = start + done;
        // For example, start -3 and count 10 give 3 silent frames and then reads from frame 0
        // onward.
        if (sample < 0 || sample >= numSamples)
        {
            // Outside the file: silence up to the file's start, or to the end of the range.
            const int64_t silent = sample < 0 ? std::min (count - done, -sample) : count - done;
            std::fill (outLeft + done, outLeft + done + silent, 0.0f);
            std::fill (outRight + done, outRight + done + silent, 0.0f);
            done += silent;
            continue;
        }

        const int64_t pageNumber = sample / pageLength;
        const int64_t offset = sample % pageLength;
        // Each run stops at the page's end or the file's end, so one copy never spans two pages.
        const int64_t n = std::min ({ count - done, pageLength - offset, numSamples - sample });
        float* l = outLeft + done;
        float* r = outRight + done;
        if (! (tryCopyFrom (slots[(size_t) (pageNumber % slotCount)], pageNumber, offset, n, l, r)
               || tryCopyFrom (loopSlotA, pageNumber, offset, n, l, r) || tryCopyFrom (loopSlotB, pageNumber, offset, n, l, r)))
        {
            // As a single read's miss: silence at the missing frame, and the stream asked for it.
            requestedSample.store (sample, std::memory_order_relaxed);
            prefetchRequested.store (true, std::memory_order_relaxed);
            *l = *r = 0.0f;
            // The return value counts only frames that were served; the frame at the miss is set
            // to silence but not counted.
            return done;
        }
        done += n;
    }
    return done;
}

void AudioFileData::StreamState::requestPrefetch (int64_t sample) noexcept
{
    // Unlike a miss, which stores the raw sample, this request is clamped into the file first.
    requestedSample.store (clampToFile (sample), std::memory_order_relaxed);
    prefetchRequested.store (true, std::memory_order_relaxed);
}

void AudioFileData::StreamState::setLoopPrefetch (int64_t loopStart, bool enabled)
{
    loopStartSample.store (loopStart, std::memory_order_relaxed);
    loopPrefetchEnabled.store (enabled, std::memory_order_relaxed);
    if (! enabled)
    {
        // Disabling the loop releases both loop pages at once, so they can be recycled.
        loopSlotA.store (nullptr);
        loopSlotB.store (nullptr);
    }
    notify();
}

void AudioFileData::StreamState::primeSampleBlocking (int64_t sample)
{
    if (numSamples <= 0)
        return;

    const int64_t s = clampToFile (sample);
    requestedSample.store (s, std::memory_order_relaxed);
    const int64_t p = s / pageLength;
    // Loads the current page and the next one synchronously before playback starts, so the first
    // reads do not miss.
    loadPageIntoSlot ((int) (p % slotCount), p);
    if (s + pageLength < numSamples)
        loadPageIntoSlot ((int) ((p + 1) % slotCount), p + 1);

    if (loopPrefetchEnabled.load (std::memory_order_relaxed))
    {
        const int64_t q = clampToFile (loopStartSample.load (std::memory_order_relaxed)) / pageLength;
        loadPageIntoSlot (loopSlotA, q);
        if (q + 1 < pageCount())
            loadPageIntoSlot (loopSlotB, q + 1);
    }
}

void AudioFileData::StreamState::prefetchPass()
{
    const int64_t requested = requestedSample.load (std::memory_order_relaxed);
    // The flag is cleared before the pass, so a miss recorded while the pass runs sets it again
    // and holds off the overview for another pass.
    prefetchRequested.store (false, std::memory_order_relaxed);
    const int64_t current = clampToFile (requested) / pageLength;
    const int64_t count = pageCount();

    // Pages left in slots from where the play position was are let go, so that
    // the pool only ever holds what is needed around here; a read that still
    // holds one keeps it through the hazard until it is done.
    for (int slot = 0; slot < slotCount; ++slot)
    {
        const Page* page = slots[(size_t) slot].load();
        const int64_t held = page != nullptr ? page->index.load() : -1;
        // Pages from one behind to three ahead of the current page stay in their slots; any others
        // are released.
        if (page != nullptr && (held < current - 1 || held > current + 3))
            slots[(size_t) slot].store (nullptr);
    }

    // Four pages from the current one onwards, then one behind for short
    // backward seeks and the interpolator's look-back.
    for (int64_t i = current; i <= std::min (current + 3, count - 1); ++i)
    {
        if (threadShouldExit())
            break;
        loadPageIntoSlot ((int) (i % slotCount), i);
    }
    if (current > 0 && ! threadShouldExit())
        loadPageIntoSlot ((int) ((current - 1) % slotCount), current - 1);

    if (! loopPrefetchEnabled.load (std::memory_order_relaxed) || threadShouldExit())
    {
        loopSlotA.store (nullptr);
        loopSlotB.store (nullptr);
    }
    else
    {
        const int64_t q = clampToFile (loopStartSample.load (std::memory_order_relaxed)) / pageLength;
        loadPageIntoSlot (loopSlotA, q);
        if (q + 1 < count)
            loadPageIntoSlot (loopSlotB, q + 1);
    }
}

bool AudioFileData::StreamState::overviewStep (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& scratch,
                                               int64_t& position)
{
    // Reads one page's worth of frames from `position`, or fewer at the file's end.
    const int length = (int) std::min<int64_t> (pageLength, numSamples - position);
    if (reader.read (&scratch, 0, length, position, true, numChannels > 1))
    {
        // The overview spreads the whole file over 2048 bins; with 2,048,000 frames each bin
        // covers 1000, so frame 1500 falls in bin 1, and binOf clamps to the last bin.
        const double binWidth = numSamples < 1 ? 1.0 : (double) numSamples * (1.0 / 2048.0);
        const float* l = scratch.getReadPointer (0);
        const float* r = scratch.getReadPointer (numChannels > 1 ? 1 : 0);

        auto binOf = [&] (int64_t x) { return (int) std::clamp<int64_t> ((int64_t) ((double) x / binWidth), 0, overviewBins - 1); };
        auto flush = [this] (int bin, float peak)
        {
            const float stored = overviewPeaks[(size_t) bin].load (std::memory_order_relaxed);
            // Peaks only grow and are capped at 1, so a bin shared by two reads keeps the larger
            // value.
            overviewPeaks[(size_t) bin].store (std::min (std::max (stored, peak), 1.0f), std::memory_order_relaxed);
        };

        int bin = binOf (position);
        float running = 0.0f;
        for (int i = 0; i < length; ++i)
        {
            const int frameBin = binOf (position + i);
            if (frameBin != bin)
            {
                flush (bin, running);
                bin = frameBin;
                running = 0.0f;
            }
            running = std::max ({ running, std::abs (boundedSample (l[i])), std::abs (boundedSample (r[i])) });
        }
        flush (bin, running);
    }
    // The position advances even when the read fails, so a bad region is skipped rather than
    // retried forever.
    position += length;
    return position >= numSamples;
}

void AudioFileData::StreamState::run()
{
    auto overviewReader = createBasicFormatReader (file);
    juce::AudioBuffer<float> scratch (std::max (1, numChannels), (int) pageLength);
    int64_t overviewPosition = 0;

    while (! threadShouldExit())
    {
        prefetchPass();

        // The overview waits while a prefetch is pending, so playback pages always come before it;
        // after each wait the loop runs another prefetch pass.
        if (overviewReader == nullptr || overviewPosition >= numSamples
            || prefetchRequested.load (std::memory_order_relaxed) || threadShouldExit())
        {
            wait (10);
            continue;
        }

        if (overviewStep (*overviewReader, scratch, overviewPosition))
        {
            // Once every frame has been scanned, the peaks are marked ready and the overview's
            // reader is closed.
            overviewReady.store (true);
            overviewReader.reset();
        }
    }
}

float AudioFileData::StreamState::getOverviewPeak (int bin) const noexcept
{
    // The unsigned comparison turns a negative bin into a large one, so both ends of the range
    // return 0.
    if ((unsigned) bin >= (unsigned) overviewBins)
        return 0.0f;
    return overviewPeaks[(size_t) bin].load (std::memory_order_relaxed);
}

bool AudioFileData::StreamState::readMonoRange (int64_t start, int64_t count, std::vector<float>& out)
{
    // Trims the range to the file's end; `out` is sized before any read, so on failure it still
    // has the trimmed length.
    const int64_t n = std::min (count, numSamples - start);
    out.resize ((size_t) n);

    const juce::ScopedLock sl (analysisLock);
    if (analysisReader == nullptr)
        analysisReader = createBasicFormatReader (file);
    if (analysisReader == nullptr)
        return false;

    juce::AudioBuffer<float> chunk (std::max (1, numChannels), (int) std::min<int64_t> (pageLength, n));
    for (int64_t done = 0; done < n;)
    {
        const int length = (int) std::min<int64_t> (pageLength, n - done);
        if (! analysisReader->read (&chunk, 0, length, start + done, true, numChannels > 1))
            return false;

        const float* l = chunk.getReadPointer (0);
        // Stereo is averaged to mono; a mono file is copied after bounding.
        if (numChannels > 1)
        {
            const float* r = chunk.getReadPointer (1);
            for (int i = 0; i < length; ++i)
                out[(size_t) (done + i)] = (boundedSample (l[i]) + boundedSample (r[i])) * 0.5f;
        }
        else
        {
            for (int i = 0; i < length; ++i)
                out[(size_t) (done + i)] = boundedSample (l[i]);
        }
        done += length;
    }
    return true;
}

int64_t AudioFileData::StreamState::pageInSlot (int slotIndex) const noexcept
{
    const Page* page = slots[(size_t) slotIndex].load();
    // -1 means the slot holds no page.
    return page != nullptr ? page->index.load() : -1;
}

int64_t AudioFileData::StreamState::pageInLoopSlot (bool second) const noexcept
{
    const Page* page = (second ? loopSlotB : loopSlotA).load();
    return page != nullptr ? page->index.load() : -1;
}

} // namespace cvt::tunewright
