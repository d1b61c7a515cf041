// The autosave writer thread: one waiting job at most, one write at a time,
// whether the write runs on the thread or on a caller of writeNow.
#include "app/AutosaveWriter.h"

#include "persistence/SessionSerializer.h"

namespace cvt::tunewright
{

AutosaveWriter::AutosaveWriter (Completion onDone)
    : onBackgroundWriteDone (std::move (onDone)),
      thread ([this] { run(); })
{
}

AutosaveWriter::~AutosaveWriter()
{
    shutdown();
}

void AutosaveWriter::submit (Job job)
{
    {
        const std::scoped_lock hold (mutex);
        if (stopping)
            return;
        pending = std::move (job);
    }
    wake.notify_one();
}

void AutosaveWriter::waitUntilNotWritingLocked (std::unique_lock<std::mutex>& hold)
{
    written.wait (hold, [this] { return ! writing; });
}

bool AutosaveWriter::writeNow (const Job& job, juce::String& error)
{
    {
        std::unique_lock hold (mutex);
        pending.reset();
        waitUntilNotWritingLocked (hold);
        writing = true;
    }

    const bool ok = SessionSerializer::saveToFile (job.file, job.snapshot, error);

    {
        const std::scoped_lock hold (mutex);
        writing = false;
    }
    written.notify_all();
    wake.notify_all();  // a job submitted meanwhile may go now
    return ok;
}

void AutosaveWriter::cancelPendingAndWait()
{
    std::unique_lock hold (mutex);
    pending.reset();
    waitUntilNotWritingLocked (hold);
}

bool AutosaveWriter::isBusy() const
{
    const std::scoped_lock hold (mutex);
    return writing || pending.has_value();
}

void AutosaveWriter::shutdown()
{
    {
        std::unique_lock hold (mutex);
        stopping = true;
        pending.reset();
    }
    wake.notify_all();
    if (thread.joinable())
        thread.join();
}

void AutosaveWriter::run()
{
    juce::Thread::setCurrentThreadName ("TwAutosave");
    for (;;)
    {
        Job job;
        {
            std::unique_lock hold (mutex);
            // A writeNow may be running on another thread: wait for it too.
            wake.wait (hold, [this] { return stopping || (pending.has_value() && ! writing); });
            if (stopping)
                return;
            job = std::move (*pending);
            pending.reset();
            writing = true;
        }

        juce::String error;
        const bool ok = SessionSerializer::saveToFile (job.file, job.snapshot, error);
        if (onBackgroundWriteDone)
            onBackgroundWriteDone (job.revision, ok, error);

        {
            const std::scoped_lock hold (mutex);
            writing = false;
        }
        written.notify_all();
        wake.notify_all();
    }
}

} // namespace cvt::tunewright
