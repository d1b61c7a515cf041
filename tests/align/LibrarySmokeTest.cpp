// One proof for each library that is loaded at run time or linked from outside
// Debian 12: that it loads here and does its basic job.
#include "align/OnnxRuntimeLibrary.h"
#include "analysis/WhisperRuntime.h"
#include "platform/BundleLayout.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>
#include <onnxruntime_c_api.h>
#include <rubberband/RubberBandStretcher.h>

#include <cmath>
#include <vector>

namespace cvt::tunewright
{
namespace
{
// The model is generated at test time by a Python script, so the test needs /usr/bin/python3 and
// the tools directory. The script's output is printed if it fails.
TEST (LibrarySmoke, OnnxRuntimeRunsAGeneratedGraph)
{
    test::TempDir dir;
    const auto model = dir.file ("tiny.onnx");
    const auto made = test::runTool ({ "/usr/bin/python3", juce::String (TUNEWRIGHT_TEST_TOOLS_DIR) + "/make_tiny_onnx.py",
                                       model.getFullPathName() });
    ASSERT_EQ (made.exitCode, 0) << made.output;

    align::OnnxRuntimeLibrary runtime;
    juce::String error;
    // This is an assertion, not an expectation, so a failed load ends the test before api() is
    // dereferenced on the next line.
    ASSERT_TRUE (runtime.load (platform::bundledLibraryDirectory().getChildFile (align::onnxRuntimeLibraryName), error))
        << error;
    const OrtApi& ort = *runtime.api();

    // Turns each OrtStatus into pass or fail. A null status means success. Otherwise the runtime's
    // message is recorded as a non-fatal failure and the status is released, and the false result
    // lets the surrounding ASSERT_TRUE end the test.
    auto check = [&] (OrtStatus* status)
    {
        if (status == nullptr)
            return true;
        ADD_FAILURE() << ort.GetErrorMessage (status);
        ort.ReleaseStatus (status);
        return false;
    };

    OrtEnv* env = nullptr;
    ASSERT_TRUE (check (ort.CreateEnv (ORT_LOGGING_LEVEL_WARNING, "tunewright-test", &env)));
    OrtSessionOptions* options = nullptr;
    ASSERT_TRUE (check (ort.CreateSessionOptions (&options)));
    OrtSession* session = nullptr;
    ASSERT_TRUE (check (ort.CreateSession (env, model.getFullPathName().toRawUTF8(), options, &session)));

    // One second at 16 kHz: (16000 - 400) / 320 + 1 = 49 frames of 32 log-probabilities.
    std::vector<float> audio (16000);
    for (size_t i = 0; i < audio.size(); ++i)
        audio[i] = (float) std::sin (0.05 * (double) i);
    // Rank 2, batch 1 by 16000 samples; the 2 passed below is this array's length.
    const int64_t shape[] = { 1, (int64_t) audio.size() };
    OrtMemoryInfo* memory = nullptr;
    ASSERT_TRUE (check (ort.CreateCpuMemoryInfo (OrtArenaAllocator, OrtMemTypeDefault, &memory)));
    OrtValue* input = nullptr;
    // The tensor wraps the vector's storage rather than owning it, so `audio` must stay alive
    // until the run and the release of `input`.
    ASSERT_TRUE (check (ort.CreateTensorWithDataAsOrtValue (memory, audio.data(), audio.size() * sizeof (float), shape, 2,
                                                            ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &input)));
    const char* inputNames[] = { "input_values" };
    const char* outputNames[] = { "logits" };
    OrtValue* output = nullptr;
    // Passes null run options, with one input and one output chosen by name. The names must match
    // those in the graph the script writes.
    ASSERT_TRUE (check (ort.Run (session, nullptr, inputNames, &input, 1, outputNames, 1, &output)));

    OrtTensorTypeAndShapeInfo* info = nullptr;
    ASSERT_TRUE (check (ort.GetTensorTypeAndShape (output, &info)));
    // Three slots assume a rank-3 output of batch, frames and symbols; dims[0], the batch, is not
    // checked.
    int64_t dims[3] = {};
    ASSERT_TRUE (check (ort.GetDimensions (info, dims, 3)));
    EXPECT_EQ (dims[1], 49);
    EXPECT_EQ (dims[2], 32);

    float* logits = nullptr;
    ASSERT_TRUE (check (ort.GetTensorMutableData (output, reinterpret_cast<void**> (&logits))));
    double probabilitySum = 0.0;
    // Only the first frame's row is summed: logits[0..31].
    for (int k = 0; k < 32; ++k)
        probabilitySum += std::exp ((double) logits[k]);
    EXPECT_NEAR (probabilitySum, 1.0, 1.0e-4);  // log-softmax rows

    ort.ReleaseTensorTypeAndShapeInfo (info);
    ort.ReleaseValue (output);
    ort.ReleaseValue (input);
    ort.ReleaseMemoryInfo (memory);
    ort.ReleaseSession (session);
    ort.ReleaseSessionOptions (options);
    ort.ReleaseEnv (env);
}

// A path that cannot exist. The message must start with the fixed prefix and the path, and api()
// must stay null after the failed load.
TEST (LibrarySmoke, OnnxRuntimeMissingLibraryIsReported)
{
    align::OnnxRuntimeLibrary runtime;
    juce::String error;
    EXPECT_FALSE (runtime.load (juce::File ("/nonexistent/libonnxruntime.so.1"), error));
    EXPECT_TRUE (error.startsWith ("Cannot load ONNX Runtime: /nonexistent/")) << error;
    EXPECT_EQ (runtime.api(), nullptr);
}

TEST (LibrarySmoke, WhisperCpuBackendsLoadAndReportSystemInfo)
{
    juce::String error;
    // The backends are loaded first, and the device count and system info are queried only after
    // that succeeds.
    ASSERT_TRUE (ensureWhisperBackendsLoaded (error)) << error;
    EXPECT_GE (whisperDeviceCount(), 1);
    EXPECT_TRUE (whisperSystemInfo().contains ("CPU")) << whisperSystemInfo();
}

TEST (LibrarySmoke, RubberBandStretchesInRealTimeModeWithoutChangingPitch)
{
    using RubberBand::RubberBandStretcher;
    constexpr double rate = 44100.0;
    constexpr double timeRatio = 2.0;  // half speed
    // One channel, in real-time mode, with a time ratio of 2, so the output should be about twice
    // the input length.
    RubberBandStretcher stretcher (rate, 1, RubberBandStretcher::OptionProcessRealTime | RubberBandStretcher::OptionEngineFiner,
                                   timeRatio);

    const int input = (int) rate;  // one second of 440 Hz
    std::vector<float> sine ((size_t) input);
    for (int i = 0; i < input; ++i)
        sine[(size_t) i] = (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / rate));

    std::vector<float> out;
    constexpr int block = 512;
    std::vector<float> scratch (8192);
    // Feeds 512-sample blocks. The last block is 44100 - 44032 = 68 samples, and the final flag is
    // true only for that block.
    for (int done = 0; done < input; done += block)
    {
        const float* in = sine.data() + done;
        stretcher.process (&in, (size_t) std::min (block, input - done), done + block >= input);
        // Drains after every process call. Each retrieve is capped at the 8192-sample scratch
        // buffer, so the inner loop repeats while more output is available.
        while (stretcher.available() > 0)
        {
            float* o = scratch.data();
            const auto got = stretcher.retrieve (&o, std::min<size_t> ((size_t) stretcher.available(), scratch.size()));
            // Appends only the `got` samples actually retrieved, which may be fewer than
            // requested.
            out.insert (out.end(), scratch.begin(), scratch.begin() + (long) got);
        }
    }

    // With 44100 input samples, this expects 88200 output samples, give or take 4410.
    EXPECT_NEAR ((double) out.size(), input * timeRatio, input * 0.1);

    // Count zero crossings in the steady middle: the pitch is still 440 Hz.
    const size_t from = out.size() / 4, to = 3 * out.size() / 4;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
        crossings += (out[i - 1] < 0.0f) != (out[i] < 0.0f);
    // The window is the middle half of the output, about one second. A 440 Hz tone crosses zero
    // twice per period, hence the division by 2 * seconds.
    const double seconds = (double) (to - from) / rate;
    EXPECT_NEAR (crossings / (2.0 * seconds), 440.0, 5.0);
}
} // namespace
} // namespace cvt::tunewright
