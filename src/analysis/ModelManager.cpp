// ModelManager: models directory, catalog access, verification, atomic
// promotion and the installed-model query with its verification memory. The
// download itself is in ModelManagerDownload.cpp, the catalog values in
// ModelManagerCatalog.cpp.
#include "analysis/ModelManager.h"
#include "analysis/ModelManagerFiles.h"

#include "platform/Sha256.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace cvt::tunewright
{
namespace
{
struct SharedSettings
{
    std::mutex lock;
    juce::File customModelsDirectory;
    std::vector<WhisperModelSpec> catalogOverride;
};

SharedSettings& settings()
{
    static SharedSettings instance;
    return instance;
}

std::atomic<juce::int64> hashCount { 0 };

// What the last full verification of a path found, valid while the file keeps
// the same signature and its catalog entry asks for the same size and hash.
//
// A signature cannot show a change made within the same tick of the file
// system's clock as the change before it (a few milliseconds on ext4 and
// APFS, up to two seconds on HFS+ and FAT). So a result is fully trusted only
// when the file had been still for the settle time before it was hashed; a
// result for a file changed just before is trusted until the file has been
// still that long, and then checked once more.
struct RememberedVerification
{
    modelfiles::FileSignature signature;
    juce::int64 expectedBytes = 0;
    juce::String sha256;
    bool verified = false;
    bool settled = false;
};

constexpr juce::int64 settleNs = (juce::int64) ModelManager::verificationSettleMs * 1'000'000;

struct VerificationMemory
{
    std::mutex lock;
    std::map<juce::String, RememberedVerification> byPath;
};

VerificationMemory& memory()
{
    static VerificationMemory instance;
    return instance;
}

// checkedAtNs: wall-clock time, before the file was first looked at.
void remember (const juce::File& file, const modelfiles::FileSignature& signature, const WhisperModelSpec& spec,
               bool verified, juce::int64 checkedAtNs)
{
    const bool settled = signature.changedNs <= checkedAtNs - settleNs;
    auto& m = memory();
    const std::scoped_lock hold (m.lock);
    m.byPath[file.getFullPathName()] = { signature, spec.expectedBytes, spec.sha256, verified, settled };
}

std::optional<bool> recall (const juce::File& file, const modelfiles::FileSignature& signature, const WhisperModelSpec& spec)
{
    auto& m = memory();
    const std::scoped_lock hold (m.lock);
    const auto found = m.byPath.find (file.getFullPathName());
    if (found == m.byPath.end())
        return std::nullopt;
    const auto& entry = found->second;
    if (entry.signature != signature || entry.expectedBytes != spec.expectedBytes || entry.sha256 != spec.sha256)
        return std::nullopt;
    if (! entry.settled && signature.changedNs <= modelfiles::wallClockNs() - settleNs)
        return std::nullopt;  // still now, so one more check makes the result final
    return entry.verified;
}

struct CheckedSignature
{
    modelfiles::FileSignature signature;
    juce::int64 checkedAtNs = 0;
};

// verifyModelFile's checks. When the file kept one signature from before the
// first check to after the last, the outcome is remembered for that signature
// and the signature is handed back, so that promotion can carry it over.
bool verifyAndRemember (const juce::File& file, const WhisperModelSpec& spec, juce::String& error,
                        std::optional<CheckedSignature>* stableSignature)
{
    const auto checkedAtNs = modelfiles::wallClockNs();
    const auto before = modelfiles::readSignature (file);
    if (! before.has_value())
    {
        error = "Model file does not exist.";
        return false;
    }

    bool verified = false;
    if (spec.expectedBytes <= 0 || spec.sha256.isEmpty())
    {
        error = "Model specification is missing expected size or SHA-256 hash.";
    }
    else if (const auto actualBytes = (juce::int64) before->size; actualBytes != spec.expectedBytes)
    {
        error = "Model size mismatch (expected " + juce::String (spec.expectedBytes) + " bytes, got "
              + juce::String (actualBytes) + " bytes).";
    }
    else
    {
        const auto actualHash = ModelManager::computeSha256Hex (file);
        if (actualHash.isEmpty())
            error = "Model file could not be read.";
        else if (actualHash != spec.sha256)
            error = "Model SHA-256 verification failed (expected " + spec.sha256 + ", got " + actualHash + ").";
        else
            verified = true;
    }

    if (const auto after = modelfiles::readSignature (file); after.has_value() && *after == *before)
    {
        remember (file, *before, spec, verified, checkedAtNs);
        if (stableSignature != nullptr)
            *stableSignature = CheckedSignature { *before, checkedAtNs };
    }
    return verified;
}
} // namespace

//==============================================================================
juce::File ModelManager::getDefaultModelsDirectory()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Corvantis")
        .getChildFile ("Tunewright")
        .getChildFile ("models");
}

void ModelManager::setCustomModelsDirectory (const juce::File& dir)
{
    auto& s = settings();
    const std::scoped_lock hold (s.lock);
    s.customModelsDirectory = dir;
}

juce::File ModelManager::getModelsDirectory()
{
    juce::File dir;
    {
        auto& s = settings();
        const std::scoped_lock hold (s.lock);
        dir = s.customModelsDirectory;
    }
    if (dir == juce::File())
        dir = getDefaultModelsDirectory();
    dir.createDirectory();
    return dir;
}

juce::File ModelManager::getModelFile (const juce::String& fileName)
{
    return getModelsDirectory().getChildFile (fileName);
}

juce::File ModelManager::getPartFile (const juce::String& fileName)
{
    return getModelsDirectory().getChildFile (fileName + ".part");
}

//==============================================================================
std::vector<WhisperModelSpec> ModelManager::getCatalog()
{
    {
        auto& s = settings();
        const std::scoped_lock hold (s.lock);
        if (! s.catalogOverride.empty())
            return s.catalogOverride;
    }
    return getBuiltInCatalog();
}

void ModelManager::setCatalogOverride (std::vector<WhisperModelSpec> catalog)
{
    auto& s = settings();
    const std::scoped_lock hold (s.lock);
    s.catalogOverride = std::move (catalog);
}

std::optional<WhisperModelSpec> ModelManager::findCatalogEntry (const juce::String& id)
{
    for (auto& spec : getCatalog())
        if (spec.id == id)
            return spec;
    return std::nullopt;
}

//==============================================================================
juce::String ModelManager::computeSha256Hex (const juce::File& file)
{
    ++hashCount;
    return juce::String (platform::sha256OfFile (file));
}

juce::int64 ModelManager::getHashCount() noexcept
{
    return hashCount.load();
}

bool ModelManager::verifyModelFile (const juce::File& file, const WhisperModelSpec& spec, juce::String& error)
{
    return verifyAndRemember (file, spec, error, nullptr);
}

bool ModelManager::verifyAndPromoteModelFile (const juce::File& partFile, const juce::File& finalFile,
                                              const WhisperModelSpec& spec, juce::String& error)
{
    std::optional<CheckedSignature> verified;
    if (! verifyAndRemember (partFile, spec, error, &verified))
    {
        partFile.deleteFile();
        return false;
    }

    // rename() replaces an existing final file in one step; File::moveFileTo
    // would delete it first and leave a moment with no model at all.
    if (std::rename (partFile.getFullPathName().toRawUTF8(), finalFile.getFullPathName().toRawUTF8()) != 0)
    {
        partFile.deleteFile();
        error = "Atomic model promotion failed.";
        return false;
    }
    modelfiles::syncDirectory (finalFile.getParentDirectory());

    // The rename moved the very bytes just hashed (same inode, size and
    // modification time; only the change time moves), so the first poll of
    // the installed model need not read it again.
    if (verified.has_value())
        if (const auto moved = modelfiles::readSignature (finalFile); moved.has_value() && moved->sameContentAs (verified->signature))
            remember (finalFile, *moved, spec, true, verified->checkedAtNs);
    return true;
}

//==============================================================================
bool ModelManager::isModelInstalled (const juce::String& fileName)
{
    for (const auto& spec : getCatalog())
    {
        if (spec.fileName != fileName)
            continue;

        const auto file = getModelFile (fileName);
        const auto signature = modelfiles::readSignature (file);
        if (! signature.has_value())
            return false;
        if (const auto known = recall (file, *signature, spec))
            return *known;

        juce::String ignored;
        return verifyModelFile (file, spec, ignored);
    }
    return false;
}

juce::File ModelManager::findFirstInstalledModel()
{
    const auto catalog = getCatalog();
    for (auto spec = catalog.rbegin(); spec != catalog.rend(); ++spec)
        if (isModelInstalled (spec->fileName))
            return getModelFile (spec->fileName);
    return {};
}

} // namespace cvt::tunewright
