// SessionSerializer: the session file (JSON text of a SessionSnapshotData, schema
// version 2 written, 1 and 2 read), its way to the disk (atomic writes, a ".bak"
// backup of the replaced version, loading that falls back to the backup), the
// default locations, and the user settings file. The processor calls these for
// save, load, autosave, recovery and settings. Every function holds no state;
// failures return false with a complete sentence in error.
#pragma once

#include "persistence/SessionSnapshotData.h"
#include "persistence/UserSettingsData.h"

namespace cvt::tunewright
{

class SessionSerializer
{
public:
    // Session JSON (SessionJsonWriter.cpp, SessionJsonReader.cpp).
    static juce::String toJson (const SessionSnapshotData& snapshot);

    // Only text that is not a JSON object and a schema version this build
    // does not read fail; everything else falls back to defaults. Not an
    // object: snapshot untouched. Unreadable version: snapshot reset to the
    // defaults with schemaVersion set to the number found, and error says
    // whether the version field is damaged or a newer Tunewright saved the file.
    static bool fromJson (const juce::String& text, SessionSnapshotData& snapshot, juce::String& error);

    // Locations (SessionFiles.cpp); nothing is created.
    static juce::File getDefaultUserSettingsFile();
    static juce::File getDefaultAutosaveFile();
    static juce::File getBackupFileFor (const juce::File& file);  // the whole name + ".bak"

    // Where a session saved by a newer Tunewright is kept before anything could
    // replace it: "NAME (newer Tunewright).EXT", then "NAME (newer Tunewright 2).EXT"
    // and so on when that name holds another file.
    static constexpr int maxNewerTunewrightCopies = 20;
    static juce::File getNewerTunewrightCopyFor (const juce::File& file, int n = 1);

    // Writes atomically; a readable session that is replaced goes to the backup
    // first, and one saved by a newer Tunewright is kept aside (notice, when
    // given, then names the copy); when either fails the target is not touched.
    // A session the reader would refuse (too large, too many values) is not
    // written at all. Stale temporary files of earlier writes of this session
    // are removed.
    static bool saveToFile (const juce::File& file, const SessionSnapshotData& snapshot, juce::String& error,
                            juce::String* notice = nullptr);

    static bool loadFromFile (const juce::File& file, SessionSnapshotData& snapshot, juce::String& error);

    // Falls back to the backup when the file is missing, unreadable, damaged or
    // of a version this build does not read. A file saved by a newer Tunewright
    // is first kept aside (getNewerTunewrightCopyFor), so that nothing done
    // after the load (a save, an autosave, discarding the autosave) can lose
    // it; when it cannot be kept, the backup is not used. recovered tells
    // whether the backup was used; then error holds the notice for the user
    // although the result is true.
    static bool loadFromFileWithRecovery (const juce::File& file, SessionSnapshotData& snapshot, bool& recovered,
                                          juce::String& error);

    // User settings (UserSettingsFile.cpp).
    static juce::String userSettingsToJson (const UserSettingsData& settings);
    static bool userSettingsFromJson (const juce::String& text, UserSettingsData& settings, juce::String& error);
    static bool saveUserSettings (const juce::File& file, const UserSettingsData& settings, juce::String& error);
    static bool loadUserSettings (const juce::File& file, UserSettingsData& settings, juce::String& error);
};

} // namespace cvt::tunewright
