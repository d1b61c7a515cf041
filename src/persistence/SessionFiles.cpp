// Session files on disk: default locations, saving with a one-generation backup
// of the replaced readable version, loading that falls back to that backup
// when the file is missing or damaged, and sessions of a newer Tunewright kept
// aside byte for byte before anything could replace them.
#include "persistence/SessionSerializer.h"

#include "persistence/AtomicFileWrite.h"
#include "persistence/JsonShape.h"
#include "persistence/JsonValues.h"
#include "persistence/SessionFileText.h"
#include "persistence/SessionSchemaVersion.h"
#include "persistence/StaleTemporaryFiles.h"

namespace cvt::tunewright
{

namespace
{
juce::File tunewrightSettingsFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
#if JUCE_MAC
    folder = folder.getChildFile ("Application Support");  // JUCE gives ~/Library there
#endif
    return folder.getChildFile ("Corvantis").getChildFile ("Tunewright");
}

// The copy of a newer Tunewright's session: an existing copy of the same bytes
// is used again, a name holding other bytes is skipped. An empty file with
// the reason in error when no copy could be made.
juce::File keepNewerSessionAside (const juce::File& file, juce::String& error)
{
    const auto original = platform::readRegularFile (file, persistence::maxSessionFileBytes);
    if (original.status != platform::RegularFileStatus::ok)
    {
        error = platform::refusalSentence (file.getFullPathName(), original, "a session file", persistence::maxSessionFileBytes);
        return {};
    }
    for (int n = 1; n <= SessionSerializer::maxNewerTunewrightCopies; ++n)
    {
        const auto copy = SessionSerializer::getNewerTunewrightCopyFor (file, n);
        if (copy.exists())
        {
            const auto existing = platform::readRegularFile (copy, persistence::maxSessionFileBytes);
            if (existing.status == platform::RegularFileStatus::ok && existing.bytes == original.bytes)
                return copy;
            continue;
        }
        if (! writeFileAtomically (copy, original.bytes.data(), original.bytes.size(), error))
            return {};
        return copy;
    }
    error = "Every name for a copy beside it is taken.";
    return {};
}

juce::String keptAsSentence (const juce::String& savedBy, const juce::File& copy)
{
    return "The file itself was saved by a newer Tunewright (" + savedBy + ") and is kept as \"" + copy.getFileName()
         + "\".";
}

juce::String notKeptSentence (const juce::File& file, const juce::String& reason)
{
    return "A copy of \"" + file.getFileName() + "\" (saved by a newer Tunewright) could not be kept aside: " + reason;
}
} // namespace

juce::File SessionSerializer::getDefaultUserSettingsFile()
{
    return tunewrightSettingsFolder().getChildFile ("settings.json");
}

juce::File SessionSerializer::getDefaultAutosaveFile()
{
    return tunewrightSettingsFolder().getChildFile ("autosave.cvtsong");
}

juce::File SessionSerializer::getBackupFileFor (const juce::File& file)
{
    return file.getSiblingFile (file.getFileName() + ".bak");
}

juce::File SessionSerializer::getNewerTunewrightCopyFor (const juce::File& file, int n)
{
    const auto label = n <= 1 ? juce::String (" (newer Tunewright)") : " (newer Tunewright " + juce::String (n) + ")";
    return file.getSiblingFile (file.getFileNameWithoutExtension() + label + file.getFileExtension());
}

bool SessionSerializer::saveToFile (const juce::File& file, const SessionSnapshotData& snapshot, juce::String& error,
                                    juce::String* notice)
{
    // What could not be opened again is not written: the file on disk stays
    // what it was, and the user is told.
    const auto content = persistence::withCrLfLineBreaks (toJson (snapshot));
    const auto size = static_cast<int64_t> (content.getNumBytesAsUTF8());
    if (size > persistence::maxSessionFileBytes)
    {
        error = "The session is too large to save: it would be " + platform::megabytesText (size)
              + ", and sessions of up to " + platform::megabytesText (persistence::maxSessionFileBytes) + " can be opened again.";
        return false;
    }
    if (const auto problem = persistence::jsonShapeProblem ({ content.toRawUTF8(), content.getNumBytesAsUTF8() }); problem.isNotEmpty())
    {
        error = "The session holds too much to save, so it could not be opened again: " + problem;
        return false;
    }

    juce::String oldText;
    juce::String ignored;
    if (persistence::readSessionFileText (file, oldText, ignored))
    {
        juce::String savedBy;
        if (persistence::isReadableSessionText (oldText))
        {
            const auto backup = getBackupFileFor (file);
            juce::String backupError;
            if (! writeTextFileAtomically (backup, oldText, backupError))
            {
                error = "Failed to preserve recoverable backup version (" + backup.getFileName() + "): " + backupError;
                return false;
            }
        }
        else if (persistence::isFromNewerTunewright (oldText, savedBy))
        {
            juce::String keepError;
            const auto copy = keepNewerSessionAside (file, keepError);
            if (copy == juce::File())
            {
                error = notKeptSentence (file, keepError);
                return false;
            }
            if (notice != nullptr)
                *notice = "\"" + file.getFileName() + "\" was saved by a newer Tunewright (" + savedBy + ") and is kept as \""
                        + copy.getFileName() + "\".";
        }
    }

    const bool written = writeFileAtomically (file, content.toRawUTF8(), content.getNumBytesAsUTF8(), error);
    persistence::removeStaleTemporaryFiles (file);
    return written;
}

bool SessionSerializer::loadFromFile (const juce::File& file, SessionSnapshotData& snapshot, juce::String& error)
{
    juce::String text;
    if (! persistence::readSessionFileText (file, text, error))
        return false;
    return fromJson (text, snapshot, error);
}

bool SessionSerializer::loadFromFileWithRecovery (const juce::File& file, SessionSnapshotData& snapshot,
                                                  bool& recovered, juce::String& error)
{
    recovered = false;

    // Read into a scratch record: a failed load leaves the caller's snapshot as it was.
    SessionSnapshotData read;
    juce::String text;
    const bool fileRead = persistence::readSessionFileText (file, text, error);
    if (fileRead && fromJson (text, read, error))
    {
        snapshot = std::move (read);
        return true;
    }

    // A newer Tunewright's session is kept before anything happens to it.
    juce::String savedBy;
    juce::File keptCopy;
    if (fileRead && persistence::isFromNewerTunewright (text, savedBy))
    {
        juce::String keepError;
        keptCopy = keepNewerSessionAside (file, keepError);
        if (keptCopy == juce::File())
        {
            error << " " << notKeptSentence (file, keepError);
            return false;  // without a copy, what the backup would lead to could replace it
        }
    }

    const auto backup = getBackupFileFor (file);
    juce::String backupText;
    juce::String backupError;
    SessionSnapshotData fromBackup;
    if (persistence::readSessionFileText (backup, backupText, backupError) && fromJson (backupText, fromBackup, backupError))
    {
        snapshot = std::move (fromBackup);
        recovered = true;
        error = "Recovered session from previous valid backup (" + backup.getFileName() + ").";
        if (keptCopy != juce::File())
            error << " " << keptAsSentence (savedBy, keptCopy);
        return true;
    }
    // The main file's error stands; the backup's own is not the user's concern.
    if (keptCopy != juce::File())
        error << " A copy is kept as \"" << keptCopy.getFileName() << "\".";
    return false;
}

} // namespace cvt::tunewright
