// The session's change tracking and autosave: every change raises the dirty
// revision, a timer writes the session a debounce after the last one (the
// snapshot is built on the message thread by the owner's function, the file
// is written by the AutosaveWriter's thread), and destructive actions write at
// once. While held (the start-up question about a crash's autosave is open),
// nothing writes over the autosave or deletes it; changes stay due.
//
// Message thread, except noteChange (any thread) and the counters (atomics:
// background writes raise the saved revision on the writer thread).
#pragma once

#include "app/AutosaveWriter.h"
#include "document/DocumentEnums.h"
#include "persistence/SessionSnapshotData.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace cvt::tunewright
{

class SessionAutosave : private juce::Timer
{
public:
    using SnapshotSource = std::function<SessionSnapshotData()>;

    explicit SessionAutosave (SnapshotSource buildSnapshot);
    ~SessionAutosave() override;

    SessionAutosave (const SessionAutosave&) = delete;
    SessionAutosave& operator= (const SessionAutosave&) = delete;

    //==========================================================================
    // Changes. Any thread; a user edit also counts as unsaved work.
    void noteChange (DocumentChangeKind kind);
    // While ignoring, changes count for nothing (a load or reset making the
    // state it stands for); the scheduled write is stopped as it begins.
    void beginIgnoringChanges();
    void endIgnoringChanges();

    bool hasUnwrittenChanges() const noexcept { return savedRevision.load() < dirtyRevision.load(); }
    bool hasUnsavedUserEdits() const noexcept { return unsavedUserEdits.load(); }
    void setUnsavedUserEdits (bool unsaved) noexcept { unsavedUserEdits = unsaved; }
    uint64_t getDirtyRevision() const noexcept { return dirtyRevision.load(); }
    uint64_t getSavedRevision() const noexcept { return savedRevision.load(); }
    uint64_t getWriteCount() const noexcept { return writeCount.load(); }

    //==========================================================================
    // Writing. flushIfNeeded writes now, on the calling thread, when changes
    // are due; false when none were or the write failed (error says why).
    bool flushIfNeeded (juce::String* error = nullptr);
    // Writes now even without a change (a recovery copy before the session is
    // replaced); true at once while held, the autosave on disk being the
    // recovery to keep.
    bool writeRecoveryNow (juce::String& error);
    // The current state counts as written (it is what the file, or an empty
    // workspace, stands for); the scheduled write stops.
    void markAllWritten();
    void markWrittenUpTo (uint64_t revision);
    // No queued write may land after this returns (the session it belongs to is
    // being replaced).
    void cancelPendingWrites();
    // Deletes the autosave and its backup; changes after `revision` stay due.
    void discard() { discardUpTo (dirtyRevision.load()); }
    void discardUpTo (uint64_t revision);
    // The timer waits, or a background write is queued or running.
    bool isPending() const;
    // Writes what is due (a few tries) and ends the writer; for the owner's
    // destructor, while the snapshot source still works.
    void flushAndShutdown();

    //==========================================================================
    void hold() noexcept { held = true; }
    // Changes that waited for the hold are written a debounce later.
    void release();
    bool isHeld() const noexcept { return held.load(); }

    // Strictly increasing "savedAtEpochMs" values, whatever the wall clock does.
    int64_t advanceMonotonicSnapshotMs();
    void seedMonotonicSnapshotMs (int64_t t);

    void setDebounceMs (int ms); // at least 10
    int getDebounceMs() const noexcept { return debounceMs; }
    void setFileOverride (const juce::File& file) { fileOverride = file; }
    juce::File getEffectiveFile() const;

private:
    void timerCallback() override;
    void startTimerIfDirty (int delayMs);
    void onBackgroundWriteDone (bool ok);

    const SnapshotSource buildSnapshot;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    juce::File fileOverride;
    int debounceMs = 1500;

    std::mutex writeLock; // one snapshot-and-write at a time from this side
    std::atomic<uint64_t> dirtyRevision { 0 };
    std::atomic<uint64_t> savedRevision { 0 };
    std::atomic<bool> unsavedUserEdits { false };
    std::atomic<int64_t> monotonicSnapshotMs { 0 };
    std::atomic<double> lastChangeMs { 0.0 }; // high-resolution counter at the last change
    std::atomic<uint64_t> writeCount { 0 };
    std::atomic<bool> ignoringChanges { false };
    std::atomic<bool> held { false };

    // Last, so that it stops before the counters its completions raise go away.
    AutosaveWriter writer;
};

} // namespace cvt::tunewright
