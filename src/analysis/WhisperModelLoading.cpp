#include "analysis/WhisperModelLoading.h"

#include "analysis/WhisperRuntime.h"

#include <whisper.h>

#include <mutex>

namespace cvt::tunewright
{
namespace
{
void quietLog (ggml_log_level, const char*, void*) {}

void configureWhisperLogOnce()
{
    static std::once_flag once;
    std::call_once (once, []
    {
        if (juce::SystemStats::getEnvironmentVariable ("TUNEWRIGHT_WHISPER_LOG", {}).isEmpty())
            whisper_log_set (quietLog, nullptr);
    });
}

whisper_context* tryLoad (const juce::String& modelPath, const WhisperLoadAttempt& attempt)
{
    auto params = whisper_context_default_params();
    params.use_gpu = attempt.useGpu;
    params.flash_attn = attempt.flashAttention;
    params.dtw_token_timestamps = attempt.dtwTimestamps;
    params.dtw_aheads_preset = static_cast<whisper_alignment_heads_preset> ((int) attempt.preset);
    // whisper.cpp's default of -1 top layers is refused for the top-most
    // preset; the top layer alone fits every model.
    params.dtw_n_top = 1;
    try
    {
        return whisper_init_from_file_with_params (modelPath.toRawUTF8(), params);
    }
    catch (...)
    {
        return nullptr;  // a damaged file can make the loader ask for absurd amounts of memory
    }
}
} // namespace

WhisperDtwPreset dtwPresetForModelPath (const juce::String& modelPath)
{
    static const std::pair<const char*, WhisperDtwPreset> rules[] = {
        { "base.en", WhisperDtwPreset::baseEn },
        { "tiny.en", WhisperDtwPreset::tinyEn },
        { "small.en", WhisperDtwPreset::smallEn },
        { "medium.en", WhisperDtwPreset::mediumEn },
        { "large-v3-turbo", WhisperDtwPreset::largeV3Turbo },
        { "large-v3", WhisperDtwPreset::largeV3 },
        { "large-v2", WhisperDtwPreset::largeV2 },
        { "large-v1", WhisperDtwPreset::largeV1 },
        { "base", WhisperDtwPreset::base },
        { "tiny", WhisperDtwPreset::tiny },
        { "small", WhisperDtwPreset::small },
        { "medium", WhisperDtwPreset::medium },
    };
    const auto path = modelPath.toLowerCase();
    for (const auto& [needle, preset] : rules)
        if (path.contains (needle))
            return preset;
    return WhisperDtwPreset::topMost;
}

std::vector<WhisperLoadAttempt> whisperLoadAttempts (const juce::String& modelPath)
{
    const auto preset = dtwPresetForModelPath (modelPath);
    return {
        { true, false, true, preset },
        { false, false, true, preset },
        { false, true, false, preset },
    };
}

void WhisperContextDeleter::operator() (whisper_context* context) const noexcept
{
    if (context != nullptr)
        whisper_free (context);
}

LoadedWhisperModel loadWhisperModel (const juce::String& modelPath)
{
    LoadedWhisperModel loaded;
    configureWhisperLogOnce();
    // Without a compute device whisper.cpp aborts the process on the first model.
    if (! ensureWhisperBackendsLoaded (loaded.runtimeError) || modelPath.isEmpty())
        return loaded;

    for (const auto& attempt : whisperLoadAttempts (modelPath))
    {
        ++loaded.attemptsMade;
        loaded.context.reset (tryLoad (modelPath, attempt));
        if (loaded.context != nullptr)
        {
            loaded.dtwTimestamps = attempt.dtwTimestamps;
            break;
        }
    }
    return loaded;
}

} // namespace cvt::tunewright
