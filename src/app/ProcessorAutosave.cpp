// Change tracking and the autosave: every change raises dirtyRevision, the
// timer writes the session 1,500 ms after the last one (the snapshot is built
// here on the message thread, the file is written by the AutosaveWriter's
// thread), destructive actions and the destructor write at once, and at start
// the processor decides whether to offer the autosave for recovery.
#include "app/PluginProcessor.h"

#include "persistence/SessionSerializer.h"
#include "persistence/StaleTemporaryFiles.h"

#include <cmath>

namespace cvt::tunewright
{
namespace
{
// Between retries of a failed write.
constexpr int minimumRetryMs = 250;
} // namespace

//==============================================================================
void TunewrightAudioProcessor::markMetadataDirty (DocumentChangeKind kind)
{
    if (suppressDirty.load())
        return;
    if (kind == DocumentChangeKind::UserEdit)
        hasUnsavedUserEdits = true;
    lastChangeMs = juce::Time::getMillisecondCounterHiRes();
    ++dirtyRevision;

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        startTimer (autosaveDebounceMs);  // every change restarts the debounce
        return;
    }
    juce::MessageManager::callAsync ([this, alive = aliveToken]
                                     {
                                         if (alive->load() && savedRevision.load() < dirtyRevision.load())
                                             startTimer (autosaveDebounceMs);
                                     });
}

void TunewrightAudioProcessor::markWrittenUpTo (uint64_t revision)
{
    auto saved = savedRevision.load();
    while (saved < revision && ! savedRevision.compare_exchange_weak (saved, revision))
    {
    }
}

void TunewrightAudioProcessor::startAutosaveTimerIfDirty (int delayMs)
{
    if (savedRevision.load() < dirtyRevision.load())
        startTimer (delayMs);
}

void TunewrightAudioProcessor::timerCallback()
{
    stopTimer();
    // JUCE's timer thread counts in steps of up to 100 ms and may fire that much
    // early after a restart; the debounce is measured from the last change.
    const auto sinceLastChange = juce::Time::getMillisecondCounterHiRes() - lastChangeMs.load();
    if (sinceLastChange >= 0.0 && sinceLastChange < autosaveDebounceMs - 1.0)
    {
        startTimer (std::max (1, (int) std::ceil (autosaveDebounceMs - sinceLastChange)));
        return;
    }
    if (autosaveHeld.load())
        return;  // releasing the hold starts the timer again
    const std::scoped_lock hold (autosaveLock);
    const auto revision = dirtyRevision.load();
    if (savedRevision.load() >= revision)
        return;
    // Building the snapshot is a copy of the live state; turning it into JSON
    // and writing it happen on the writer's thread.
    autosaveWriter.submit ({ buildSessionSnapshot(), getEffectiveAutosaveFile(), revision });
}

void TunewrightAudioProcessor::onBackgroundAutosaveDone (bool)
{
    // A failed write is tried again; a change made meanwhile has its own timer.
    if (! isTimerRunning())
        startAutosaveTimerIfDirty (std::max (autosaveDebounceMs, minimumRetryMs));
}

bool TunewrightAudioProcessor::flushAutosaveIfNeeded (juce::String* error)
{
    if (autosaveHeld.load())
        return false;
    const std::scoped_lock hold (autosaveLock);
    const auto revision = dirtyRevision.load();
    if (savedRevision.load() >= revision)
        return false;

    const AutosaveWriter::Job job { buildSessionSnapshot(), getEffectiveAutosaveFile(), revision };
    juce::String writeError;
    if (! autosaveWriter.writeNow (job, writeError))
    {
        if (error != nullptr)
            *error = writeError;
        return false;
    }
    markWrittenUpTo (revision);
    ++autosaveWriteCount;
    return true;
}

bool TunewrightAudioProcessor::preserveRecoverySnapshotNow (juce::String& error)
{
    // While held, the autosave on disk is the very recovery to preserve.
    if (! hasLoadedSessionContent() || autosaveHeld.load())
        return true;
    ++dirtyRevision;
    return flushAutosaveIfNeeded (&error);
}

void TunewrightAudioProcessor::discardAutosave()
{
    discardAutosaveUpTo (dirtyRevision.load());
}

void TunewrightAudioProcessor::discardAutosaveUpTo (uint64_t revision)
{
    if (autosaveHeld.load())
        return;  // only the answer to the start-up question may discard it
    stopTimer();
    {
        const std::scoped_lock hold (autosaveLock);
        // No write may bring the file back after it is deleted.
        autosaveWriter.cancelPendingAndWait();
        markWrittenUpTo (revision);
        const auto file = getEffectiveAutosaveFile();
        for (const auto& f : { file, SessionSerializer::getBackupFileFor (file) })
            if (f.existsAsFile())
                f.deleteFile();
    }
    // Changes reported after the revision given are still due.
    startAutosaveTimerIfDirty (autosaveDebounceMs);
}

void TunewrightAudioProcessor::discardAutosaveAndClearUserEdits()
{
    discardAutosave();
    hasUnsavedUserEdits = false;
}

bool TunewrightAudioProcessor::isAutosavePending() const
{
    return isTimerRunning() || autosaveWriter.isBusy();
}

//==============================================================================
int64_t TunewrightAudioProcessor::advanceMonotonicSnapshotMs()
{
    auto previous = monotonicSnapshotMs.load();
    for (;;)
    {
        const auto next = std::max<int64_t> (juce::Time::currentTimeMillis(), previous + 1);
        if (monotonicSnapshotMs.compare_exchange_weak (previous, next))
            return next;
    }
}

void TunewrightAudioProcessor::seedMonotonicSnapshotMs (int64_t t)
{
    if (t <= 0)
        return;
    auto previous = monotonicSnapshotMs.load();
    while (t > previous && ! monotonicSnapshotMs.compare_exchange_weak (previous, t))
    {
    }
}

//==============================================================================
void TunewrightAudioProcessor::setAutosaveDebounceMs (int ms)
{
    autosaveDebounceMs = std::max (ms, 10);
}

void TunewrightAudioProcessor::setAutosaveFileForTests (const juce::File& file)
{
    autosaveFileOverride = file;
}

juce::File TunewrightAudioProcessor::getEffectiveAutosaveFile() const
{
    return autosaveFileOverride != juce::File() ? autosaveFileOverride : SessionSerializer::getDefaultAutosaveFile();
}

//==============================================================================
bool TunewrightAudioProcessor::hasRecoverableAutosave() const
{
    const auto file = getEffectiveAutosaveFile();
    return file.existsAsFile() || SessionSerializer::getBackupFileFor (file).existsAsFile();
}

bool TunewrightAudioProcessor::shouldOfferStartupRecovery()
{
    if (! hasRecoverableAutosave() || startupRecoveryOffered || hostStateApplied)
        return false;

    if (wrapperType == wrapperType_Standalone || restoredFromHostStore)
    {
        SessionSnapshotData autosave;
        bool recovered = false;
        juce::String ignored;
        if (! SessionSerializer::loadFromFileWithRecovery (getEffectiveAutosaveFile(), autosave, recovered, ignored))
            return false;
        if (! restoredFromHostStore)
            return true;

        const auto restoredAt = restoredSnapshotSavedAtMs;
        const auto autosavedAt = autosave.savedAtEpochMs;
        if (restoredAt > 0 && autosavedAt > 0 && restoredAt > autosavedAt)
            return false;  // what the application stored at its last quit is newer
        if (restoredAt > 0 && restoredAt == autosavedAt)
            return autosave.hasUnsavedUserEdits;
        return true;
    }
    return ! hasLoadedSessionContent();
}

bool TunewrightAudioProcessor::runStartupRecoveryFlow (std::function<void (bool ok, const juce::String& message)> onDone)
{
    if (! shouldOfferStartupRecovery())
        return false;
    startupRecoveryOffered = true;
    if (! startupRecoveryPrompt)
        return false;

    startupRecoveryPrompt ([this, alive = aliveToken, onDone] (bool accept)
                           {
                               if (! alive->load())
                                   return;
                               if (accept)
                               {
                                   juce::String error;
                                   const bool ok = acceptStartupRecovery (error);
                                   if (onDone)
                                       onDone (ok, ok && error.isEmpty() ? juce::String ("Recovered previous unsaved session.") : error);
                                   return;
                               }
                               declineStartupRecovery();
                               if (onDone)
                                   onDone (false, "Discarded previous autosave recovery.");
                           });
    return true;
}

void TunewrightAudioProcessor::removeStaleTemporaryFiles()
{
    persistence::removeStaleTemporaryFiles (SessionSerializer::getDefaultAutosaveFile());
    persistence::removeStaleTemporaryFiles (SessionSerializer::getDefaultUserSettingsFile());
}

void TunewrightAudioProcessor::holdAutosaveForStartupRecovery()
{
    autosaveHeld = true;
}

void TunewrightAudioProcessor::releaseAutosaveHold()
{
    if (! autosaveHeld.exchange (false))
        return;
    if (juce::MessageManager::existsAndIsCurrentThread())
        startAutosaveTimerIfDirty (autosaveDebounceMs);
}

bool TunewrightAudioProcessor::acceptStartupRecovery (juce::String& message)
{
    // Restored while still held, so that what is restored is what the crash left.
    const bool ok = recoverFromAutosave (message);
    releaseAutosaveHold();
    return ok;
}

void TunewrightAudioProcessor::declineStartupRecovery()
{
    releaseAutosaveHold();
    discardAutosaveAndClearUserEdits();
}

bool TunewrightAudioProcessor::recoverFromAutosave (juce::String& error)
{
    SessionSnapshotData snapshot;
    bool recovered = false;
    juce::String loadMessage;
    if (! SessionSerializer::loadFromFileWithRecovery (getEffectiveAutosaveFile(), snapshot, recovered, loadMessage))
    {
        error = loadMessage;
        return false;
    }
    juce::String applyMessage;
    applySessionSnapshot (snapshot, &applyMessage);
    error = applyMessage.isNotEmpty() ? applyMessage : (recovered ? loadMessage : juce::String());
    return true;
}

} // namespace cvt::tunewright
