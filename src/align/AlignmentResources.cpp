/*
 * Finds the alignment model and ONNX Runtime files and decides whether the model may be used. One
 * static locator serves the whole process, so its memory of accepted and rejected model files
 * lasts across calls. A file is recognised by its path, size and modification time. After a
 * verified acceptance, later calls skip the hashing, and a rejected file is refused at once until
 * it changes.
 */
#include "align/AlignmentResources.h"

#include "align/OnnxRuntimeLibrary.h"
#include "analysis/ModelManager.h"
#include "platform/BundleLayout.h"

#include <algorithm>

namespace cvt::tunewright::align
{
namespace
{
const char* const notFoundText = "Speech alignment model not found.";
const char* const damagedText = "The alignment model file is damaged or is not the expected version: ";
} // namespace

bool AlignmentResources::isUsable() const
{
    return error.isEmpty() && modelFile.existsAsFile() && runtimeFile.existsAsFile();
}

AlignmentResources AlignmentResources::locate (bool verify)
{
    static AlignmentResourceLocator locator;
    return locator.locate (platform::bundledResourcesDirectory(), platform::bundledLibraryDirectory(),
                           shippedAlignmentModelExpectation(), verify);
}

AlignmentResourceLocator::Judged AlignmentResourceLocator::Judged::of (const juce::File& file)
{
    return { file.getFullPathName(), file.getSize(), file.getLastModificationTime().toMilliseconds() };
}

AlignmentResources AlignmentResourceLocator::locate (const juce::File& resourcesDirectory,
                                                     const juce::File& libraryDirectory,
                                                     const AlignmentModelExpectation& expected,
                                                     bool verify)
{
    std::unique_lock<std::mutex> guard (lock);

    const auto model = resourcesDirectory.getChildFile (alignmentModelFileName);
    const auto runtime = libraryDirectory.getChildFile (onnxRuntimeLibraryName);

    AlignmentResources found;
    found.error = notFoundText;
    if (! model.existsAsFile() || ! runtime.existsAsFile())
        return found;

    const auto judged = Judged::of (model);
    // acceptedModel starts with an empty path, so nothing matches until a verified acceptance, and
    // a change in the runtime's path also forces a new judgement.
    if (judged == acceptedModel && acceptedRuntime == runtime.getFullPathName())
        return { model, runtime, {} };  // verified before and not replaced since

    const auto rejected = [&]
    {
        found.error = damagedText + model.getFullPathName();
        return found;
    };
    if (std::find (rejectedModels.begin(), rejectedModels.end(), judged) != rejectedModels.end())
        return rejected();

    // A negative expected size accepts any size; without `verify` or an expected digest, the size
    // alone decides.
    bool accepted = expected.bytes < 0 || judged.bytes == expected.bytes;
    if (accepted && verify && expected.sha256.isNotEmpty())
    {
        // Hashing a model takes a while; the editor's cheap polling must not
        // wait behind it, so the lock is let go meanwhile.
        guard.unlock();
        accepted = ModelManager::computeSha256Hex (model).equalsIgnoreCase (expected.sha256);
        guard.lock();
    }

    // A file that changed while it was hashed is judged again next time.
    if (Judged::of (model) != judged)
        return accepted ? AlignmentResources { model, runtime, {} } : rejected();

    if (! accepted)
    {
        // Remembered even when only the size check failed, so later calls, including unverified
        // polling, reject the file without hashing until its size or time changes.
        rejectedModels.push_back (judged);
        return rejected();
    }
    // An acceptance on size alone is not remembered, so the next verified call still hashes the
    // file.
    if (verify)
    {
        acceptedModel = judged;
        acceptedRuntime = runtime.getFullPathName();
    }
    return { model, runtime, {} };
}

} // namespace cvt::tunewright::align
