#include "analysis/WhisperModelLoading.h"

#include "analysis/WhisperRuntime.h"

#include <ggml.h>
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

std::optional<WhisperTextDecoderShape> readWhisperDecoderShape (const juce::File& modelFile)
{
    juce::FileInputStream in (modelFile);
    if (! in.openedOk())
        return std::nullopt;
    int32_t header[12] = {};
    if (in.read (header, (int) sizeof (header)) != (int) sizeof (header))
        return std::nullopt;
    // Little-endian "ggml" magic, then n_vocab, n_audio_ctx, n_audio_state,
    // n_audio_head, n_audio_layer, n_text_ctx, n_text_state, n_text_head, n_text_layer.
    if ((uint32_t) juce::ByteOrder::swapIfBigEndian ((uint32_t) header[0]) != 0x67676d6cu)
        return std::nullopt;
    return WhisperTextDecoderShape { juce::ByteOrder::swapIfBigEndian (header[9]), juce::ByteOrder::swapIfBigEndian (header[8]) };
}

namespace
{
// Reads little-endian 32-bit values and skips byte runs, remembering failure.
class ModelFileReader
{
public:
    explicit ModelFileReader (const juce::File& file) : in (file), length (file.getSize()) {}

    bool ok() const { return in.openedOk() && ! failed; }
    bool atEnd() { return in.getPosition() >= length; }

    int32_t next()
    {
        int32_t value = 0;
        if (ok() && in.read (&value, 4) != 4)
            failed = true;
        return juce::ByteOrder::swapIfBigEndian (value);
    }

    void skip (int64_t bytes)
    {
        if (! ok() || bytes < 0 || bytes > length - in.getPosition() || ! in.setPosition (in.getPosition() + bytes))
            failed = true;
    }

private:
    juce::FileInputStream in;
    int64_t length;
    bool failed = false;
};
} // namespace

bool isCompleteWhisperModelFile (const juce::File& modelFile)
{
    ModelFileReader reader (modelFile);
    if (! reader.ok() || (uint32_t) reader.next() != 0x67676d6cu)
        return false;
    int32_t hparams[11] = {};
    for (auto& value : hparams)
        value = reader.next();
    for (int i = 0; i < 10; ++i)
        if (hparams[i] <= 0 || hparams[i] > (1 << 20))
            return false;
    const int64_t audioLayers = hparams[4];
    const int64_t textLayers = hparams[8];

    const int64_t melBands = reader.next();
    const int64_t fftBins = reader.next();
    if (melBands < 0 || fftBins < 0)
        return false;
    reader.skip (melBands * fftBins * 4);

    const int32_t vocabulary = reader.next();
    if (vocabulary < 0)
        return false;
    for (int32_t i = 0; i < vocabulary && reader.ok(); ++i)
        reader.skip ((int64_t) (uint32_t) reader.next());

    int64_t tensors = 0;
    while (reader.ok() && ! reader.atEnd())
    {
        const int32_t dims = reader.next();
        const int32_t nameLength = reader.next();
        const int32_t type = reader.next();
        if (dims < 1 || dims > 4 || nameLength <= 0 || nameLength > 256 || type < 0 || type >= GGML_TYPE_COUNT)
            return false;
        int64_t ne[4] = { 1, 1, 1, 1 };
        for (int d = 0; d < dims; ++d)
            if ((ne[d] = reader.next()) <= 0)
                return false;
        const auto blockSize = ggml_blck_size ((ggml_type) type);
        const auto typeSize = ggml_type_size ((ggml_type) type);
        if (blockSize <= 0 || typeSize == 0 || ne[0] % blockSize != 0)
            return false;
        reader.skip (nameLength);
        reader.skip ((int64_t) typeSize * (ne[0] / blockSize) * ne[1] * ne[2] * ne[3]);
        ++tensors;
    }
    // Encoder: 7 tensors and 15 a layer; decoder: 4 and 24 a layer.
    return reader.ok() && tensors == 11 + 15 * audioLayers + 24 * textLayers;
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
    if (! isCompleteWhisperModelFile (file))
        return loaded;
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
