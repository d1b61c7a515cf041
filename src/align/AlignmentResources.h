// Where the aligner's acoustic model ("w2v_int8.onnx") and the ONNX Runtime
// library it runs on are, and whether the model file is the one the program
// was shipped with. The model sits in the install's resource folder, the
// runtime in its library folder (platform/BundleLayout.h; the Linux form of an
// application bundle's Resources and Frameworks folders). Asked by the aligner
// pipeline before every run (verified) and by the editor's polling through
// CtcLyricTranscriber::findAlignmentModel (size check only, cheap).
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <mutex>
#include <vector>

namespace cvt::tunewright::align
{

inline constexpr const char* alignmentModelFileName = "w2v_int8.onnx";
inline constexpr const char* alignmentModelId = "wav2vec2-base-960h-int8";

// What the shipped model file must be. A build without a shipped model leaves
// both unset, and then any file of the right name is taken as it is.
struct AlignmentModelExpectation
{
    int64_t bytes = -1;   // negative: no expected size
    juce::String sha256;  // lower-case hex; empty: no expected digest
};

// The build's values (CMake cache variables TUNEWRIGHT_ALIGNMENT_MODEL_BYTES
// and TUNEWRIGHT_ALIGNMENT_MODEL_SHA256).
AlignmentModelExpectation shippedAlignmentModelExpectation();

struct AlignmentResources
{
    juce::File modelFile;
    juce::File runtimeFile;
    juce::String error;  // empty when both were found and accepted

    // No error, and both files exist.
    bool isUsable() const;

    // The install's pair, checked against the shipped model's size and, with
    // `verify`, its SHA-256. Serialised by a process-wide lock (let go while a
    // model is hashed); remembers accepted (verified) and rejected model files
    // for later calls.
    static AlignmentResources locate (bool verify);
};

// The search behind AlignmentResources::locate, with the folders and the
// expectation given, and its own memory of earlier answers.
class AlignmentResourceLocator
{
public:
    // Errors: "Speech alignment model not found." when the model or the
    // runtime is missing; "The alignment model file is damaged or is not the
    // expected version: " + the model's path when the model is rejected.
    AlignmentResources locate (const juce::File& resourcesDirectory,
                               const juce::File& libraryDirectory,
                               const AlignmentModelExpectation& expected,
                               bool verify);

private:
    // A file as it was when it was judged: a different size or modification
    // time means it was replaced and is judged again.
    struct Judged
    {
        juce::String path;
        int64_t bytes = -1;
        juce::int64 modifiedMs = 0;

        static Judged of (const juce::File& file);
        bool operator== (const Judged&) const = default;
    };

    std::mutex lock;
    Judged acceptedModel;
    juce::String acceptedRuntime;
    std::vector<Judged> rejectedModels;
};

} // namespace cvt::tunewright::align
