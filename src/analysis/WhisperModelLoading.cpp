#include "analysis/WhisperModelLoading.h"

#include "analysis/WhisperRuntime.h"

#include <ggml.h>
#include <whisper.h>

#include <cstdio>
#include <mutex>

namespace cvt::tunewright
{
namespace
{
void quietLog (ggml_log_level, const char*, void*) {}

bool whisperLogWanted()
{
    return juce::SystemStats::getEnvironmentVariable ("TUNEWRIGHT_WHISPER_LOG", {}).isNotEmpty();
}

void configureWhisperLogOnce()
{
    static std::once_flag once;
    std::call_once (once, []
    {
        if (! whisperLogWanted())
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

std::optional<WhisperTextDecoderShape> readWhisperDecoderShape (const juce::File& modelFile)
{
    const auto header = readWhisperModelHeader (modelFile);
    if (! header)
        return std::nullopt;
    return WhisperTextDecoderShape { header->textLayers, header->textHeads };
}

bool dtwPresetFits (WhisperDtwPreset preset, const WhisperTextDecoderShape& shape)
{
    // The highest decoder layer and head (plus one) of each of whisper.cpp's presets.
    struct Need
    {
        WhisperDtwPreset preset;
        int layers;
        int heads;
    };
    static const Need needs[] = {
        { WhisperDtwPreset::tinyEn, 4, 6 },         { WhisperDtwPreset::tiny, 4, 6 },
        { WhisperDtwPreset::baseEn, 6, 8 },         { WhisperDtwPreset::base, 6, 8 },
        { WhisperDtwPreset::smallEn, 12, 12 },      { WhisperDtwPreset::small, 11, 10 },
        { WhisperDtwPreset::mediumEn, 22, 16 },     { WhisperDtwPreset::medium, 24, 16 },
        { WhisperDtwPreset::largeV1, 24, 20 },      { WhisperDtwPreset::largeV2, 28, 20 },
        { WhisperDtwPreset::largeV3, 26, 19 },      { WhisperDtwPreset::largeV3Turbo, 4, 15 },
        { WhisperDtwPreset::topMost, 1, 1 },
    };
    for (const auto& need : needs)
        if (need.preset == preset)
            return shape.layers >= need.layers && shape.heads >= need.heads;
    return false;
}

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

    const auto file = juce::File::isAbsolutePath (modelPath) ? juce::File (modelPath) : juce::File();
    if (const auto problem = whisperModelFileProblem (file); problem.isNotEmpty())
    {
        if (whisperLogWanted())
            std::fprintf (stderr, "Whisper model refused: %s\n", problem.toRawUTF8());
        return loaded;
    }
    const auto shape = readWhisperDecoderShape (file);
    const auto attempts = whisperLoadAttempts (modelPath);
    for (size_t i = 0; i < attempts.size(); ++i)
    {
        const auto& attempt = attempts[i];
        if (attempt.dtwTimestamps && shape && ! dtwPresetFits (attempt.preset, *shape))
            continue;
        loaded.context.reset (tryLoad (modelPath, attempt));
        if (loaded.context != nullptr)
        {
            loaded.dtwTimestamps = attempt.dtwTimestamps;
            loaded.attemptUsed = (int) i + 1;
            break;
        }
    }
    return loaded;
}

} // namespace cvt::tunewright
