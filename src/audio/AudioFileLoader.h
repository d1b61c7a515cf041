// Creates AudioFileData records: from a file (validated, hashed, streamed from
// disk) or from sample buffers already in memory. Called by the processor on the
// message thread, by tunewright-cli and by tests.
#pragma once

#include "audio/AudioFileData.h"

#include <atomic>

namespace cvt::tunewright
{

struct AudioLoadResult
{
    bool ok = false;
    AudioFileDataPtr data;
    juce::String error;
};

// Lets the thread that asked for a load follow it and stop it while a worker
// reads the file; the loader only reads cancelled and writes progress.
struct AudioLoadControl
{
    std::atomic<bool> cancelled { false };
    std::atomic<float> progress { 0.0f }; // 0..1 of the reading done
};

namespace AudioFileLoader
{
    inline const char* const cancelledMessage = "Loading was cancelled.";

    // Reads the whole file once for its SHA-256 and decodes the first page (and
    // the second, for files longer than one page) before returning. A cancelled
    // load fails with cancelledMessage and leaves nothing running.
    AudioLoadResult loadFromFile (const juce::File& file, AudioLoadControl* control = nullptr);

    // Either pointer may be null; samples are bounded as file pages are
    // (audio/SampleBounds.h): non-finite ones become 0.
    AudioFileDataPtr createFromMemory (const float* left, const float* right, int64_t numSamples,
                                       double sampleRate, const juce::String& name);
}

} // namespace cvt::tunewright
