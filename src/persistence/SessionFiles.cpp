// Session files on disk: default locations, saving with a one-generation backup
// of the replaced readable version, and loading that falls back to that backup
// when the file is missing or damaged.
#include "persistence/SessionSerializer.h"

#include "persistence/AtomicFileWrite.h"
#include "persistence/JsonValues.h"
#include "persistence/SessionFileText.h"
#include "persistence/SessionSchemaVersion.h"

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

// A file that says it is from a newer build must never be replaced by its older
// backup. Damage that merely garbles the version (0, negative, not a number)
// does not make a file newer, so the backup is still used for it.
bool isFromNewerBuild (const juce::String& text)
{
    juce::var parsed;
    juce::String reason;
    if (! persistence::parseJsonObject (text, parsed, reason))
        return false;
    return persistence::declaredSchemaVersion (*persistence::asObject (parsed)).value_or (0)
           > currentSessionSchemaVersion;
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

bool SessionSerializer::saveToFile (const juce::File& file, const SessionSnapshotData& snapshot, juce::String& error)
{
    const auto text = toJson (snapshot);

    if (file.existsAsFile())
    {
        juce::String oldText;
        juce::String ignored;
        if (persistence::readSessionFileText (file, oldText, ignored) && persistence::isReadableSessionText (oldText))
        {
            const auto backup = getBackupFileFor (file);
            juce::String backupError;
            if (! writeTextFileAtomically (backup, oldText, backupError))
            {
                error = "Failed to preserve recoverable backup version (" + backup.getFileName() + "): " + backupError;
                return false;
            }
        }
    }

    return writeTextFileAtomically (file, text, error);
}

bool SessionSerializer::loadFromFile (const juce::File& file, SessionSnapshotData& snapshot, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "Session file not found.";
        return false;
    }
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
    if (file.existsAsFile())
    {
        juce::String text;
        if (persistence::readSessionFileText (file, text, error))
        {
            if (fromJson (text, read, error))
            {
                snapshot = std::move (read);
                return true;
            }
            if (isFromNewerBuild (text))
                return false;
        }
    }
    else
    {
        error = "Session file not found.";
    }

    const auto backup = getBackupFileFor (file);
    juce::String backupText;
    juce::String backupError;
    SessionSnapshotData fromBackup;
    if (backup.existsAsFile() && persistence::readSessionFileText (backup, backupText, backupError)
        && fromJson (backupText, fromBackup, backupError))
    {
        snapshot = std::move (fromBackup);
        recovered = true;
        error = "Recovered session from previous valid backup (" + backup.getFileName() + ").";
        return true;
    }
    return false;  // the main file's error stands; the backup's own is not the user's concern
}

} // namespace cvt::tunewright
