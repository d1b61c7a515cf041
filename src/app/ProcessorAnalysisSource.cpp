// Which audio lyric analysis listens to, the user's choices about it (the
// lyric-source slot, automatic lyrics on or off), failures the editor shows
// in its banner, and the processor's lines in the alignment log.
#include "app/PluginProcessor.h"

#include "align/AlignmentLog.h"

namespace cvt::tunewright
{

// The stem slot, the engine's current stem set and song, and the document's source sample rate are
// passed to resolveLyricAnalysisSource. No member is written here, so this form can be called from
// const code; resolveCurrentLyricAnalysisSource is the form that records the outcome.
ResolvedLyricAnalysisSource TunewrightAudioProcessor::getResolvedLyricAnalysisSource() const
{
    return resolveLyricAnalysisSource (lyricAnalysis.lyricAnalysisStemSlot, engine.getStemSet(), engine.getSong(),
                                       document.getState().sourceSampleRate);
}

ResolvedLyricAnalysisSource TunewrightAudioProcessor::resolveCurrentLyricAnalysisSource()
{
    auto source = getResolvedLyricAnalysisSource();
    // The error is assigned unconditionally, so each resolve replaces whatever message an earlier
    // resolve left in the job record.
    lyricJobs.sourceMessage = source.error;
    // Each unusable resolve adds one to the failure count and sets the status to failed. A usable
    // one leaves both untouched, so a failed status from before stays until something else changes
    // it.
    if (! source.isUsable())
    {
        ++lyricJobs.failureCount;
        lyricAnalysis.status = LyricAnalysisStatus::failed;
    }
    return source;
}

void TunewrightAudioProcessor::noteLyricFailure (const juce::String& message)
{
    // The job record takes the message, and the status is set to failed alongside it, as in an
    // unusable resolve.
    lyricJobs.noteFailure (message);
    lyricAnalysis.status = LyricAnalysisStatus::failed;
}

void TunewrightAudioProcessor::invalidateLyricAnalysisSource()
{
    // The running lyrics job is cancelled, the job record invalidated and the cache key cleared,
    // so nothing produced for the previous source is kept. The status sourceChanged records why
    // the analysis is no longer current.
    analysisManager.cancelLyricsJob();
    lyricJobs.invalidate();
    lyricAnalysis.cacheKey.clear();
    lyricAnalysis.status = LyricAnalysisStatus::sourceChanged;
}

void TunewrightAudioProcessor::markLyricSettingChanged()
{
    // A setting alone is worth saving only when there is a session to save it in.
    markMetadataDirty (hasLoadedSessionContent() ? DocumentChangeKind::UserEdit : DocumentChangeKind::AnalysisResult);
}

bool TunewrightAudioProcessor::setLyricAnalysisStemSlot (std::optional<int32_t> slot, juce::String& error)
{
    // The error is cleared on entry, so callers can rely on it being empty whenever true comes
    // back.
    error.clear();
    // An empty slot skips all checks. A set slot must lie in 0 to stemSlotCount - 1 and name a
    // stem whose audio is loaded and holds at least one sample.
    if (slot.has_value())
    {
        if (*slot < 0 || *slot >= stemSlotCount)
        {
            error = "Invalid lyric-analysis stem.";
            return false;
        }
        const auto stems = engine.getStemSet();
        const auto& audio = stems.stems[(size_t) *slot].audio;
        if (audio == nullptr || audio->numSamples <= 0)
        {
            error = "Select a loaded stem for lyric analysis.";
            return false;
        }
    }
    // Choosing the slot already in use returns true at once. The current analysis is not
    // invalidated and nothing is marked dirty.
    if (slot == lyricAnalysis.lyricAnalysisStemSlot)
        return true;

    // The new slot is stored before invalidating, and marking the setting changed comes last,
    // after the old analysis state is gone.
    lyricAnalysis.lyricAnalysisStemSlot = slot;
    invalidateLyricAnalysisSource();
    markLyricSettingChanged();
    return true;
}

void TunewrightAudioProcessor::setAutoLyricsEnabled (bool on)
{
    // Turning automatic lyrics on clears promptDeclined even when they were already on. That
    // happens before the equality check, so the flag is reset on every call that passes true.
    if (on)
        lyricJobs.promptDeclined = false;
    // An unchanged value returns without marking anything dirty.
    if (on == autoLyricsEnabled)
        return;
    autoLyricsEnabled = on;
    markLyricSettingChanged();
}

void TunewrightAudioProcessor::cancelAnalysis()
{
    analysisManager.cancelAll();
}

//==============================================================================
std::function<void (const juce::String&)> TunewrightAudioProcessor::defaultAlignmentLogWriter()
{
    return [] (const juce::String& text) { AlignmentLog::append (text); };
}

void TunewrightAudioProcessor::appendAlignmentLog (const juce::String& text)
{
    if (alignmentLogWriter)
        alignmentLogWriter (text);
}

} // namespace cvt::tunewright
