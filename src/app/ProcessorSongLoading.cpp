// Loading, replacing and relinking the song.
#include "app/PluginProcessor.h"

#include "audio/AudioFileLoader.h"

namespace cvt::tunewright
{

bool TunewrightAudioProcessor::loadSongFile (const juce::File& file, juce::String& error, bool preserveRecovery)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto loaded = mediaPreloader.takeOrLoad (file);
    if (! loaded.ok)
    {
        error = loaded.error;
        return false;
    }

    // The session being replaced goes to the autosave file first; when that
    // cannot be written, nothing is replaced.
    if (preserveRecovery && hasLoadedSessionContent()
        && ! writeRecoverySnapshot (error, "Could not preserve recovery snapshot before replacing song."))
        return false;

    autosave.beginIgnoringChanges();
    cancelAllAnalysis();
    ++songGeneration;

    newSessionIdentity();
    resetLyricBookkeeping();
    forgetNamedLoops(); // they were positions in the song being replaced

    songPath = file.getFullPathName();
    sessionFiles.forget();
    relinkMessage.clear();
    pendingRelink = {};
    for (auto& path : stemPaths)
        path.clear();
    stemSnapshots.fill (StemSnapshot {});

    document.reset (loaded.data->sampleRate);
    startMixHistoryOver();
    document.setChordAnalyserId (chordAnalyserId);
    engine.setSong (loaded.data, PracticeEngine::StemPolicy::clearStems);

    importSideCarLyrics (file);
    // Chords found in the analysis cache arrive here, as part of the load; a
    // freshly loaded song is no unsaved change.
    startChordAnalysis();

    autosave.endIgnoringChanges();
    autosave.setUnsavedUserEdits (false);
    autosave.markAllWritten();

    if (autoLyricsEnabled)
    {
        if (document.getState().lines.empty())
            startAutoLyricsIfReady();
        else
            startAutoAlignUntimedLinesIfReady (false);
    }
    return true;
}

// importSideCarLyrics is with the other lyric file imports in ProcessorLyricFiles.cpp.

int32_t TunewrightAudioProcessor::relinkSongFileChecked (const juce::File& file, juce::String& error)
{
    // Relinks a missing song to a file without touching lyrics, chords or stems, returning
    // couldNotLoad when the file cannot be read, notExpectedRecording when it differs from what
    // the session remembers, and relinked on success; relinkSongFile reduces this to a bool.
    JUCE_ASSERT_MESSAGE_THREAD
    auto loaded = mediaPreloader.takeOrLoad (file);
    if (! loaded.ok)
    {
        error = loaded.error;
        return couldNotLoad;
    }
    const auto& record = *loaded.data;
    auto rateText = [] (double rate) { return juce::String (juce::roundToInt (rate)); };

    // The remembered rate from pendingRelink is preferred, then the document's; a rate of 0 skips
    // the check. The tolerance is 1 Hz, so an expected 44100 accepts 44100.4 but rejects 48000,
    // and the message shows both rates rounded.
    const double expectedRate = pendingRelink.sampleRate > 0.0 ? pendingRelink.sampleRate : document.getState().sourceSampleRate;
    if (expectedRate > 0.0 && std::abs (expectedRate - record.sampleRate) > 1.0)
    {
        error = "Sample rate mismatch on relink (expected " + rateText (expectedRate) + " Hz, got "
                + rateText (record.sampleRate) + " Hz).";
        return notExpectedRecording;
    }
    // Each remembered fact is compared only when it was recorded: a non-empty hash, or a positive
    // sample or channel count.
    if (pendingRelink.contentHash.isNotEmpty() && pendingRelink.contentHash != record.contentHash)
    {
        error = "Source content hash mismatch: selected file differs from the original recording.";
        return notExpectedRecording;
    }
    if (pendingRelink.numSamples > 0 && pendingRelink.numSamples != record.numSamples)
    {
        error = "Source duration mismatch on relink (expected " + juce::String (pendingRelink.numSamples)
                + " samples, got " + juce::String (record.numSamples) + " samples).";
        return notExpectedRecording;
    }
    if (pendingRelink.numChannels > 0 && pendingRelink.numChannels != record.numChannels)
    {
        error = "Channel count mismatch on relink (expected " + juce::String (pendingRelink.numChannels)
                + ", got " + juce::String (record.numChannels) + ").";
        return notExpectedRecording;
    }

    // Unlike loadSongFile, the document and session identity stay as they are and keepStems leaves
    // the loaded stems in place.
    cancelAllAnalysis();
    ++songGeneration;
    songPath = file.getFullPathName();
    engine.setSong (loaded.data, PracticeEngine::StemPolicy::keepStems);

    const auto remembered = pendingRelink;
    // The remembered loop is applied only when it is ordered and fits the new file, so start 1000
    // with end 500, or an end past numSamples, leaves the loop untouched.
    if (remembered.loopStartSample < remembered.loopEndSample && remembered.loopEndSample <= record.numSamples)
    {
        engine.setLoopA (remembered.loopStartSample);
        engine.setLoopB (remembered.loopEndSample);
        engine.setLoopEnabled (remembered.loopEnabled);
    }
    // A playhead of 0 or one at or past the end is not sought to; the engine is paused in every
    // case.
    if (remembered.playheadSample > 0 && remembered.playheadSample < record.numSamples)
        engine.seekToSample (remembered.playheadSample);
    engine.pause();

    pendingRelink = {};
    relinkMessage.clear();
    // A relink is recorded as a user edit, whereas a fresh load is marked as fully written.
    markMetadataDirty (DocumentChangeKind::UserEdit);
    return relinked;
}

bool TunewrightAudioProcessor::relinkSongFile (const juce::File& file, juce::String& error)
{
    return relinkSongFileChecked (file, error) == relinked;
}

} // namespace cvt::tunewright
