// Loading a shared library at run time (dlopen, dlsym, dlclose, dlerror), for
// libraries the program carries but does not link: ONNX Runtime.
#pragma once

#include <juce_core/juce_core.h>

namespace cvt::tunewright::platform
{

class DynamicLibrary
{
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary (const DynamicLibrary&) = delete;
    DynamicLibrary& operator= (const DynamicLibrary&) = delete;

    // Loads with immediate binding and local symbols. On failure `error` holds the
    // loader's reason and the object stays empty.
    bool open (const juce::File& file, juce::String& error);
    void close();
    bool isOpen() const noexcept { return handle != nullptr; }

    void* findSymbol (const char* name) const;

private:
    void* handle = nullptr;
};

} // namespace cvt::tunewright::platform
