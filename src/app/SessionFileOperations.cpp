#include "app/SessionFileOperations.h"

#include "persistence/SessionSerializer.h"

namespace cvt::tunewright
{

juce::File fileFromStoredPath (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

SessionFileOperations::SessionFileOperations (SessionAutosave& autosaveToUse, BuildSnapshot build, ApplySnapshot apply)
    : autosave (autosaveToUse), buildSnapshot (std::move (build)), applySnapshot (std::move (apply))
{
}

//==============================================================================
bool SessionFileOperations::save (const juce::File& file, juce::String& error)
{
    const auto revision = autosave.getDirtyRevision();
    auto snapshot = buildSnapshot();
    snapshot.hasUnsavedUserEdits = false;
    snapshot.lastSavedSessionPath = file.getFullPathName();
    if (! SessionSerializer::saveToFile (file, snapshot, error))
        return false;

    currentFile = file;
    cleanBaseline = std::move (snapshot);
    autosave.setUnsavedUserEdits (false);
    autosave.discardUpTo (revision);
    return true;
}

bool SessionFileOperations::saveToCurrentFile (juce::String& error)
{
    if (currentFile == juce::File())
    {
        error = "No destination session file set.";
        return false;
    }
    return save (currentFile, error);
}

//==============================================================================
std::optional<SessionFileOperations::ReadSession> SessionFileOperations::read (const juce::File& file,
                                                                               juce::String& error)
{
    ReadSession session;
    bool usedBackup = false;
    juce::String message;
    if (! SessionSerializer::loadFromFileWithRecovery (file, session.snapshot, usedBackup, message))
    {
        error = message;
        return std::nullopt;
    }
    if (usedBackup)
        session.backupNotice = message;
    return session;
}

bool SessionFileOperations::canRead (const juce::File& file, juce::String& error)
{
    return read (file, error).has_value();
}

juce::Array<juce::File> SessionFileOperations::audioFilesNamedBy (const juce::File& file)
{
    juce::Array<juce::File> files;
    juce::String ignored;
    const auto session = read (file, ignored);
    if (! session.has_value())
        return files;
    auto add = [&files] (const juce::String& path) {
        const auto named = fileFromStoredPath (path);
        if (named != juce::File() && named.existsAsFile())
            files.addIfNotAlreadyThere (named);
    };
    const auto& snapshot = session->snapshot;
    add (snapshot.songPath);
    for (size_t slot = 0; slot < sessionStemSlotCount; ++slot)
        add (snapshot.stems[slot].path.isNotEmpty() ? snapshot.stems[slot].path : snapshot.stemPaths[slot]);
    return files;
}

juce::String SessionFileOperations::open (ReadSession session, const juce::File& file, bool keepRecoveryCopy)
{
    juce::String relinkMessage;
    applyAsClean (std::move (session.snapshot), file, &relinkMessage);
    if (keepRecoveryCopy)
        autosave.markAllWritten();
    else
        autosave.discard();
    return relinkMessage.isNotEmpty() ? relinkMessage : session.backupNotice;
}

void SessionFileOperations::applyAsClean (SessionSnapshotData snapshot, const juce::File& file, juce::String* error)
{
    snapshot.lastSavedSessionPath = file.getFullPathName();
    applySnapshot (snapshot, error);
    currentFile = file;
    snapshot.hasUnsavedUserEdits = false;
    cleanBaseline = std::move (snapshot);
    autosave.setUnsavedUserEdits (false);
}

//==============================================================================
SessionFileOperations::RollbackOutcome SessionFileOperations::rollBack (juce::String& error)
{
    error.clear();
    if (currentFile != juce::File())
    {
        const auto file = currentFile;
        juce::String readError;
        auto session = read (file, readError);
        if (! session.has_value())
        {
            error = "Could not restore saved session \"" + file.getFileName() + "\": " + readError;
            return RollbackOutcome::failed;
        }
        autosave.discard();
        autosave.setUnsavedUserEdits (false);
        // The user should know when the saved file was damaged and its backup used.
        error = open (std::move (*session), file, false);
        return RollbackOutcome::restoredSession;
    }

    if (cleanBaseline.has_value())
    {
        auto baseline = *cleanBaseline;
        autosave.discard();
        autosave.setUnsavedUserEdits (false);
        applySnapshot (baseline, &error);
        baseline.hasUnsavedUserEdits = false;
        cleanBaseline = std::move (baseline);
        autosave.setUnsavedUserEdits (false);
        autosave.discard();
        return RollbackOutcome::restoredSession;
    }
    return RollbackOutcome::resetToEmpty;
}

void SessionFileOperations::forget()
{
    currentFile = juce::File();
    cleanBaseline.reset();
}

} // namespace cvt::tunewright
