// Changes worth saving and the autosave (SessionAutosave keeps the counters,
// the debounce and the writer; these are the processor's forwards), and at
// start whether to offer the autosave for recovery.
#include "app/PluginProcessor.h"

#include "persistence/SessionSerializer.h"
#include "persistence/StaleTemporaryFiles.h"

namespace cvt::tunewright
{

//==============================================================================
void TunewrightAudioProcessor::markMetadataDirty (DocumentChangeKind kind)
{
    autosave.noteChange (kind);
}

bool TunewrightAudioProcessor::flushAutosaveIfNeeded (juce::String* error)
{
    return autosave.flushIfNeeded (error);
}

bool TunewrightAudioProcessor::preserveRecoverySnapshotNow (juce::String& error)
{
    // With no session content loaded there is nothing to preserve, so success is reported without
    // writing a file.
    if (! hasLoadedSessionContent())
        return true;
    return autosave.writeRecoveryNow (error);
}

void TunewrightAudioProcessor::discardAutosave()
{
    autosave.discard();
}

void TunewrightAudioProcessor::discardAutosaveAndClearUserEdits()
{
    // Discarding alone would leave the unsaved-edits flag set. Clearing it too means the next
    // snapshot built records no unsaved user edits.
    autosave.discard();
    autosave.setUnsavedUserEdits (false);
}

bool TunewrightAudioProcessor::isAutosavePending() const
{
    return autosave.isPending();
}

int64_t TunewrightAudioProcessor::advanceMonotonicSnapshotMs()
{
    return autosave.advanceMonotonicSnapshotMs();
}

void TunewrightAudioProcessor::seedMonotonicSnapshotMs (int64_t t)
{
    autosave.seedMonotonicSnapshotMs (t);
}

void TunewrightAudioProcessor::setAutosaveDebounceMs (int ms)
{
    autosave.setDebounceMs (ms);
}

void TunewrightAudioProcessor::setAutosaveFileForTests (const juce::File& file)
{
    autosave.setFileOverride (file);
}

juce::File TunewrightAudioProcessor::getEffectiveAutosaveFile() const
{
    return autosave.getEffectiveFile();
}

//==============================================================================
bool TunewrightAudioProcessor::hasRecoverableAutosave() const
{
    const auto file = getEffectiveAutosaveFile();
    // A backup file beside the autosave counts as recoverable too. An autosave whose main file is
    // missing but whose backup exists is still offered.
    return file.existsAsFile() || SessionSerializer::getBackupFileFor (file).existsAsFile();
}

bool TunewrightAudioProcessor::shouldOfferStartupRecovery()
{
    // The offer is made at most once per run, since startupRecoveryOffered is set by
    // runStartupRecoveryFlow. No offer is made once the host has applied its own state.
    if (! hasRecoverableAutosave() || startupRecoveryOffered || hostStateApplied)
        return false;

    // For the standalone app, or when state came back from the host store, the autosave must
    // actually load before it is offered. If it cannot be read, no offer is made; the load error
    // is ignored.
    if (wrapperType == wrapperType_Standalone || restoredFromHostStore)
    {
        SessionSnapshotData autosave;
        bool recovered = false;
        juce::String ignored;
        if (! SessionSerializer::loadFromFileWithRecovery (getEffectiveAutosaveFile(), autosave, recovered, ignored))
            return false;
        // A standalone run with no restored host state offers any readable autosave.
        if (! restoredFromHostStore)
            return true;

        // For example, restored at 5000 and autosaved at 4000 gives no offer. Both at 5000 offers
        // only if the autosave recorded unsaved edits. A restored time of 0 is treated as unknown
        // and the offer stands.
        const auto restoredAt = restoredSnapshotSavedAtMs;
        const auto autosavedAt = autosave.savedAtEpochMs;
        if (restoredAt > 0 && autosavedAt > 0 && restoredAt > autosavedAt)
            return false;  // what the application stored at its last quit is newer
        if (restoredAt > 0 && restoredAt == autosavedAt)
            return autosave.hasUnsavedUserEdits;
        return true;
    }
    // Any other wrapper type offers recovery only while no session content is loaded.
    return ! hasLoadedSessionContent();
}

bool TunewrightAudioProcessor::runStartupRecoveryFlow (std::function<void (bool ok, const juce::String& message)> onDone)
{
    if (! shouldOfferStartupRecovery())
        return false;
    // The offer is marked as made before the prompt is checked. With no prompt callback set, the
    // offer is used up and false is returned.
    startupRecoveryOffered = true;
    if (! startupRecoveryPrompt)
        return false;

    // The callback captures the alive token. If the token reads false by the time the user
    // answers, the callback returns without touching this processor or calling onDone.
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
    // The default autosave and user-settings files are used here, not the effective autosave file,
    // so a file override set for tests is not consulted.
    persistence::removeStaleTemporaryFiles (SessionSerializer::getDefaultAutosaveFile());
    persistence::removeStaleTemporaryFiles (SessionSerializer::getDefaultUserSettingsFile());
}

void TunewrightAudioProcessor::holdAutosaveForStartupRecovery()
{
    autosave.hold();
}

void TunewrightAudioProcessor::releaseAutosaveHold()
{
    autosave.release();
}

bool TunewrightAudioProcessor::acceptStartupRecovery (juce::String& message)
{
    // Restored while still held, so that what is restored is what the crash left.
    const bool ok = recoverFromAutosave (message);
    // The hold is released whether or not the recovery succeeded.
    releaseAutosaveHold();
    return ok;
}

void TunewrightAudioProcessor::declineStartupRecovery()
{
    // Releasing comes first, then the autosave is deleted and the unsaved-edits flag cleared, so
    // the declined session leaves no pending edits behind.
    releaseAutosaveHold();
    discardAutosaveAndClearUserEdits();
}

bool TunewrightAudioProcessor::recoverFromAutosave (juce::String& error)
{
    auto session = SessionFileOperations::read (getEffectiveAutosaveFile(), error);
    if (! session.has_value())
        return false;
    juce::String applyMessage;
    applySessionSnapshot (session->snapshot, &applyMessage);
    // An apply message, such as a relink notice, takes precedence over the backup notice. Either
    // may be empty, and true is still returned, since the session was read and applied.
    error = applyMessage.isNotEmpty() ? applyMessage : session->backupNotice;
    return true;
}

} // namespace cvt::tunewright
