// ONNX Runtime loaded at run time from the library the program carries, and its
// C API table. The library stays loaded as long as this object lives; the
// acoustic model's sessions are made through api(). The emitter uses the
// process-wide copy (sharedOnnxRuntimeApi), which is loaded once per library
// file and kept for the life of the process.
#pragma once

#include "platform/DynamicLibrary.h"

struct OrtApi;

namespace cvt::tunewright::align
{

// The runtime's file name on this platform.
inline constexpr const char* onnxRuntimeLibraryName = "libonnxruntime.so.1";

class OnnxRuntimeLibrary
{
public:
    // False with a user-facing sentence when the library cannot be loaded
    // ("Cannot load ONNX Runtime: " + the loader's reason) or does not offer
    // the API version the program was built against ("ONNX Runtime library is
    // older than this app expects.").
    bool load (const juce::File& libraryFile, juce::String& error);

    const OrtApi* api() const noexcept { return ortApi; }
    juce::String versionString() const { return version; }

private:
    platform::DynamicLibrary library;
    const OrtApi* ortApi = nullptr;
    juce::String version;
};

// The API table of the runtime at `libraryFile`, loaded under a process-wide
// lock the first time it is asked for and never unloaded (sessions made from
// it may live anywhere). A file that failed to load is tried again next time.
const OrtApi* sharedOnnxRuntimeApi (const juce::File& libraryFile, juce::String& error);

} // namespace cvt::tunewright::align
