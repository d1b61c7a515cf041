// Lyric sync: forced alignment of the document's lyrics to the vocal, started
// automatically for untimed lyrics (and once more to replace a full-mix result
// when a vocal stem arrives), or by the user for chosen lines. A result is
// applied only when the song, the lyric source and the lyrics are still those
// the job started with; otherwise it is dropped, or kept as the document's
// alignment candidate for review when only the lyrics moved.
#include "app/PluginProcessor.h"

#include "app/LyricAnalysisRules.h"

#include <algorithm>

namespace cvt::tunewright
{

// What an alignment callback needs to know about the job it belongs to.
struct TunewrightAudioProcessor::AlignmentJobContext
{
    // Taken from lyricJobs.epoch when the job starts; if lyricJobs.epoch differs when the result
    // arrives, the result is discarded whole, with no candidate stored.
    uint64_t lyricsEpoch = 0;
    uint64_t revisionAtStart = 0;  // the document's revision when the job started
    // True when the analysed audio came from a stem slot; when false, results go through
    // markFullMixLinesForReview, and applyAutoAlignment records their lyrics revision as
    // fullMixResultRevision.
    bool sourceIsStem = false;
    // Scale and offset (in samples) of the analysed source, handed to rescaleLyricsToTimelineSpace
    // so the aligner's times land on the song timeline.
    double scale = 1.0;
    int64_t offset = 0;
    // Lets applyAutoAlignment apply a result even though the document already has timed lines;
    // finishSelectiveAlignment never reads it.
    bool replaceFullMixResult = false;
};

namespace
{
// Prefers the dedicated alignment model and falls back to the installed model; returns a default
// File when neither exists, which callers compare against juce::File().
juce::File findAlignmentModelFile (const AnalysisManager& manager)
{
    auto model = manager.findAlignmentModel();
    if (model.existsAsFile())
        return model;
    model = manager.findInstalledModel();
    return model.existsAsFile() ? model : juce::File();
}
} // namespace

// Returns true only when a job was handed to the analysis manager; every earlier false return
// leaves lyricAnalysis and lyricJobs as they were.
bool TunewrightAudioProcessor::startAutoAlignUntimedLinesIfReady (bool replaceFullMixResult)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto source = resolveCurrentLyricAnalysisSource();
    if (! source.isUsable())
        return false;
    // A copy, because instrumental lines may be removed from it and it is moved into the job.
    auto lines = document.getState().lines;
    if (lines.empty())
        return false;
    if (anyLineHasStart (lines) && ! replaceFullMixResult)
        return false;  // only untimed lyrics are aligned without being asked

    // The fallback is inlined rather than using findAlignmentModelFile, because a replacement must
    // not fall back.
    juce::File model = analysisManager.findAlignmentModel();
    if (! model.existsAsFile())
    {
        // A full-mix result is replaced only by the real aligner.
        if (replaceFullMixResult)
            return false;
        model = analysisManager.findInstalledModel();
        if (! model.existsAsFile())
            return false;
    }

    // In a replacement run, automatic instrumental lines are dropped from what the aligner sees;
    // instrumental lines of any other provenance stay.
    if (replaceFullMixResult)
        lines.erase (std::remove_if (lines.begin(), lines.end(),
                                     [] (const LyricLine& line) { return line.isInstrumental && line.provenance == Provenance::Auto; }),
                     lines.end());

    // Recorded against the song and lyrics revision, so that autoAlignTried in maybeStartAutoAlign
    // refuses a second automatic start for the same pair.
    lyricJobs.noteAutoAlignAttempt (songGeneration, document.getLyricsRevision());
    lyricAnalysis.modelId = model.getFileNameWithoutExtension();
    lyricAnalysis.textRevision = document.getRevision();
    lyricAnalysis.status = LyricAnalysisStatus::partial;
    lyricAnalysis.cacheKey = makeAnalysisCacheKey (source.contentHash, lyricAnalysis.modelId);
    lyricJobs.sourceMessage.clear();

    appendAlignmentLog ("\n>> Lyric sync started automatically. Audio used: " + describeLyricAnalysisSource (source)
                        + (replaceFullMixResult ? " - replacing an earlier full-mix result" : ""));

    // Copied by value into the callback; revisionAtStart is what a candidate carries once the
    // lyrics have changed.
    const AlignmentJobContext job { lyricJobs.epoch, document.getRevision(), source.stemSlot.has_value(), source.timelineScale,
                                    source.timelineOffsetSamples, replaceFullMixResult };
    // The token passed here is the lyrics revision, unlike the selective path, which passes the
    // document revision; it comes back as lyricsRevisionToken.
    analysisManager.startAlignment (source.audio, songGeneration, document.getLyricsRevision(), std::move (lines),
                                    model.getFullPathName(),
                                    [this, alive = aliveToken, job] (uint64_t songToken, uint64_t lyricsRevisionToken,
                                                                     std::vector<LyricLine> result)
                                    {
                                        // The callback may fire after the processor is gone; the
                                        // alive token turns it into a no-op then.
                                        if (! alive->load())
                                            return;
                                        applyAutoAlignment (job, songToken, lyricsRevisionToken, std::move (result));
                                    });
    return true;
}

// Steps run in this order: staleness check, rescale to the timeline, full-mix marking, timing
// check, then either apply or store as a candidate.
void TunewrightAudioProcessor::applyAutoAlignment (const AlignmentJobContext& job, uint64_t songToken,
                                                   uint64_t lyricsRevisionToken, std::vector<LyricLine> lines)
{
    if (songToken != songGeneration || job.lyricsEpoch != lyricJobs.epoch)
    {
        appendAlignmentLog ("<< Result discarded: the song or the audio source changed while syncing.");
        return;
    }

    // Rescaled before the branch, so applied lines and candidates are both on the timeline axis.
    rescaleLyricsToTimelineSpace (lines, job.scale, job.offset);
    if (! job.sourceIsStem)
        markFullMixLinesForReview (lines);

    // If no timing is found, nothing is applied or stored, and lyricAnalysis.status stays partial
    // as set when the job started.
    if (! anySungLineOrWordTimed (lines))
    {
        appendAlignmentLog ("<< Result NOT applied: no lyric word could be timed.");
        noteLyricFailure ("The lyrics could not be found in the audio. Check that the lyrics match the song, "
                          "and that the vocal stem is the lead vocal.");
        return;
    }

    const bool lyricsUnchanged = lyricsRevisionToken == document.getLyricsRevision();
    // Example: the user types a start time on one line while the job runs; the lyrics revision
    // moves, lyricsUnchanged is false, and the result becomes a candidate carrying
    // revisionAtStart.
    if (lyricsUnchanged && (job.replaceFullMixResult || ! anyLineHasStartOrTimingEdit (document.getState().lines)))
    {
        appendAlignmentLog (juce::String ("<< Result applied to the lyrics")
                            + (job.sourceIsStem ? "." : " (marked needs-review: full mix)."));
        document.setLines (std::move (lines), DocumentChangeKind::AnalysisResult);
        lyricAnalysis.status = LyricAnalysisStatus::complete;
        lyricAnalysis.textRevision = document.getRevision();
        // Read after setLines, so it is the lyrics revision this result produced; a stem result
        // clears it to 0, so a later stem never replaces stem timing.
        lyricJobs.fullMixResultRevision = job.sourceIsStem ? 0 : document.getLyricsRevision();
        return;
    }

    appendAlignmentLog ("<< Result kept as a candidate only: the lyrics were edited or already timed meanwhile.");
    // The candidate reads as stale exactly when its lyrics changed: with the
    // lyrics as they were, it carries the current revision; after a lyric
    // edit, the revision the job started from (which the edit moved past).
    const auto candidateRevision = lyricsUnchanged ? document.getRevision() : job.revisionAtStart;
    document.storeAlignmentCandidate (songToken, candidateRevision, std::move (lines));
    lyricAnalysis.status = LyricAnalysisStatus::partial;
}

// Runs its checks in this order: enabled, analysis manager idle, alignable text, usable source,
// timing state, not already tried.
bool TunewrightAudioProcessor::maybeStartAutoAlign()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! autoLyricsEnabled)
        return false;
    const auto state = analysisManager.getProgress().state;
    // While the analysis manager reports any queued or processing job, no automatic alignment
    // starts.
    if (state == AnalysisState::Queued || state == AnalysisState::Processing)
        return false;

    const auto& lines = document.getState().lines;
    if (! hasAlignableText (lines))
        return false;

    const auto source = getResolvedLyricAnalysisSource();
    if (! source.isUsable())
        return false;

    bool replaceFullMixResult = false;
    // Example: a full-mix result applied at lyrics revision 7 sets fullMixResultRevision to 7;
    // when a stem arrives and the revision is still 7, the timing is replaced, but any lyric edit
    // moves it past 7 and the timing stays.
    if (anyLineHasStart (lines))
    {
        // Only timing from a full-mix alignment nobody has touched since is
        // replaced, and only by one on a stem.
        if (! source.stemSlot.has_value() || lyricJobs.fullMixResultRevision != document.getLyricsRevision())
            return false;
        replaceFullMixResult = true;
    }

    if (lyricJobs.autoAlignTried (songGeneration, document.getLyricsRevision()))
        return false;  // this attempt was made already
    // This can still return false, for instance when a replacement finds no dedicated alignment
    // model.
    return startAutoAlignUntimedLinesIfReady (replaceFullMixResult);
}

//==============================================================================
bool TunewrightAudioProcessor::startSelectiveAlignment (const juce::StringArray& lineIds, SelectiveAlignmentDone onDone)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto fail = [this, &onDone] (const juce::String& message)
    {
        if (onDone)
            onDone (false, message, songGeneration, document.getRevision(), {});
        return false;
    };

    const auto source = resolveCurrentLyricAnalysisSource();
    if (! source.isUsable())
        return fail (source.error);

    const auto model = findAlignmentModelFile (analysisManager);
    if (model == juce::File())
        return fail ("The lyric-sync model is missing from this copy of the app.");

    std::vector<LyricLine> lines;
    // An empty lineIds selects every line; ids not found in the document are ignored.
    for (const auto& line : document.getState().lines)
        if (lineIds.isEmpty() || lineIds.contains (line.id))
            lines.push_back (line);
    if (lines.empty())
        return fail ("No lyric lines selected for alignment.");

    lyricAnalysis.modelId = model.getFileNameWithoutExtension();
    lyricAnalysis.textRevision = document.getRevision();
    lyricAnalysis.status = LyricAnalysisStatus::partial;
    lyricAnalysis.cacheKey = makeAnalysisCacheKey (source.contentHash, lyricAnalysis.modelId);
    lyricJobs.sourceMessage.clear();
    appendAlignmentLog ("\n>> Re-sync requested by the user (" + juce::String ((int64_t) lines.size())
                        + " lines). Audio used: " + describeLyricAnalysisSource (source));

    // The last field is false, since selective results are never applied directly.
    const AlignmentJobContext job { lyricJobs.epoch, document.getRevision(), source.stemSlot.has_value(), source.timelineScale,
                                    source.timelineOffsetSamples, false };
    // The token is the document revision, so finishSelectiveAlignment compares it with getRevision
    // rather than the lyrics revision.
    analysisManager.startAlignment (source.audio, songGeneration, document.getRevision(), std::move (lines),
                                    model.getFullPathName(),
                                    [this, alive = aliveToken, job, onDone = std::move (onDone)] (
                                        uint64_t songToken, uint64_t revisionToken, std::vector<LyricLine> result)
                                    {
                                        if (! alive->load())
                                            return;
                                        finishSelectiveAlignment (job, songToken, revisionToken, std::move (result), onDone);
                                    });
    return true;
}

// Never writes lines into the document: at most it stores a candidate and hands the proposed lines
// to onDone.
void TunewrightAudioProcessor::finishSelectiveAlignment (const AlignmentJobContext& job, uint64_t songToken,
                                                         uint64_t revisionToken, std::vector<LyricLine> lines,
                                                         const SelectiveAlignmentDone& onDone)
{
    // The tokens reported are the job's own, not the current ones, so the receiver can tell which
    // state the lines belong to.
    auto report = [&] (bool ok, const juce::String& message, const std::vector<LyricLine>& proposed)
    {
        if (onDone)
            onDone (ok, message, songToken, revisionToken, proposed);
    };

    // The song and epoch are checked separately only to give distinct messages; both drop the
    // result with no candidate.
    if (songToken != songGeneration)
        return report (false, "Song changed during alignment; discarded obsolete result.", {});
    if (job.lyricsEpoch != lyricJobs.epoch)
        return report (false, "Lyric-analysis source changed during alignment; discarded obsolete result.", {});

    rescaleLyricsToTimelineSpace (lines, job.scale, job.offset);
    if (! job.sourceIsStem)
        markFullMixLinesForReview (lines);

    // Unlike the automatic path, this uses anyLineOrWordTimed.
    if (! anyLineOrWordTimed (lines))
    {
        const juce::String message ("The lyrics could not be found in the audio.");
        noteLyricFailure (message);
        return report (false, message, {});
    }

    // Stored even when the text changed meanwhile, under the starting revision, so the candidate
    // reads as stale then.
    document.storeAlignmentCandidate (songToken, revisionToken, lines);
    const bool textUnchanged = revisionToken == document.getRevision();
    // Example: started at revision 12 and the document is now 13, so the status stays partial and
    // onDone receives ok with the retention message.
    lyricAnalysis.status = textUnchanged ? LyricAnalysisStatus::complete : LyricAnalysisStatus::partial;
    report (true, textUnchanged ? juce::String() : juce::String ("Lyric text changed during alignment; retained candidate for manual review."),
            lines);
}

} // namespace cvt::tunewright
