#include "analysis/WhisperRuntime.h"

#include "platform/BundleLayout.h"

#include <ggml-backend.h>
#include <whisper.h>

#include <mutex>

namespace cvt::tunewright
{

bool ensureWhisperBackendsLoaded (juce::String& error)
{
    static std::once_flag once;
    std::call_once (once, []
    {
        const auto folder = platform::bundledLibraryDirectory();
        ggml_backend_load_all_from_path (folder.getFullPathName().toRawUTF8());
    });

    if (whisperDeviceCount() > 0)
        return true;
    error = "The speech recognition engine found no compute device. Its libraries are missing from "
            + platform::bundledLibraryDirectory().getFullPathName() + ".";
    return false;
}

int whisperDeviceCount()
{
    return (int) ggml_backend_dev_count();
}

juce::String whisperSystemInfo()
{
    return juce::String::fromUTF8 (whisper_print_system_info());
}

} // namespace cvt::tunewright
