// Model files that whisper.cpp would take into an abort (GGML_ASSERT) or a
// write past a buffer are refused before it sees them, with the loading
// sentence: each header field, the mel filters, the vocabulary and the tensor
// records of the test model damaged in turn, and whole models the bundled
// library cannot run (a short audio context, 32-bit weights). Damage
// whisper.cpp runs through unharmed (another quantisation version, another
// head count that divides the width) still loads. Weights that are not
// numbers, which no check of the file's layout can see, fail the
// transcription instead of crashing it. tests/analysis/whisper_model_damage.py
// runs the command-line tool on a few hundred random damages of these kinds.
#include "WhisperTestSupport.h"

#include "analysis/WhisperCppTranscriber.h"
#include "analysis/WhisperModelFile.h"
#include "analysis/WhisperModelLoading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace cvt::tunewright
{
namespace
{
struct Edit
{
    int64_t offset;
    int32_t value;
};

struct Damage
{
    juce::String what;
    std::vector<Edit> edits;
};

// The header's eleven fields follow the 4-byte magic.
int64_t field (int index)
{
    return 4 + 4 * index;
}

enum Field
{
    nVocab, nAudioCtx, nAudioState, nAudioHead, nAudioLayer, nTextCtx, nTextState, nTextHead, nTextLayer, nMels, ftype
};

class WhisperModelFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::String error;
        model = test::tinyWhisperModel ("random-whisper-test.bin", error);
        ASSERT_TRUE (model.existsAsFile()) << error;
        ASSERT_TRUE (model.loadFileAsData (bytes));
    }

    // Where a tensor's name starts; its record (dims, name length, type, ne) precedes it.
    int64_t nameOffset (const char* name) const
    {
        const auto* begin = static_cast<const char*> (bytes.getData());
        const auto* end = begin + bytes.getSize();
        const auto* found = std::search (begin, end, name, name + std::strlen (name));
        return found == end ? -1 : found - begin;
    }

    juce::File damagedCopy (const Damage& damage) const
    {
        juce::MemoryBlock copy (bytes);
        for (const auto& edit : damage.edits)
        {
            const auto value = juce::ByteOrder::swapIfBigEndian (edit.value);
            copy.copyFrom (&value, (size_t) edit.offset, 4);
        }
        const auto file = dir.file ("ggml-damaged.bin");
        file.replaceWithData (copy.getData(), copy.getSize());
        return file;
    }

    // A copy with the first `length` bytes of a tensor's data set to `word` over and over.
    juce::File filledCopy (const char* tensor, size_t length, const juce::MemoryBlock& word) const
    {
        juce::MemoryBlock copy (bytes);
        const auto start = (size_t) nameOffset (tensor) + std::strlen (tensor);
        for (size_t i = 0; i < length; i += word.getSize())
            copy.copyFrom (word.getData(), start + i, word.getSize());
        const auto file = dir.file ("ggml-filled.bin");
        file.replaceWithData (copy.getData(), copy.getSize());
        return file;
    }

    test::TempDir dir;
    juce::File model;
    juce::MemoryBlock bytes;
};

TEST_F (WhisperModelFileTest, DamageWhisperCppWouldNotSurviveIsRefusedWithTheLoadingSentence)
{
    const int64_t filters = 48;
    const int64_t vocabulary = filters + 8 + 80 * 201 * 4;
    const auto positional = nameOffset ("encoder.positional_embedding");  // 2 dims, F32
    const auto layerOneBias = nameOffset ("decoder.blocks.1.mlp_ln.bias");
    ASSERT_GT (positional, 0);
    ASSERT_GT (layerOneBias, 0);
    const auto positionalType = positional - 12;
    const auto positionalNe0 = positional - 8;

    // Header fields of the test model: 51864, 1500, 32, 2, 1, 448, 32, 2, 3, 80, 1.
    const Damage damages[] = {
        { "n_vocab below the special and timestamp tokens", { { field (nVocab), 50000 } } },
        { "n_vocab negative", { { field (nVocab), -1 } } },
        { "n_audio_ctx shorter than 30 s: DTW asserts", { { field (nAudioCtx), 1000 } } },
        { "n_audio_ctx zero", { { field (nAudioCtx), 0 } } },
        { "n_audio_state huge: gigabytes allocated before any shape check", { { field (nAudioState), 8224 } } },
        { "n_audio_state not n_text_state", { { field (nAudioState), 64 } } },
        { "both widths huge", { { field (nAudioState), 8224 }, { field (nTextState), 8224 } } },
        { "n_audio_head not dividing the width: reshape asserts", { { field (nAudioHead), 5 } } },
        { "n_audio_head wider than the width", { { field (nAudioHead), 33 } } },
        { "n_audio_head zero", { { field (nAudioHead), 0 } } },
        { "n_audio_layer more than the file holds", { { field (nAudioLayer), 2 } } },
        { "n_audio_layer absurd", { { field (nAudioLayer), 1 << 21 } } },
        { "n_text_ctx zero", { { field (nTextCtx), 0 } } },
        { "n_text_ctx shorter than the tensor", { { field (nTextCtx), 224 } } },
        { "n_text_state huge", { { field (nTextState), 8224 } } },
        { "n_text_state not n_audio_state", { { field (nTextState), 16 } } },
        { "n_text_head not dividing the width", { { field (nTextHead), 3 } } },
        { "n_text_head negative", { { field (nTextHead), -2 } } },
        { "n_text_layer fewer than the file holds", { { field (nTextLayer), 2 } } },
        { "n_text_layer negative", { { field (nTextLayer), -3 } } },
        { "n_mels not the filters' bands", { { field (nMels), 128 } } },
        { "ftype negative: ggml_ftype_to_ggml_type asserts", { { field (ftype), -1 } } },
        { "ftype 4, a type ggml never maps", { { field (ftype), 4 } } },
        { "ftype 6, a removed type", { { field (ftype), 6 } } },
        { "ftype 14 (Q6_K): blocks of 256 over a width of 32", { { field (ftype), 14 } } },
        { "ftype 26 (NVFP4): newer than the bundled ggml", { { field (ftype), 26 } } },
        { "ftype 2049: 49 after the quantisation version", { { field (ftype), 2049 } } },
        { "ftype 0 (F32): ggml's convolution asserts on 32-bit kernels", { { field (ftype), 0 } } },
        { "ftype 1000 (F32, quantisation version 1)", { { field (ftype), 1000 } } },
        { "mel filters swapped (the same size): the spectrogram overruns", { { filters, 201 }, { filters + 4, 80 } } },
        { "mel filters over 200 bins", { { filters + 4, 200 } } },
        { "vocabulary larger than n_vocab", { { vocabulary, 51865 } } },
        { "vocabulary negative", { { vocabulary, -1 } } },
        { "first token absurdly long", { { vocabulary + 4, 1 << 30 } } },
        { "tensor type I32 where F32 belongs (the same bytes)", { { positionalType, 26 } } },
        { "tensor type past the bundled ggml's types", { { positionalType, 40 } } },
        { "tensor type negative", { { positionalType, -1 } } },
        { "tensor wider than the header says", { { positionalNe0, 64 } } },
        { "tensor with five dimensions", { { positional - 20, 5 } } },
        { "tensor not of this model", { { positional, 0x6f636e78 /* "xnco" */ } } },
        // whisper.cpp reads it into layer 0 again and leaves layer 1's unset.
        { "tensor named twice", { { layerOneBias + 15, 0x6c6d2e30 /* "1.ml" -> "0.ml" */ } } },
    };

    const auto song = test::songInMemory (1.0, 16000.0);
    for (const auto& damage : damages)
    {
        SCOPED_TRACE (damage.what);
        const auto file = damagedCopy (damage);
        EXPECT_FALSE (isCompleteWhisperModelFile (file));
        WhisperCppTranscriber transcriber (test::quickDecoding());
        const std::atomic<bool> cancel { false };
        const auto result = transcriber.transcribe (*song, file.getFullPathName(), cancel, {}, {});
        EXPECT_FALSE (result.success);
        EXPECT_EQ (result.error, "Failed to load Whisper model from: " + file.getFullPathName());
    }
}

TEST_F (WhisperModelFileTest, DamageWhisperCppRunsThroughStillLoads)
{
    const Damage damages[] = {
        { "intact", {} },
        { "quantisation version 1 in ftype", { { field (ftype), 1001 } } },
        { "four encoder heads of 8", { { field (nAudioHead), 4 } } },
        { "one decoder head of 32", { { field (nTextHead), 1 } } },
    };
    for (const auto& damage : damages)
    {
        SCOPED_TRACE (damage.what);
        const auto file = damagedCopy (damage);
        EXPECT_EQ (whisperModelFileProblem (file), "");
        EXPECT_NE (loadWhisperModel (file.getFullPathName()).context, nullptr);
    }
}

// Whole, self-consistent models that the bundled whisper.cpp still cannot run:
// its DTW asserts that a 30-second window fits in twice the audio context, and
// ggml's 1-D convolution asserts on 32-bit kernels.
TEST_F (WhisperModelFileTest, ModelsTheBundledWhisperCannotRunAreRefusedWithTheLoadingSentence)
{
    const std::pair<const char*, juce::StringArray> models[] = {
        { "short-audio-context.bin", { "--audio-ctx", "1000" } },
        { "all-32-bit.bin", { "--f32" } },
    };
    const auto song = test::songInMemory (26.0, 16000.0);  // one whole chunk
    for (const auto& [name, options] : models)
    {
        SCOPED_TRACE (name);
        juce::String error;
        const auto file = test::tinyWhisperModel (name, error, options);
        ASSERT_TRUE (file.existsAsFile()) << error;
        WhisperCppTranscriber transcriber (test::quickDecoding());
        const std::atomic<bool> cancel { false };
        const auto result = transcriber.transcribe (*song, file.getFullPathName(), cancel, {}, {});
        EXPECT_FALSE (result.success);
        EXPECT_EQ (result.error, "Failed to load Whisper model from: " + file.getFullPathName());
    }
}

// whisper.cpp decodes such a model into NaN logits, and its DTW then reads
// outside its alignment matrix.
TEST_F (WhisperModelFileTest, WeightsThatAreNotNumbersFailTheRunInsteadOfCrashingIt)
{
    const auto f32 = [] (uint32_t bits) { return juce::MemoryBlock (&bits, 4); };
    const auto f16 = [] (uint16_t bits) { return juce::MemoryBlock (&bits, 2); };
    struct Case
    {
        const char* tensor;
        size_t length;
        juce::MemoryBlock word;
    };
    const Case cases[] = {
        { "decoder.ln.bias", 32 * 4, f32 (0x7fc00000) },                  // NaN
        { "encoder.blocks.0.mlp.0.weight", 32 * 128 * 2, f16 (0x7c00) },  // infinity
        { "encoder.blocks.0.attn_ln.bias", 32 * 4, f32 (0x7f7fffff) },    // the largest float, which overflows
    };
    const auto song = test::songInMemory (3.0, 44100.0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.tensor);
        const auto file = filledCopy (c.tensor, c.length, c.word);
        ASSERT_TRUE (isCompleteWhisperModelFile (file));
        WhisperCppTranscriber transcriber (test::quickDecoding());
        const std::atomic<bool> cancel { false };
        const auto result = transcriber.transcribe (*song, file.getFullPathName(), cancel, {}, {});
        EXPECT_FALSE (result.success);
        EXPECT_FALSE (result.cancelled);
        EXPECT_TRUE (result.error.startsWith ("Whisper inference failed")) << result.error;
        EXPECT_TRUE (result.lines.empty());
    }
}

TEST_F (WhisperModelFileTest, HeaderFieldsInFileOrder)
{
    const auto header = readWhisperModelHeader (model);
    ASSERT_TRUE (header.has_value());
    const int32_t fields[] = { header->vocabulary, header->audioContext, header->audioState, header->audioHeads,
                               header->audioLayers, header->textContext, header->textState, header->textHeads,
                               header->textLayers, header->melBands, header->fileType };
    const int32_t expected[] = { 51864, 1500, 32, 2, 1, 448, 32, 2, 3, 80, 1 };
    for (size_t i = 0; i < std::size (fields); ++i)
        EXPECT_EQ (fields[i], expected[i]) << i;
}

} // namespace
} // namespace cvt::tunewright
