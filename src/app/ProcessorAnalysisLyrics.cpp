// Automatic lyrics: transcription of a song that has no lyrics of the user's
// (or only untouched automatic ones), from the cache or on the lyric worker;
// what the user's request for lyrics starts; and the speech-model download
// the editor offers when no model is installed.
#include "app/PluginProcessor.h"

#include "analysis/ModelManager.h"
#include "app/LyricAnalysisRules.h"

namespace cvt::tunewright
{

// Returns true when cached lyrics were applied or a transcription was started.
bool TunewrightAudioProcessor::startAutoLyricsIfReady()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto source = resolveCurrentLyricAnalysisSource();
    if (! source.isUsable())
        return false;

    const auto& lines = document.getState().lines;
    // Example: with autoLyricsRevision at 4, a user edit moves the lyrics to 5 and transcription
    // is refused; if automatic lyrics were never placed, only an empty document qualifies.
    if (lyricJobs.autoLyricsRevision.has_value() ? *lyricJobs.autoLyricsRevision != document.getLyricsRevision() : ! lines.empty())
        return false;  // the lyrics are the user's now
    if (! allLinesPristineAutomatic (lines))
        return false;

    const auto model = analysisManager.findInstalledModel();
    if (! model.existsAsFile())
        return false;  // the editor offers the download

    // The model id and cache key are set before the cache lookup, so a cache hit records the same
    // key as a fresh run.
    lyricAnalysis.modelId = model.getFileNameWithoutExtension();
    lyricAnalysis.textRevision = document.getRevision();
    lyricAnalysis.cacheKey = makeAnalysisCacheKey (source.contentHash, lyricAnalysis.modelId);
    const auto key = lyricAnalysis.cacheKey;

    std::vector<LyricLine> cached;
    // A cache hit is applied synchronously; cached lines are on the source's own axis and need
    // rescaling.
    if (key.isNotEmpty() && analysisCache.loadLyricsAnalysis (key, cached))
    {
        rescaleLyricsToTimelineSpace (cached, source.timelineScale, source.timelineOffsetSamples);
        document.setLines (std::move (cached), DocumentChangeKind::AnalysisResult);
        lyricsSource = transcribedLyricsSource;
        // Taken after setLines, so later calls see this result as the document's own lyrics
        // revision.
        lyricJobs.autoLyricsRevision = document.getLyricsRevision();
        lyricAnalysis.status = LyricAnalysisStatus::complete;
        lyricAnalysis.textRevision = document.getRevision();
        return true;
    }

    lyricAnalysis.status = LyricAnalysisStatus::partial;
    lyricJobs.sourceMessage.clear();

    // Shared by this job's deliveries: the lyrics revision the previous one
    // left, so that any other change of the lyrics in between stops them.
    auto lyricsRevisionSeen = std::make_shared<uint64_t> (document.getLyricsRevision());
    analysisManager.startTranscription (
        source.audio, songGeneration, model.getFullPathName(),
        [this, alive = aliveToken, epoch = lyricJobs.epoch, lyricsRevisionSeen, key, clearEpoch = analysisCache.getClearEpoch(),
         scale = source.timelineScale, offset = source.timelineOffsetSamples] (uint64_t token,
                                                                               AnalysisManager::TranscriptionDelivery delivery,
                                                                               std::vector<LyricLine> result) {
            // The captured epoch makes a change of analysis source stop all further deliveries of
            // this job.
            if (! alive->load() || token != songGeneration || epoch != lyricJobs.epoch)
                return;
            applyTranscriptionDelivery (delivery, std::move (result), lyricsRevisionSeen, key, clearEpoch, scale, offset);
        });
    return true;
}

// May run several times per job, once per partial delivery and then for the final one.
void TunewrightAudioProcessor::applyTranscriptionDelivery (AnalysisManager::TranscriptionDelivery delivery,
                                                           std::vector<LyricLine> lines,
                                                           const std::shared_ptr<uint64_t>& lyricsRevisionSeen,
                                                           const juce::String& cacheKey, uint64_t cacheClearEpoch,
                                                           double scale, int64_t offset)
{
    if (*lyricsRevisionSeen != document.getLyricsRevision() || ! allLinesPristineAutomatic (document.getState().lines))
        return;  // somebody else changed the lyrics since the last delivery

    const bool isFinal = delivery == AnalysisManager::TranscriptionDelivery::Final;
    // Only a final, non-empty result is cached, through storeLyricsAnalysisIfEpoch with the clear
    // epoch captured when the job started.
    if (isFinal && cacheKey.isNotEmpty() && ! lines.empty())
        analysisCache.storeLyricsAnalysisIfEpoch (cacheKey, lines, cacheClearEpoch);  // on the source's own axis

    // Rescaling comes after caching, so the cache keeps source-axis times.
    rescaleLyricsToTimelineSpace (lines, scale, offset);
    document.setLines (std::move (lines), DocumentChangeKind::AnalysisResult);
    lyricsSource = transcribedLyricsSource;
    *lyricsRevisionSeen = document.getLyricsRevision();
    // Updating the shared value lets the next delivery of this job pass the check at the top.
    lyricJobs.autoLyricsRevision = document.getLyricsRevision();
    lyricAnalysis.status = isFinal ? LyricAnalysisStatus::complete : LyricAnalysisStatus::partial;
    lyricAnalysis.textRevision = document.getRevision();
}

// Returns requestedTranscription, requestedAlignment or requestedNothing, depending on which job
// actually started.
int32_t TunewrightAudioProcessor::startRequestedAutoLyrics()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto& lines = document.getState().lines;
    if (lines.empty())
        return startAutoLyricsIfReady() ? requestedTranscription : requestedNothing;

    const auto& status = lyricAnalysis.status;
    // An unfinished, source-changed or failed run whose lines are still untouched automatic ones
    // is transcribed again.
    if ((status == LyricAnalysisStatus::partial || status == LyricAnalysisStatus::sourceChanged || status == LyricAnalysisStatus::failed) && allLinesPristineAutomatic (lines))
        return startAutoLyricsIfReady() ? requestedTranscription : requestedNothing;

    // Example: lyrics typed by the user never set autoLyricsRevision, so this is true; if any
    // automatic line is mixed in nothing starts, otherwise untimed lines are aligned, which fails
    // if any line already has a start.
    const bool userChangedAutoLyrics = ! lyricJobs.autoLyricsRevision.has_value() || *lyricJobs.autoLyricsRevision != document.getLyricsRevision();
    if (userChangedAutoLyrics && anyAutomaticLine (lines))
        return requestedNothing;
    return startAutoAlignUntimedLinesIfReady (false) ? requestedAlignment : requestedNothing;
}

// True only when automatic lyrics are on, the prompt was not declined, a non-empty song is loaded,
// there are no lines, no lyric analysis has run, the manager is idle, and no model is installed.
bool TunewrightAudioProcessor::needsWhisperModelPrompt() const
{
    if (! autoLyricsEnabled || lyricJobs.promptDeclined)
        return false;
    const auto song = engine.getSong();
    if (song == nullptr || song->numSamples <= 0)
        return false;
    if (! document.getState().lines.empty() || lyricAnalysis.status != LyricAnalysisStatus::none)
        return false;
    const auto state = analysisManager.getProgress().state;
    if (state == AnalysisState::Queued || state == AnalysisState::Processing)
        return false;
    return ! analysisManager.findInstalledModel().existsAsFile();
}

juce::String TunewrightAudioProcessor::getDefaultModelSizeLabel()
{
    const auto catalog = ModelManager::getCatalog();
    // The fixed label is used only when the catalog is empty.
    return catalog.empty() ? juce::String ("~142 MB") : catalog.front().sizeLabel;
}

// Downloads the first catalog entry; with an empty catalog it returns without ever calling onDone.
void TunewrightAudioProcessor::startDefaultModelDownload (ModelDownloadDone onDone)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto catalog = ModelManager::getCatalog();
    if (catalog.empty())
        return;
    analysisManager.startModelDownload (catalog.front(),
                                        [alive = aliveToken, onDone = std::move (onDone)] (bool ok, const juce::String& error)
                                        {
                                            // onDone is skipped if the processor is gone by the
                                            // time the download ends.
                                            if (alive->load() && onDone)
                                                onDone (ok, error);
                                        });
}

} // namespace cvt::tunewright
