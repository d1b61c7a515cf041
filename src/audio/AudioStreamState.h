// The streaming page cache behind a file record: a fixed pool of 12 decoded
// pages (6 MiB of stereo) published through atomic slots, read by the audio thread under one
// hazard pointer, and a thread ("TunewrightAudioStream") that decodes the pages
// around the play position and the loop start and builds the peak overview.
// Used by AudioFileData (reads) and AudioFileLoader (creation).
#pragma once

#include "audio/AudioFileData.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>

namespace cvt::tunewright
{

class AudioFileData::StreamState final : public juce::Thread
{
public:
    // A record is read only around its play position and its loop start: the
    // five pages the prefetch keeps there, the two loop pages, the two a seek
    // primes before the prefetch moves on, the page being read and one to
    // decode into.
    static constexpr int poolSize = 12;
    static constexpr int slotCount = 16;

    struct Page
    {
        std::atomic<int64_t> index { -1 };
        std::vector<float> left, right;
    };

    using PagePointer = std::atomic<const Page*>;

    StreamState (const juce::File& file, double sampleRate, int numChannels, int64_t numSamples);
    ~StreamState() override;

    // Makes `slot` point at a page holding page number `pageNumber`, decoding it when
    // needed. Any thread but the audio thread.
    bool loadPageIntoSlot (PagePointer& slot, int64_t pageNumber);
    bool loadPageIntoSlot (int slotIndex, int64_t pageNumber) { return loadPageIntoSlot (slots[(size_t) slotIndex], pageNumber); }

    bool readSampleLockFree (int64_t sample, float& outLeft, float& outRight) const noexcept;
    int64_t readRangeLockFree (int64_t start, int64_t count, float* outLeft, float* outRight) const noexcept;
    void requestPrefetch (int64_t sample) noexcept;
    void setLoopPrefetch (int64_t loopStart, bool enabled);
    void primeSampleBlocking (int64_t sample);
    bool readMonoRange (int64_t start, int64_t count, std::vector<float>& out);
    float getOverviewPeak (int bin) const noexcept;
    bool isOverviewReady() const noexcept { return overviewReady.load(); }

    // For tests: the page number a slot holds now, or -1.
    int64_t pageInSlot (int slotIndex) const noexcept;
    int64_t pageInLoopSlot (bool second) const noexcept;

    void run() override;

    const juce::File file;
    const double sampleRate;
    const int numChannels;
    const int64_t numSamples;

private:
    Page* acquireFreePageUnlocked();
    int64_t pageCount() const noexcept;
    int64_t clampToFile (int64_t sample) const noexcept;
    bool tryReadFrom (const PagePointer& slot, int64_t pageNumber, int64_t offset, float& l, float& r) const noexcept;
    bool tryCopyFrom (const PagePointer& slot, int64_t pageNumber, int64_t offset, int64_t count, float* l,
                      float* r) const noexcept;
    void prefetchPass();
    bool overviewStep (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& scratch, int64_t& position);

    std::array<Page, poolSize> pages;
    int freeCursor = 0;
    std::array<PagePointer, slotCount> slots {};
    PagePointer loopSlotA { nullptr };
    PagePointer loopSlotB { nullptr };
    mutable PagePointer readerHazard { nullptr };

    mutable std::atomic<int64_t> requestedSample { 0 };
    std::atomic<int64_t> loopStartSample { 0 };
    std::atomic<bool> loopPrefetchEnabled { false };
    mutable std::atomic<bool> prefetchRequested { false };

    std::array<std::atomic<float>, overviewBins> overviewPeaks {};
    std::atomic<bool> overviewReady { false };

    juce::CriticalSection pageLock;
    std::unique_ptr<juce::AudioFormatReader> streamReader;
    juce::AudioBuffer<float> pageScratch;

    juce::CriticalSection analysisLock;
    std::unique_ptr<juce::AudioFormatReader> analysisReader;
};

// A reader for `file` through the program's formats (WAV, AIFF, FLAC, Ogg Vorbis,
// MP3 through libmpg123), made only after its header check passes
// (openCheckedReader in audio/AudioFormats.h), or null.
std::unique_ptr<juce::AudioFormatReader> createBasicFormatReader (const juce::File& file);

} // namespace cvt::tunewright
