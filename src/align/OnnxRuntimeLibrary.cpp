#include "align/OnnxRuntimeLibrary.h"

#include <onnxruntime_c_api.h>

namespace cvt::tunewright::align
{

bool OnnxRuntimeLibrary::load (const juce::File& libraryFile, juce::String& error)
{
    ortApi = nullptr;
    juce::String reason;
    if (! library.open (libraryFile, reason))
    {
        error = "The alignment runtime could not be loaded from " + libraryFile.getFullPathName() + ": " + reason;
        return false;
    }

    using GetApiBase = const OrtApiBase* (ORT_API_CALL*) ();
    auto getApiBase = reinterpret_cast<GetApiBase> (library.findSymbol ("OrtGetApiBase"));
    const OrtApiBase* base = getApiBase != nullptr ? getApiBase() : nullptr;
    if (base == nullptr)
    {
        library.close();
        error = "The alignment runtime at " + libraryFile.getFullPathName() + " is not an ONNX Runtime library.";
        return false;
    }

    version = juce::String::fromUTF8 (base->GetVersionString());
    ortApi = base->GetApi (ORT_API_VERSION);
    if (ortApi == nullptr)
    {
        library.close();
        error = "The alignment runtime " + version + " does not support API version " + juce::String (ORT_API_VERSION) + ".";
        return false;
    }
    return true;
}

} // namespace cvt::tunewright::align
