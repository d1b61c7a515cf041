// ONNX Runtime loaded at run time from the library the program carries, and its
// C API table. The library stays loaded as long as this object lives; the
// acoustic model's sessions are made through api().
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
    // False with a user-facing sentence when the library cannot be loaded or does
    // not offer the API version the program was built against.
    bool load (const juce::File& libraryFile, juce::String& error);

    const OrtApi* api() const noexcept { return ortApi; }
    juce::String versionString() const { return version; }

private:
    platform::DynamicLibrary library;
    const OrtApi* ortApi = nullptr;
    juce::String version;
};

} // namespace cvt::tunewright::align
