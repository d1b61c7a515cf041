/*
 * Opens the runtime library, finds its API entry point and asks it for the API version the program
 * was compiled against. sharedOnnxRuntimeApi keeps one loaded library per full path in a
 * process-wide map that is never freed, and hands out its API table under a lock.
 */
#include "align/OnnxRuntimeLibrary.h"

#include <onnxruntime_c_api.h>

#include <map>
#include <memory>
#include <mutex>

namespace cvt::tunewright::align
{

bool OnnxRuntimeLibrary::load (const juce::File& libraryFile, juce::String& error)
{
    // Cleared first, so api() returns null after any failed load.
    ortApi = nullptr;
    juce::String reason;
    if (! library.open (libraryFile, reason))
    {
        // Falls back to the file's path when the loader gives no reason.
        error = "Cannot load ONNX Runtime: " + (reason.isNotEmpty() ? reason : libraryFile.getFullPathName());
        return false;
    }

    using GetApiBase = const OrtApiBase* (ORT_API_CALL*) ();
    auto getApiBase = reinterpret_cast<GetApiBase> (library.findSymbol ("OrtGetApiBase"));
    const OrtApiBase* base = getApiBase != nullptr ? getApiBase() : nullptr;
    if (base != nullptr)
    {
        version = juce::String::fromUTF8 (base->GetVersionString());
        // The runtime answers null for an API version it does not provide. That case, and a
        // missing entry point, both end with the message below.
        ortApi = base->GetApi (ORT_API_VERSION);
    }
    if (ortApi == nullptr)
    {
        library.close();
        error = "ONNX Runtime library is older than this app expects.";
        return false;
    }
    return true;
}

const OrtApi* sharedOnnxRuntimeApi (const juce::File& libraryFile, juce::String& error)
{
    static std::mutex lock;
    // Deliberately never destroyed: a static map would unload the runtime
    // while the program exits, under sessions other static objects may still
    // hold (and before leak checkers could read its code).
    static auto& loaded = *new std::map<juce::String, std::unique_ptr<OnnxRuntimeLibrary>>();

    // The lock is held through loading, so two threads asking for the same file load it only once.
    const std::lock_guard<std::mutex> guard (lock);
    const auto key = libraryFile.getFullPathName();
    if (auto found = loaded.find (key); found != loaded.end())
        return found->second->api();

    auto library = std::make_unique<OnnxRuntimeLibrary>();
    // Failures are not stored, so the next call tries the file again.
    if (! library->load (libraryFile, error))
        return nullptr;
    const OrtApi* api = library->api();
    loaded.emplace (key, std::move (library));
    return api;
}

} // namespace cvt::tunewright::align
