// Creates AudioFileData records: from a file (validated, hashed, streamed from
// disk) or from sample buffers already in memory. Called by the processor on the
// message thread, by tunewright-cli and by tests.
#pragma once

#include "audio/AudioFileData.h"

namespace cvt::tunewright
{

struct AudioLoadResult
{
    bool ok = false;
    AudioFileDataPtr data;
    juce::String error;
};

namespace AudioFileLoader
{
    // Reads the whole file once for its SHA-256 and decodes the first page (and
    // the second, for files longer than one page) before returning.
    AudioLoadResult loadFromFile (const juce::File& file);

    // Either pointer may be null; non-finite samples become 0.
    AudioFileDataPtr createFromMemory (const float* left, const float* right, int64_t numSamples,
                                       double sampleRate, const juce::String& name);
}

} // namespace cvt::tunewright
