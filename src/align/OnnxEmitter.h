// The wav2vec2 CTC acoustic model run through ONNX Runtime's C API: one
// session per aligner run, created by load() from the runtime library the
// program carries and the model file, and used by one thread at a time (the
// analysis thread) to compute the vocal's emissions. The runtime itself is
// loaded once per process (sharedOnnxRuntimeApi) and never unloaded.
#pragma once

#include "align/EmissionStitching.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace cvt::tunewright::align
{

class OnnxEmitter
{
public:
    ~OnnxEmitter();
    OnnxEmitter (const OnnxEmitter&) = delete;
    OnnxEmitter& operator= (const OnnxEmitter&) = delete;

    // The emitter, or nullptr with `error` set: "Cannot load ONNX Runtime: " +
    // the loader's reason, "ONNX Runtime library is older than this app
    // expects.", or ONNX Runtime's own message when the model cannot be opened.
    // intraOpThreads below 1 means 2.
    static std::unique_ptr<OnnxEmitter> load (const juce::File& runtimeLibrary,
                                              const juce::File& model,
                                              int intraOpThreads,
                                              juce::String& error);

    // One window through the model: input "input_values" [1, count], output
    // "logits" [1, frames, 32]. Any runtime error or another output shape makes
    // it return false. Bound to this emitter, which must outlive it.
    EmissionRunner runner();

    // computeEmissions with runner() and the default StitchOptions.
    int32_t compute (const float* samples16k, size_t numSamples, Emissions& out, const EmissionProgress& progress);

private:
    struct Session;
    explicit OnnxEmitter (std::unique_ptr<Session> session);
    std::unique_ptr<Session> session;
};

} // namespace cvt::tunewright::align
