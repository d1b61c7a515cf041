// The Whisper model catalog, the models directory on disk, verification of
// model files and their resumable download. Used by the analysis manager (the
// download job), the transcriber and the editor (which model is installed), the
// processor (the user's models folder), the alignment resources (hashing) and
// tunewright-cli models.
//
// On disk a model is absent, partial ("<fileName>.part", resumable) or
// installed. The final name is only ever created by one rename of a part file
// that has just passed the exact size and SHA-256 check, so a file under the
// final name is always complete.
#pragma once

#include "analysis/WhisperModelSpec.h"

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace cvt::tunewright
{

class ModelManager
{
public:
    ModelManager() = delete;

    //==========================================================================
    // Models directory

    // "Corvantis/Tunewright/models" in the user's application-data folder (not created).
    static juce::File getDefaultModelsDirectory();

    // The user's chosen folder; an empty File restores the default.
    static void setCustomModelsDirectory (const juce::File& dir);

    // The chosen folder, else the default; created (with parents) on every call.
    static juce::File getModelsDirectory();

    static juce::File getModelFile (const juce::String& fileName);
    static juce::File getPartFile (const juce::String& fileName);  // fileName + ".part", beside the model

    //==========================================================================
    // Catalog

    // A fresh copy on every call; the first entry is the default model.
    static std::vector<WhisperModelSpec> getCatalog();

    // The catalog compiled into the program (ModelManagerCatalog.cpp).
    static std::vector<WhisperModelSpec> getBuiltInCatalog();

    // Replaces the catalog for the whole process (tests, other model hosts);
    // an empty list restores the built-in catalog.
    static void setCatalogOverride (std::vector<WhisperModelSpec> catalog);

    // The catalog entry with this id, if there is one.
    static std::optional<WhisperModelSpec> findCatalogEntry (const juce::String& id);

    //==========================================================================
    // Verification

    // Lower-case hex SHA-256 of the file's bytes; empty when it cannot be read.
    static juce::String computeSha256Hex (const juce::File& file);

    // How many times computeSha256Hex has read a file in this process, so that
    // callers (and tests) can see that polling does not re-hash.
    static juce::int64 getHashCount() noexcept;

    // Full check: exists, the catalog entry is complete, exact size, exact SHA-256.
    // On failure `error` holds the reason; on success it is left untouched.
    static bool verifyModelFile (const juce::File& file, const WhisperModelSpec& spec, juce::String& error);

    // Verifies the part file and renames it to the final name in one atomic
    // step (replacing an older file). A part file that fails is deleted.
    static bool verifyAndPromoteModelFile (const juce::File& partFile, const juce::File& finalFile,
                                           const WhisperModelSpec& spec, juce::String& error);

    //==========================================================================
    // Installed models: cheap enough to poll 30 times a second. A file is hashed
    // again only when its path, size, modification or change time or identity
    // on disk differ from the last check; the answer equals verifyModelFile's.
    // A change made within the same tick of the file system's clock as the one
    // before it leaves no trace in those, so a file changed shortly before its
    // check is checked once more when it has been still for this long.
    static constexpr int verificationSettleMs = 2000;

    static bool isModelInstalled (const juce::String& fileName);

    // The installed model latest in the catalog (the larger one), or File() when none is.
    static juce::File findFirstInstalledModel();

    //==========================================================================
    // Download

    using ProgressCallback = std::function<void (float fraction)>;

    // Fetches spec.url into the part file, resuming from its current size with
    // a "Range: bytes=N-" request, then verifies and promotes it. Blocks the
    // calling thread. Setting `cancel` stops it promptly (even inside a stalled
    // read) and keeps the part file for the next attempt; so do failed
    // connections and interrupted transfers. `progress` (optional) is called on
    // this thread with the fraction of the whole file present.
    static bool downloadModelBlocking (const WhisperModelSpec& spec, std::atomic<bool>& cancel,
                                       const ProgressCallback& progress, juce::String& error);
};

} // namespace cvt::tunewright
