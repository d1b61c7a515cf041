#include "app/SessionAutosave.h"

#include "persistence/SessionSerializer.h"

#include <cmath>

namespace cvt::tunewright
{
namespace
{
// Between retries of a failed write.
constexpr int minimumRetryMs = 250;
} // namespace

SessionAutosave::SessionAutosave (SnapshotSource source)
    : buildSnapshot (std::move (source)),
      writer (
          [this] (uint64_t revision, bool ok, const juce::String&) {
              // Writer thread: the counters are atomics; the timer is the
              // message thread's business.
              if (ok)
              {
                  markWrittenUpTo (revision);
                  ++writeCount;
              }
              juce::MessageManager::callAsync (
                  [this, stillAlive = alive, ok] {
                      if (stillAlive->load())
                          onBackgroundWriteDone (ok);
                  });
          })
{
}

SessionAutosave::~SessionAutosave()
{
    alive->store (false);
    stopTimer();
    writer.shutdown();
}

//==============================================================================
void SessionAutosave::noteChange (DocumentChangeKind kind)
{
    if (ignoringChanges.load())
        return;
    if (kind == DocumentChangeKind::UserEdit)
        unsavedUserEdits = true;
    lastChangeMs = juce::Time::getMillisecondCounterHiRes();
    ++dirtyRevision;

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        startTimer (debounceMs); // every change restarts the debounce
        return;
    }
    juce::MessageManager::callAsync (
        [this, stillAlive = alive] {
            if (stillAlive->load() && hasUnwrittenChanges())
                startTimer (debounceMs);
        });
}

void SessionAutosave::beginIgnoringChanges()
{
    JUCE_ASSERT_MESSAGE_THREAD
    ignoringChanges = true;
    stopTimer();
}

void SessionAutosave::endIgnoringChanges()
{
    ignoringChanges = false;
}

void SessionAutosave::markWrittenUpTo (uint64_t revision)
{
    auto saved = savedRevision.load();
    while (saved < revision && ! savedRevision.compare_exchange_weak (saved, revision))
    {
    }
}

void SessionAutosave::markAllWritten()
{
    stopTimer();
    markWrittenUpTo (dirtyRevision.load());
}

void SessionAutosave::startTimerIfDirty (int delayMs)
{
    if (hasUnwrittenChanges())
        startTimer (delayMs);
}

void SessionAutosave::timerCallback()
{
    stopTimer();
    // JUCE's timer thread counts in steps of up to 100 ms and may fire that much
    // early after a restart; the debounce is measured from the last change.
    const auto sinceLastChange = juce::Time::getMillisecondCounterHiRes() - lastChangeMs.load();
    if (sinceLastChange >= 0.0 && sinceLastChange < debounceMs - 1.0)
    {
        startTimer (std::max (1, (int) std::ceil (debounceMs - sinceLastChange)));
        return;
    }
    if (held.load())
        return; // releasing the hold starts the timer again
    const std::scoped_lock hold (writeLock);
    const auto revision = dirtyRevision.load();
    if (savedRevision.load() >= revision)
        return;
    // Building the snapshot is a copy of the live state; turning it into JSON
    // and writing it happen on the writer's thread.
    writer.submit ({ buildSnapshot(), getEffectiveFile(), revision });
}

void SessionAutosave::onBackgroundWriteDone (bool)
{
    // A failed write is tried again; a change made meanwhile has its own timer.
    if (! isTimerRunning())
        startTimerIfDirty (std::max (debounceMs, minimumRetryMs));
}

//==============================================================================
bool SessionAutosave::flushIfNeeded (juce::String* error)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (held.load())
        return false;
    const std::scoped_lock hold (writeLock);
    const auto revision = dirtyRevision.load();
    if (savedRevision.load() >= revision)
        return false;

    const AutosaveWriter::Job job { buildSnapshot(), getEffectiveFile(), revision };
    juce::String writeError;
    if (! writer.writeNow (job, writeError))
    {
        if (error != nullptr)
            *error = writeError;
        return false;
    }
    markWrittenUpTo (revision);
    ++writeCount;
    return true;
}

bool SessionAutosave::writeRecoveryNow (juce::String& error)
{
    if (held.load())
        return true;
    ++dirtyRevision;
    return flushIfNeeded (&error);
}

void SessionAutosave::cancelPendingWrites()
{
    JUCE_ASSERT_MESSAGE_THREAD
    stopTimer();
    writer.cancelPendingAndWait();
}

void SessionAutosave::discardUpTo (uint64_t revision)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (held.load())
        return; // only the answer to the start-up question may discard it
    stopTimer();
    {
        const std::scoped_lock hold (writeLock);
        // No write may bring the file back after it is deleted.
        writer.cancelPendingAndWait();
        markWrittenUpTo (revision);
        const auto file = getEffectiveFile();
        for (const auto& f : { file, SessionSerializer::getBackupFileFor (file) })
            if (f.existsAsFile())
                f.deleteFile();
    }
    // Changes reported after the revision given are still due.
    startTimerIfDirty (debounceMs);
}

bool SessionAutosave::isPending() const
{
    return isTimerRunning() || writer.isBusy();
}

void SessionAutosave::flushAndShutdown()
{
    stopTimer();
    for (int attempt = 0; attempt < 3 && hasUnwrittenChanges(); ++attempt)
        if (! flushIfNeeded())
            break;
    writer.shutdown();
}

//==============================================================================
void SessionAutosave::release()
{
    if (! held.exchange (false))
        return;
    if (juce::MessageManager::existsAndIsCurrentThread())
        startTimerIfDirty (debounceMs);
}

int64_t SessionAutosave::advanceMonotonicSnapshotMs()
{
    auto previous = monotonicSnapshotMs.load();
    for (;;)
    {
        const auto next = std::max<int64_t> (juce::Time::currentTimeMillis(), previous + 1);
        if (monotonicSnapshotMs.compare_exchange_weak (previous, next))
            return next;
    }
}

void SessionAutosave::seedMonotonicSnapshotMs (int64_t t)
{
    if (t <= 0)
        return;
    auto previous = monotonicSnapshotMs.load();
    while (t > previous && ! monotonicSnapshotMs.compare_exchange_weak (previous, t))
    {
    }
}

void SessionAutosave::setDebounceMs (int ms)
{
    debounceMs = std::max (ms, 10);
}

juce::File SessionAutosave::getEffectiveFile() const
{
    return fileOverride != juce::File() ? fileOverride : SessionSerializer::getDefaultAutosaveFile();
}

} // namespace cvt::tunewright
