#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

namespace cvt::tunewright::platform
{

DynamicLibrary::~DynamicLibrary() { close(); }

bool DynamicLibrary::open (const juce::File& file, juce::String& error)
{
    close();
    dlerror();
    handle = dlopen (file.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        const char* reason = dlerror();
        error = reason != nullptr ? juce::String::fromUTF8 (reason) : juce::String ("unknown error");
        return false;
    }
    return true;
}

void DynamicLibrary::close()
{
    if (handle != nullptr)
        dlclose (handle);
    handle = nullptr;
}

void* DynamicLibrary::findSymbol (const char* name) const
{
    return handle != nullptr ? dlsym (handle, name) : nullptr;
}

} // namespace cvt::tunewright::platform
