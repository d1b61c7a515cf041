// The acoustic model through ONNX Runtime: real inference on small models the
// suite makes, models whose output has the wrong shape, a corrupt or missing
// model file, and a missing or foreign runtime library.
#include "align/AlignTestSupport.h"
#include "align/OnnxEmitter.h"

#include <gtest/gtest.h>

namespace cvt::tunewright::align
{
namespace
{
std::vector<float> toneSeconds (double seconds, int symbol)
{
    std::vector<float> samples ((size_t) (seconds * 16000.0));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * test::toneFrequency (symbol) * (double) i / 16000.0));
    return samples;
}

class OnnxEmitterTest : public ::testing::Test
{
protected:
    test::TempDir dir;
};

TEST_F (OnnxEmitterTest, HearsTheSymbolOfAToneInEveryFrameOfAThirtySecondVocal)
{
    juce::String error;
    auto emitter = OnnxEmitter::load (test::onnxRuntimeFile(), test::makeCtcModel (dir, "tones"), 1, error);
    ASSERT_NE (emitter, nullptr) << error;

    auto samples = toneSeconds (30.0, 7);  // "A"
    // Silence from 10 to 12 s: the blank must win there.
    std::fill (samples.begin() + 10 * 16000, samples.begin() + 12 * 16000, 0.0f);
    Emissions out;
    ASSERT_EQ (emitter->compute (samples.data(), samples.size(), out, {}), emissionsOk);
    ASSERT_EQ (out.numFrames, 1499);
    ASSERT_EQ (out.vocabSize, 32);
    for (int f = 0; f < out.numFrames; ++f)
    {
        const float* r = out.logProbs.data() + (size_t) f * kVocabSize;
        const int best = (int) (std::max_element (r, r + kVocabSize) - r);
        const double t = f * 0.02;
        if (t > 0.05 && t < 9.95)
        {
            ASSERT_EQ (best, 7) << f;
        }
        else if (t > 10.05 && t < 11.95)
        {
            ASSERT_EQ (best, kBlankId) << f;
        }
        double sum = 0.0;
        for (int k = 0; k < kVocabSize; ++k)
            sum += std::exp ((double) r[k]);
        ASSERT_NEAR (sum, 1.0, 1.0e-4) << f;
    }
}

TEST_F (OnnxEmitterTest, ModelsWhoseWindowsCannotBeRunOrGiveAnotherShapeFail)
{
    struct Case { const char* kind; const char* why; };
    for (const auto& c : { Case { "symbols31", "31 symbols per frame" },
                           Case { "rank2", "no batch axis in the output" },
                           Case { "fixed", "the model takes exactly one second, windows are 20 s" } })
    {
        juce::String error;
        auto emitter = OnnxEmitter::load (test::onnxRuntimeFile(), test::makeCtcModel (dir, c.kind), 2, error);
        ASSERT_NE (emitter, nullptr) << c.kind << ": " << error;

        const auto samples = toneSeconds (25.0, 5);
        Emissions out;
        EXPECT_EQ (emitter->compute (samples.data(), samples.size(), out, {}), emissionsFailed) << c.why;

        std::vector<float> logits;
        int frames = -1;
        EXPECT_FALSE (emitter->runner() (samples.data(), 20 * 16000, logits, frames)) << c.why;
    }

    // The random model gives the right shape: the failures above are the shapes'.
    juce::String error;
    auto emitter = OnnxEmitter::load (test::onnxRuntimeFile(), test::makeCtcModel (dir, "random"), 0, error);
    ASSERT_NE (emitter, nullptr) << error;
    const auto samples = toneSeconds (25.0, 5);
    std::vector<float> logits;
    int frames = 0;
    ASSERT_TRUE (emitter->runner() (samples.data(), 16000, logits, frames));
    EXPECT_EQ (frames, 49);
    EXPECT_EQ (logits.size(), 49u * 32u);
}

TEST_F (OnnxEmitterTest, ACorruptOrMissingModelFileGivesTheRuntimesOwnMessage)
{
    const auto corrupt = dir.file ("corrupt.onnx");
    juce::MemoryBlock junk;
    juce::Random random (3);
    for (int i = 0; i < 4096; ++i)
        junk.append (std::array<char, 1> { (char) random.nextInt (256) }.data(), 1);
    ASSERT_TRUE (corrupt.replaceWithData (junk.getData(), junk.getSize()));

    // A real model cut short, as a failed copy leaves it.
    const auto whole = test::makeCtcModel (dir, "random");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (whole.loadFileAsData (bytes));
    const auto truncated = dir.file ("truncated.onnx");
    ASSERT_TRUE (truncated.replaceWithData (bytes.getData(), bytes.getSize() / 2));

    for (const auto& model : { corrupt, truncated, dir.file ("missing.onnx") })
    {
        juce::String error;
        EXPECT_EQ (OnnxEmitter::load (test::onnxRuntimeFile(), model, 1, error), nullptr) << model.getFileName();
        EXPECT_TRUE (error.isNotEmpty()) << model.getFileName();
        EXPECT_FALSE (error.startsWith ("Cannot load ONNX Runtime")) << error;
    }
}

TEST_F (OnnxEmitterTest, AMissingOrForeignRuntimeLibraryIsReported)
{
    const auto model = test::makeCtcModel (dir, "random");
    juce::String error;
    EXPECT_EQ (OnnxEmitter::load (dir.file ("libonnxruntime.so.1"), model, 1, error), nullptr);
    EXPECT_TRUE (error.startsWith ("Cannot load ONNX Runtime: " + dir.file ("libonnxruntime.so.1").getFullPathName())) << error;

    // A shared library that is not ONNX Runtime has no OrtGetApiBase.
    const juce::File foreign ("/lib/x86_64-linux-gnu/libz.so.1");
    ASSERT_TRUE (foreign.existsAsFile());
    error.clear();
    EXPECT_EQ (OnnxEmitter::load (foreign, model, 1, error), nullptr);
    EXPECT_EQ (error, "ONNX Runtime library is older than this app expects.");

    // A file that is not a library at all.
    error.clear();
    EXPECT_EQ (OnnxEmitter::load (model, model, 1, error), nullptr);
    EXPECT_TRUE (error.startsWith ("Cannot load ONNX Runtime: ")) << error;

    // The failures are not remembered: the real runtime still loads.
    error.clear();
    EXPECT_NE (OnnxEmitter::load (test::onnxRuntimeFile(), model, 1, error), nullptr) << error;
}

} // namespace
} // namespace cvt::tunewright::align
