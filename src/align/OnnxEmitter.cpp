/*
 * Wraps an ONNX Runtime session for the acoustic model behind the EmissionRunner signature. load()
 * gets the shared C API table, then builds an environment, session options, CPU memory info and
 * the session, in that order, inside a Session object that releases whichever of them exist.
 * runner() binds a lambda to this emitter's Session, and compute() passes that lambda to
 * computeEmissions with default stitching options. Session::run wraps one window as an input
 * tensor, runs the model, checks the output's type and shape, and copies the logits out.
 */
#include "align/OnnxEmitter.h"

#include "align/OnnxRuntimeLibrary.h"

#include <onnxruntime_c_api.h>

#include <array>

namespace cvt::tunewright::align
{
namespace
{
// Takes ownership of a status: true when there was none, else false with the
// runtime's message in `error`.
bool succeeded (const OrtApi& ort, OrtStatus* status, juce::String* error = nullptr)
{
    // A null status is the runtime's way of saying success.
    if (status == nullptr)
        return true;
    if (error != nullptr)
        *error = juce::String::fromUTF8 (ort.GetErrorMessage (status));
    // The status is released on every failure, whether or not its message was wanted.
    ort.ReleaseStatus (status);
    return false;
}
} // namespace

struct OnnxEmitter::Session
{
    explicit Session (const OrtApi& api) : ort (api) {}

    // Each handle is checked for null, because a load that stopped partway leaves the later ones
    // unset.
    ~Session()
    {
        if (session != nullptr)
            ort.ReleaseSession (session);
        if (memory != nullptr)
            ort.ReleaseMemoryInfo (memory);
        if (options != nullptr)
            ort.ReleaseSessionOptions (options);
        if (env != nullptr)
            ort.ReleaseEnv (env);
    }

    Session (const Session&) = delete;
    Session& operator= (const Session&) = delete;

    bool run (const float* samples, size_t count, std::vector<float>& logits, int& frames) const
    {
        // Cleared first, so every false return leaves frames at 0 and logits empty.
        frames = 0;
        logits.clear();

        OrtValue* input = nullptr;
        OrtValue* output = nullptr;
        OrtTensorTypeAndShapeInfo* info = nullptr;
        // The single cleanup path for all outcomes. Handles that were never created are still null
        // and are skipped.
        const auto release = [&]
        {
            if (info != nullptr)
                ort.ReleaseTensorTypeAndShapeInfo (info);
            if (output != nullptr)
                ort.ReleaseValue (output);
            if (input != nullptr)
                ort.ReleaseValue (input);
        };

        // The window is wrapped, not copied; the runtime only reads inputs.
        const std::array<int64_t, 2> inputShape { 1, (int64_t) count };
        const char* inputNames[] = { "input_values" };
        const char* outputNames[] = { "logits" };
        // Each `&&` stops the chain at the first failing call, and `ok` then stays false through
        // every later step.
        bool ok = succeeded (ort, ort.CreateTensorWithDataAsOrtValue (memory, const_cast<float*> (samples),
                                                                      count * sizeof (float), inputShape.data(),
                                                                      inputShape.size(),
                                                                      ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &input))
               && succeeded (ort, ort.Run (session, nullptr, inputNames, &input, 1, outputNames, 1, &output));

        int isTensor = 0;
        ok = ok && output != nullptr && succeeded (ort, ort.IsTensor (output, &isTensor)) && isTensor != 0
             && succeeded (ort, ort.GetTensorTypeAndShape (output, &info));

        ONNXTensorElementDataType type = ONNX_TENSOR_ELEMENT_DATA_TYPE_UNDEFINED;
        size_t rank = 0;
        std::array<int64_t, 3> dims {};
        // Requires a [1, frames, kVocabSize] float tensor with frames between 1 and 1 << 24. This
        // bounds the copy below and matches the shape computeEmissions checks for.
        ok = ok && succeeded (ort, ort.GetTensorElementType (info, &type)) && type == ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT
             && succeeded (ort, ort.GetDimensionsCount (info, &rank)) && rank == dims.size()
             && succeeded (ort, ort.GetDimensions (info, dims.data(), dims.size()))
             && dims[0] == 1 && dims[1] > 0 && dims[1] <= (int64_t) 1 << 24 && dims[2] == kVocabSize;

        float* data = nullptr;
        ok = ok && succeeded (ort, ort.GetTensorMutableData (output, reinterpret_cast<void**> (&data))) && data != nullptr;
        if (ok)
        {
            frames = (int) dims[1];
            // Copied before release(), because `data` belongs to `output`, which release() frees.
            logits.assign (data, data + (size_t) frames * (size_t) kVocabSize);
        }
        release();
        return ok;
    }

    const OrtApi& ort;
    OrtEnv* env = nullptr;
    OrtSessionOptions* options = nullptr;
    OrtMemoryInfo* memory = nullptr;
    OrtSession* session = nullptr;
};

OnnxEmitter::OnnxEmitter (std::unique_ptr<Session> s) : session (std::move (s)) {}

OnnxEmitter::~OnnxEmitter() = default;

std::unique_ptr<OnnxEmitter> OnnxEmitter::load (const juce::File& runtimeLibrary,
                                                const juce::File& model,
                                                int intraOpThreads,
                                                juce::String& error)
{
    // The loader has already written its reason to `error` when it returns null.
    const OrtApi* api = sharedOnnxRuntimeApi (runtimeLibrary, error);
    if (api == nullptr)
        return nullptr;
    const OrtApi& ort = *api;

    // Created before any handle, so that on an early return the Session's destructor frees
    // whatever was made.
    auto s = std::make_unique<Session> (ort);
    const bool ready =
        succeeded (ort, ort.CreateEnv (ORT_LOGGING_LEVEL_WARNING, "tunewright-align", &s->env), &error)
        && succeeded (ort, ort.CreateSessionOptions (&s->options), &error)
        && succeeded (ort, ort.SetIntraOpNumThreads (s->options, intraOpThreads < 1 ? 2 : intraOpThreads), &error)
        && succeeded (ort, ort.SetInterOpNumThreads (s->options, 1), &error)
        && succeeded (ort, ort.SetSessionGraphOptimizationLevel (s->options, ORT_ENABLE_ALL), &error)
        && succeeded (ort, ort.CreateCpuMemoryInfo (OrtArenaAllocator, OrtMemTypeDefault, &s->memory), &error)
        && succeeded (ort, ort.CreateSession (s->env, model.getFullPathName().toRawUTF8(), s->options, &s->session), &error);
    if (! ready)
        return nullptr;
    // Built with plain `new`, because the constructor is private and std::make_unique cannot call
    // it.
    return std::unique_ptr<OnnxEmitter> (new OnnxEmitter (std::move (s)));
}

EmissionRunner OnnxEmitter::runner()
{
    // Captures `this`, so the returned runner is only valid while this emitter lives.
    return [this] (const float* samples, size_t count, std::vector<float>& logits, int& frames)
    { return session->run (samples, count, logits, frames); };
}

int32_t OnnxEmitter::compute (const float* samples16k, size_t numSamples, Emissions& out, const EmissionProgress& progress)
{
    // Every call stitches a fresh Emissions into `out`.
    return computeEmissions (samples16k, numSamples, runner(), out, progress, StitchOptions {});
}

} // namespace cvt::tunewright::align
