// One audio file (the song or a stem) as an immutable record shared by the
// processor, the practice engine, analysis jobs and the views. File records
// stream from disk through their StreamState; records made from memory hold
// the whole signal. Created only by AudioFileLoader.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace cvt::tunewright
{

struct AudioFileData
{
    class StreamState;

    // The unit of streaming, of hash reads (in bytes) and of analysis chunking.
    static constexpr int64_t pageLength = 65536;
    static constexpr int overviewBins = 2048;

    juce::String path;
    juce::String fileName;
    juce::String contentHash;
    double sampleRate = 44100.0;
    int numChannels = 2;
    int64_t numSamples = 0;
    std::vector<float> left;
    std::vector<float> right;
    std::vector<float> overviewPeaks;
    std::shared_ptr<StreamState> stream;

    bool isFileRecord() const noexcept { return stream != nullptr; }

    // Audio thread only: never blocks or allocates. Outside 0 <= sample < numSamples
    // it writes silence and returns true. A file record whose page is not cached
    // writes silence, asks the stream for that position and returns false.
    bool readSampleLockFree (int64_t sample, float& outLeft, float& outRight) const noexcept;

    // Audio thread, as readSampleLockFree for `count` frames from `start`: writes
    // them to outLeft and outRight and returns how many were read. Fewer than
    // `count` means the frame after them was not cached: it is written as silence
    // and asked for; the frames after it are left as they were. A streamed
    // record's page is held once for all the frames read from it.
    int64_t readRangeLockFree (int64_t start, int64_t count, float* outLeft, float* outRight) const noexcept;

    // Audio thread: asks the stream thread to cache the pages around `sample`.
    void requestPrefetch (int64_t sample) const noexcept;

    // Message thread: keeps the two pages at the loop start cached while enabled.
    void setLoopPrefetch (int64_t loopStartSample, bool enabled) const;

    // Message thread: caches the page holding `sample`, the next one and the loop
    // pages before returning, so that playback starting there is not silent.
    void primeSampleBlocking (int64_t sample) const;

    // Analysis threads: the mono mix (L + R) / 2 of [start, start + count), cut at
    // the end of the file. False for an empty range or a failed read.
    bool readMonoRange (int64_t start, int64_t count, std::vector<float>& out) const;

    // Message thread: peak of one of the 2,048 bins in 0 ... 1; 0 outside them.
    float getOverviewPeak (int bin) const noexcept;
    bool isOverviewReady() const noexcept;
};

using AudioFileDataPtr = std::shared_ptr<const AudioFileData>;

} // namespace cvt::tunewright
