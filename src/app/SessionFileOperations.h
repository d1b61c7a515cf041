// The session as a file the user keeps: which file the session is, the clean
// state that file holds (what "discard my edits" returns to), saving, opening
// (with the backup when the file is damaged) and rolling back. The live state
// is turned into a snapshot and back by the owner's two functions, so the
// file side is testable without a processor; the autosave is told what each
// step makes of the changes it still has to write.
//
// Message thread only.
#pragma once

#include "app/SessionAutosave.h"
#include "persistence/SessionSnapshotData.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

namespace cvt::tunewright
{

// Paths come from files the user may have edited: only an absolute path names a file.
juce::File fileFromStoredPath (const juce::String& path);

class SessionFileOperations
{
public:
    using BuildSnapshot = std::function<SessionSnapshotData()>;
    // error (may be null) receives the relink message, empty when the song came back.
    using ApplySnapshot = std::function<void (const SessionSnapshotData&, juce::String* error)>;

    SessionFileOperations (SessionAutosave& autosave, BuildSnapshot build, ApplySnapshot apply);

    SessionFileOperations (const SessionFileOperations&) = delete;
    SessionFileOperations& operator= (const SessionFileOperations&) = delete;

    //==========================================================================
    // Writes the live state to file; it becomes the session's file and its
    // clean state. Changes reported after the snapshot stay due for the autosave.
    bool save (const juce::File& file, juce::String& error);
    bool saveToCurrentFile (juce::String& error);

    //==========================================================================
    // A session file as read, before anything is applied.
    struct ReadSession
    {
        SessionSnapshotData snapshot;
        // Set when the file was damaged and its backup was read; says so.
        juce::String backupNotice;
    };
    // The file, or its backup when the file is damaged; error says why neither reads.
    static std::optional<ReadSession> read (const juce::File& file, juce::String& error);
    static bool canRead (const juce::File& file, juce::String& error);
    // The song and stems the file names that are there to be read.
    static juce::Array<juce::File> audioFilesNamedBy (const juce::File& file);

    // Applies what was read from file as the clean session. keepRecoveryCopy:
    // the autosave on disk holds edits nobody was asked about and must stay;
    // otherwise it is deleted. Returns the notice for the user (the relink
    // message, else the backup notice), empty when there is nothing to say.
    juce::String open (ReadSession session, const juce::File& file, bool keepRecoveryCopy);

    //==========================================================================
    enum class RollbackOutcome : int32_t
    {
        restoredSession = 0,
        resetToEmpty = 1,
        failed = 2
    };
    // Back to the session's file as saved, else to the clean state it was
    // opened with; resetToEmpty when there is neither (the owner empties the
    // workspace). The unsaved edits and the autosave are gone afterwards,
    // except on failure, which leaves everything as it was.
    RollbackOutcome rollBack (juce::String& error);

    //==========================================================================
    juce::File getCurrentFile() const { return currentFile; }
    // A snapshot applied from elsewhere (recovery, the host) names its file.
    void setCurrentFile (const juce::File& file) { currentFile = file; }
    const std::optional<SessionSnapshotData>& getCleanBaseline() const noexcept { return cleanBaseline; }
    // The host's stored state brings its own clean state (or none).
    void setCleanBaseline (std::optional<SessionSnapshotData> baseline) { cleanBaseline = std::move (baseline); }
    // An empty workspace, or a new song: no file, no clean state.
    void forget();

private:
    void applyAsClean (SessionSnapshotData snapshot, const juce::File& file, juce::String* error);

    SessionAutosave& autosave;
    BuildSnapshot buildSnapshot;
    ApplySnapshot applySnapshot;
    juce::File currentFile;
    std::optional<SessionSnapshotData> cleanBaseline;
};

} // namespace cvt::tunewright
