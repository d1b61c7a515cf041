// Stem import: one file into a chosen slot, or a batch of files and folders
// placed by their names, restoring slots a loaded session is waiting for.
#include "app/PluginProcessor.h"

#include "app/OpenableFiles.h"
#include "app/StemSlotSuggestion.h"
#include "audio/AudioFileLoader.h"

namespace cvt::tunewright
{
namespace
{
// A slot counts as filled only when it has audio with at least one sample, so an empty buffer is
// treated like no stem.
bool slotHasStem (const StemChannelState& stem) noexcept
{
    return stem.audio != nullptr && stem.audio->numSamples >= 1;
}
} // namespace

// True only when nothing can serve as the song timeline: no song, no pending relink and no
// remembered stem path. Callers then make an imported stem the song.
bool TunewrightAudioProcessor::needsStemTimeline() const
{
    if (engine.getSong() != nullptr || pendingRelink.active)
        return false;
    for (const auto& path : stemPaths)
        if (path.isNotEmpty())
            return false;
    return true;
}

// A slot waits for restoring when it holds no audio but the session remembers a path for it or
// lyric analysis is set to use it.
bool TunewrightAudioProcessor::slotAwaitsRestore (int slot, const StemSet& stems) const
{
    if (slotHasStem (stems.stems[(size_t) slot]))
        return false;
    return stemPaths[(size_t) slot].isNotEmpty() || lyricAnalysis.lyricAnalysisStemSlot == slot;
}

// With an empty document (no lines, chords, proposed analysis lines or undo/redo history) and no
// lyric analysis stem, the stem is loaded as a full song without a recovery snapshot. Otherwise
// the stem becomes the song beneath the existing document, which only adopts its sample rate.
bool TunewrightAudioProcessor::startStemTimeline (const juce::File& file, const AudioFileDataPtr& record, juce::String& error)
{
    const auto& state = document.getState();
    const bool documentEmpty = state.lines.empty() && state.chords.empty()
                               && ! (state.analysisCandidate.has_value() && ! state.analysisCandidate->proposedLines.empty())
                               && ! document.canUndo() && ! document.canRedo();
    if (documentEmpty && ! lyricAnalysis.lyricAnalysisStemSlot.has_value())
        return loadSongFile (file, error, false);

    // Lyrics are already there: the stem becomes the timeline under them.
    ++songGeneration;
    invalidateLyricAnalysisSource();
    document.adoptSourceSampleRate (record->sampleRate);
    songPath = file.getFullPathName();
    engine.setSong (record, PracticeEngine::StemPolicy::keepStems);
    return true;
}

// Fills a slot and returns true only when it was waiting for a restore. Replacing a filled slot, a
// fresh import, or a restore whose recorded hash differs all mark the stem Imported and name it
// after the file. A restore with a matching or unrecorded hash keeps the saved name when there is
// one. Path, hash, rate and length are always overwritten, and the relative path is cleared.
bool TunewrightAudioProcessor::restoreOrImportStem (int slot, const juce::File& file, const AudioFileDataPtr& record)
{
    auto& snapshot = stemSnapshots[(size_t) slot];
    const auto stems = engine.getStemSet();
    bool restored = false;
    bool keepName = false;

    if (snapshot.valid && slotHasStem (stems.stems[(size_t) slot]))
    {
        snapshot.provenance = Provenance::Imported;
    }
    else if (slotAwaitsRestore (slot, stems))
    {
        restored = true;
        if (snapshot.contentHash.isNotEmpty() && snapshot.contentHash != record->contentHash)
            snapshot.provenance = Provenance::Imported;
        else
            keepName = snapshot.name.isNotEmpty();
    }
    else
    {
        snapshot.provenance = Provenance::Imported;
    }

    if (! keepName)
        snapshot.name = file.getFileNameWithoutExtension();

    stemPaths[(size_t) slot] = file.getFullPathName();
    snapshot.path = file.getFullPathName();
    snapshot.relativePath.clear();
    snapshot.contentHash = record->contentHash;
    snapshot.sourceSampleRate = record->sampleRate;
    snapshot.numSamples = record->numSamples;
    snapshot.valid = true;

    engine.setStemName (slot, snapshot.name);
    engine.setStemAudio (slot, record);
    return restored;
}

// The resolved lyric source is compared by pointer with the one taken before the change, and lyric
// analysis is invalidated only when it moved.
void TunewrightAudioProcessor::noteLyricSourceChange (const AudioFileDataPtr& sourceBefore)
{
    if (getResolvedLyricAnalysisSource().audio != sourceBefore)
        invalidateLyricAnalysisSource();
}

bool TunewrightAudioProcessor::loadStemFile (int slot, const juce::File& file, juce::String& error)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (slot < 0 || slot >= stemSlotCount)
    {
        error = "Invalid stem slot.";
        return false;
    }

    auto loaded = mediaPreloader.takeOrLoad (file);
    if (! loaded.ok)
    {
        error = loaded.error;
        return false;
    }

    // The timeline is set up before placing the stem. When that falls back to loadSongFile, stems
    // and snapshots are cleared first and the stem is then placed in the new session.
    if (needsStemTimeline() && ! startStemTimeline (file, loaded.data, error))
        return false;

    const auto sourceBefore = getResolvedLyricAnalysisSource().audio;
    const bool restored = restoreOrImportStem (slot, file, loaded.data);
    // Restoring leaves the session's source mode alone, and so does a pending relink.
    if (! restored && ! pendingRelink.active)
        engine.setSourceMode (AudioSourceMode::stems);  // a new stem is heard at once

    noteLyricSourceChange (sourceBefore);
    markMetadataDirty (DocumentChangeKind::UserEdit);
    return true;
}

// Folders are scanned one level deep, with their files sorted by name. Entries without an openable
// audio extension are dropped silently, and the order of the arguments is kept.
juce::Array<juce::File> TunewrightAudioProcessor::stemFilesToImport (const juce::Array<juce::File>& filesAndFolders)
{
    juce::Array<juce::File> candidates;
    for (const auto& entry : filesAndFolders)
    {
        if (entry.isDirectory())
        {
            auto inFolder = entry.findChildFiles (juce::File::findFiles, false, "*");
            inFolder.sort();
            for (const auto& file : inFolder)
                if (hasOpenableAudioExtension (file))
                    candidates.add (file);
        }
        else if (hasOpenableAudioExtension (entry))
        {
            candidates.add (entry);
        }
    }
    return candidates;
}

// Imports several stems at once. On success it returns true and sets outCount to the number of
// stems placed; on failure, outCount stays 0 and error explains why.
bool TunewrightAudioProcessor::loadStemFiles (const juce::Array<juce::File>& files, juce::String& error, int* outCount)
{
    JUCE_ASSERT_MESSAGE_THREAD
    error.clear();
    if (outCount != nullptr)
        *outCount = 0;

    const auto candidates = stemFilesToImport (files);
    if (candidates.isEmpty())
    {
        error = "No supported stem audio files (" + openableAudioExtensionList() + ") were found.";
        return false;
    }

    struct LoadedCandidate
    {
        juce::File file;
        AudioFileDataPtr data;
        int slot = -1;
    };
    std::vector<LoadedCandidate> loaded;
    juce::String firstError;
    for (const auto& file : candidates)
    {
        // At most stemSlotCount files are loaded, and any further candidates are ignored without
        // an error. A failed load is skipped, and its message is reported only when no file loads
        // at all.
        if (loaded.size() >= (size_t) stemSlotCount)
            break;
        auto result = mediaPreloader.takeOrLoad (file);
        if (result.ok)
            loaded.push_back ({ file, result.data, -1 });
        else if (firstError.isEmpty())
            firstError = result.error;
    }
    if (loaded.empty())
    {
        error = firstError.isNotEmpty() ? firstError : juce::String ("Could not load the selected stem files.");
        return false;
    }

    if (needsStemTimeline())
    {
        // The longest vocal-named stem near full length makes the best timeline
        // for lyrics; otherwise the longest stem.
        int64_t longest = 0;
        for (const auto& c : loaded)
            longest = std::max (longest, c.data->numSamples);
        // Worked example: with a longest stem of 10,000,000 samples the threshold is 9,000,000, so
        // a "Lead Vocals" stem of 9,500,000 scores 19,500,000 and beats a 10,000,000 drum stem. A
        // vocal of 8,000,000 gets no bonus. On equal scores the earlier candidate wins because the
        // comparison is strict.
        const auto threshold = (int64_t) (0.9 * (double) longest);
        size_t best = 0;
        int64_t bestScore = -1;
        for (size_t i = 0; i < loaded.size(); ++i)
        {
            const auto& c = loaded[i];
            const auto name = c.file.getFileNameWithoutExtension().toLowerCase();
            int64_t score = c.data->numSamples;
            if (c.data->numSamples >= threshold && (name.contains ("vocal") || name.contains ("vox")))
                score += longest;
            if (score > bestScore)
            {
                bestScore = score;
                best = i;
            }
        }
        if (! startStemTimeline (loaded[best].file, loaded[best].data, error))
            return false;
    }

    const auto stems = engine.getStemSet();
    std::array<bool, stemSlotCount> taken {};
    std::array<bool, stemSlotCount> awaiting {};
    for (int slot = 0; slot < stemSlotCount; ++slot)
    {
        awaiting[(size_t) slot] = slotAwaitsRestore (slot, stems);
        // Awaiting slots count as taken, so name-based suggestions cannot fill a slot that is kept
        // for its old stem.
        taken[(size_t) slot] = slotHasStem (stems.stems[(size_t) slot]) || awaiting[(size_t) slot];
    }

    // Stems a loaded session is waiting for go back to their old slots first.
    for (auto& c : loaded)
    {
        for (int slot = 0; slot < stemSlotCount; ++slot)
        {
            if (! awaiting[(size_t) slot])
                continue;
            const auto& snapshot = stemSnapshots[(size_t) slot];
            // A snapshot with a recorded hash matches only by content; file names are compared
            // only when no hash was recorded. Each awaiting slot takes at most one file, the first
            // in candidate order.
            const bool sameContent = snapshot.contentHash.isNotEmpty() && snapshot.contentHash == c.data->contentHash;
            const auto rememberedPath = snapshot.path.isNotEmpty() ? snapshot.path : stemPaths[(size_t) slot];
            const bool sameName = snapshot.contentHash.isEmpty() && rememberedPath.isNotEmpty()
                                  && juce::File (rememberedPath).getFileName() == c.file.getFileName();
            if (sameContent || sameName)
            {
                c.slot = slot;
                awaiting[(size_t) slot] = false;
                break;
            }
        }
    }

    const auto sourceBefore = getResolvedLyricAnalysisSource().audio;
    int placed = 0;
    bool anyRestored = false;
    for (auto& c : loaded)
    {
        // When no free slot suits the name, the file is skipped; each placed file marks its slot
        // taken for the files after it.
        if (c.slot < 0)
            c.slot = suggestStemSlotForFileName (c.file.getFileNameWithoutExtension(), taken);
        if (c.slot < 0)
            continue;
        taken[(size_t) c.slot] = true;
        // The call comes before the "or", so every stem is placed even after one has been
        // restored.
        anyRestored = restoreOrImportStem (c.slot, c.file, c.data) || anyRestored;
        ++placed;
    }

    if (placed == 0)
    {
        error = "No free stem slots. Restore the saved recording or choose a slot from the stem menu.";
        return false;
    }

    // Solo and mute are cleared and stems become audible only for a batch of fresh imports with no
    // pending relink.
    if (! anyRestored && ! pendingRelink.active)
    {
        engine.clearAllStemSoloAndMute();
        engine.setSourceMode (AudioSourceMode::stems);
    }

    noteLyricSourceChange (sourceBefore);
    markMetadataDirty (DocumentChangeKind::UserEdit);
    if (outCount != nullptr)
        *outCount = placed;
    return true;
}

} // namespace cvt::tunewright
