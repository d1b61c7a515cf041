// Which alignment heads a model's file name asks for, and the order of the
// three loading attempts.
#include "analysis/WhisperModelLoading.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
// Each row pairs a path with the preset it must give. The upper-case row shows that case is
// ignored. The ".en", "-q5_1" and "turbo" rows show that a longer name wins over its shorter
// prefix: "large-v3-turbo" gives largeV3Turbo, not largeV3. Plain "large", an unknown name and the
// empty path all fall back to topMost.
TEST (WhisperModelLoading, DtwPresetFromTheModelPath)
{
    const std::pair<const char*, WhisperDtwPreset> cases[] = {
        { "/m/ggml-base.en.bin", WhisperDtwPreset::baseEn },
        { "/m/ggml-tiny.en.bin", WhisperDtwPreset::tinyEn },
        { "/m/ggml-small.en-q5_1.bin", WhisperDtwPreset::smallEn },
        { "/m/ggml-medium.en.bin", WhisperDtwPreset::mediumEn },
        { "/m/ggml-large-v3-turbo-q5_0.bin", WhisperDtwPreset::largeV3Turbo },
        { "/m/ggml-large-v3.bin", WhisperDtwPreset::largeV3 },
        { "/m/ggml-large-v2.bin", WhisperDtwPreset::largeV2 },
        { "/m/ggml-large-v1.bin", WhisperDtwPreset::largeV1 },
        { "/m/ggml-base.bin", WhisperDtwPreset::base },
        { "/m/ggml-tiny.bin", WhisperDtwPreset::tiny },
        { "/m/ggml-small.bin", WhisperDtwPreset::small },
        { "/m/ggml-medium.bin", WhisperDtwPreset::medium },
        { "/M/GGML-SMALL.BIN", WhisperDtwPreset::small },
        { "/m/ggml-large.bin", WhisperDtwPreset::topMost },
        { "/m/my-model.bin", WhisperDtwPreset::topMost },
        { "", WhisperDtwPreset::topMost },
        // The folder counts too: the whole path is searched, first rule first.
        { "/home/tiny/ggml-base.bin", WhisperDtwPreset::base },
        { "/home/small/custom.bin", WhisperDtwPreset::small },
    };
    // Streaming the path into the failure message makes a failing row name itself.
    for (const auto& [path, preset] : cases)
        EXPECT_EQ (dtwPresetForModelPath (path), preset) << path;
}

// Only the last attempt turns on flash attention, and it is also the only one without DTW
// timestamps.
TEST (WhisperModelLoading, GpuWithDtwThenCpuWithDtwThenCpuWithoutDtw)
{
    const auto attempts = whisperLoadAttempts ("/m/ggml-small.bin");
    // ASSERT rather than EXPECT, so a shorter list stops the test before attempts[2] is indexed.
    ASSERT_EQ (attempts.size(), 3u);
    EXPECT_TRUE (attempts[0].useGpu && attempts[0].dtwTimestamps && ! attempts[0].flashAttention);
    EXPECT_TRUE (! attempts[1].useGpu && attempts[1].dtwTimestamps && ! attempts[1].flashAttention);
    EXPECT_TRUE (! attempts[2].useGpu && ! attempts[2].dtwTimestamps && attempts[2].flashAttention);
    // Every attempt carries the same preset, the one "/m/ggml-small.bin" gives in the test above.
    for (const auto& attempt : attempts)
        EXPECT_EQ (attempt.preset, WhisperDtwPreset::small);
}

// A preset fits only when the decoder matches what it asks for. tinyEn fits 4x6 but not 3x6 or
// 4x5. largeV3Turbo fits 4x20 where largeV3 does not. topMost fits 1x1 but not 0x0.
TEST (WhisperModelLoading, PresetsFitOnlyDecodersWithTheirHeads)
{
    struct Case
    {
        WhisperDtwPreset preset;
        // Laid out as { layers, heads }, as the failure message below prints it.
        WhisperTextDecoderShape shape;
        bool fits;
    };
    const Case cases[] = {
        { WhisperDtwPreset::tinyEn, { 4, 6 }, true },         { WhisperDtwPreset::tinyEn, { 3, 6 }, false },
        { WhisperDtwPreset::tinyEn, { 4, 5 }, false },        { WhisperDtwPreset::baseEn, { 6, 8 }, true },
        { WhisperDtwPreset::small, { 12, 12 }, true },        { WhisperDtwPreset::smallEn, { 12, 12 }, true },
        { WhisperDtwPreset::medium, { 24, 16 }, true },       { WhisperDtwPreset::largeV2, { 32, 20 }, true },
        { WhisperDtwPreset::largeV3, { 32, 20 }, true },      { WhisperDtwPreset::largeV3Turbo, { 4, 20 }, true },
        { WhisperDtwPreset::largeV3, { 4, 20 }, false },      { WhisperDtwPreset::topMost, { 1, 1 }, true },
        { WhisperDtwPreset::topMost, { 0, 0 }, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (dtwPresetFits (c.preset, c.shape), c.fits) << (int) c.preset << " " << c.shape.layers << "x" << c.shape.heads;
}

TEST (WhisperModelLoading, DecoderShapeFromTheFileHeader)
{
    const juce::File file = juce::File::createTempFile (".bin");
    // Twelve 32-bit values in native byte order, 48 bytes in all. The reader must find 4 layers
    // and 6 heads in them.
    const int32_t header[12] = { 0x67676d6c, 51864, 1500, 384, 6, 4, 448, 384, 6, 4, 80, 1 };
    ASSERT_TRUE (file.replaceWithData (header, sizeof (header)));
    const auto shape = readWhisperDecoderShape (file);
    ASSERT_TRUE (shape.has_value());
    EXPECT_EQ (shape->layers, 4);
    EXPECT_EQ (shape->heads, 6);

    // 40 bytes keeps only the first ten values, so a header cut short by two values must be
    // refused.
    ASSERT_TRUE (file.replaceWithData (header, 40));
    EXPECT_FALSE (readWhisperDecoderShape (file).has_value()) << "too short";
    // Text bytes do not begin with the magic value the reader checks first.
    ASSERT_TRUE (file.replaceWithText ("not a model at all, just some text in a file"));
    EXPECT_FALSE (readWhisperDecoderShape (file).has_value()) << "no magic";
    // Deleting the file both tidies up and sets up the missing-file case.
    file.deleteFile();
    EXPECT_FALSE (readWhisperDecoderShape (file).has_value()) << "absent";
}

} // namespace
} // namespace cvt::tunewright
