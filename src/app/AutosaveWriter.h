// AutosaveWriter: writes the processor's autosave snapshots to disk on a
// thread of its own, so that turning a session into JSON and the flushed,
// renamed write never hold up the message thread. The processor builds the
// snapshot (a plain value) on the message thread and hands it over here.
//
// Writes never overtake each other: a job waiting for its turn is replaced by
// a newer one (the newer snapshot holds everything the older one did), and a
// write on the caller's thread (writeNow) first drops the waiting job and
// waits for the one being written, so an older snapshot can never land on
// the disk after a newer one. cancelPendingAndWait lets the owner delete the
// file knowing that no write will bring it back.
#pragma once

#include "persistence/SessionSnapshotData.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace cvt::tunewright
{

class AutosaveWriter
{
public:
    struct Job
    {
        SessionSnapshotData snapshot;
        juce::File file;
        uint64_t revision = 0;  // the owner's change counter the snapshot holds
    };

    // Called on the writer thread after every background write, with the job's
    // revision, whether it succeeded and the writer's error text.
    using Completion = std::function<void (uint64_t revision, bool ok, const juce::String& error)>;

    explicit AutosaveWriter (Completion onBackgroundWriteDone);
    ~AutosaveWriter();

    AutosaveWriter (const AutosaveWriter&) = delete;
    AutosaveWriter& operator= (const AutosaveWriter&) = delete;

    // Queues the job for the writer thread and returns at once; a job still
    // waiting is replaced. Ignored after shutdown.
    void submit (Job job);

    // Writes on the calling thread, after dropping the waiting job and waiting
    // for the running one; returns when the file is complete on the disk.
    bool writeNow (const Job& job, juce::String& error);

    // Drops the waiting job and waits until no write is running.
    void cancelPendingAndWait();

    // A job is waiting or being written.
    bool isBusy() const;

    // Drops the waiting job, waits for the running one and ends the thread.
    void shutdown();

private:
    void run();
    void waitUntilNotWritingLocked (std::unique_lock<std::mutex>& hold);

    const Completion onBackgroundWriteDone;
    mutable std::mutex mutex;
    std::condition_variable wake;     // a job arrived or shutdown began
    std::condition_variable written;  // a write ended
    std::optional<Job> pending;
    bool writing = false;
    bool stopping = false;
    std::thread thread;
};

} // namespace cvt::tunewright
