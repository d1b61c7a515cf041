// ribbonStatusText; see LyricRibbonStatus.h.
#include "ui/lyrics/LyricRibbonStatus.h"

#include <algorithm>
#include <cmath>

namespace cvt::tunewright
{

// Turns the gap between t and the next word's start into seconds of listening: samples are divided
// by the sample rate, then by the playback speed, because at half speed a two-second gap takes
// four seconds to hear. The leading space lets callers append the result straight after their own
// words.
juce::String ribbonCountdown (const lyrics::LyricTimeline& timeline, const lyrics::Region& region, int64_t t,
                              const RibbonStatusContext& context)
{
    // A negative nextWord means no word follows, so callers get no countdown text.
    if (region.nextWord < 0)
        return {};
    const auto& next = timeline.getWords()[(size_t) region.nextWord];
    // Stays 1 when the speed or rate is not positive or the next word has no start time.
    int seconds = 1;
    if (context.speed > 0.0 && context.sampleRate > 0.0 && next.start)
    {
        const double listening = (double) (*next.start - t) / context.sampleRate / context.speed;
        // The result is rounded up and held at 1 or more, so a word already due shows "1 s". For
        // example, 3.2 s of listening shows as 4.
        seconds = std::max (1, (int) std::ceil (listening));
    }
    return " " + juce::String (seconds) + " s";
}

juce::String ribbonStatusText (const lyrics::LyricTimeline& timeline, const lyrics::Region& region, int64_t t,
                               const RibbonStatusContext& context)
{
    using lyrics::GapKind;
    using lyrics::RegionKind;

    switch (region.kind)
    {
        case RegionKind::NoTimedWords:
        {
            const auto state = context.analysisState;
            if (state == AnalysisState::Queued || state == AnalysisState::Processing)
            {
                // A negative progress, the default -1, means the progress is unknown, so no
                // percentage is shown. A progress of 0.427 shows as 43%.
                if (context.analysisProgress >= 0.0f)
                    return "Syncing lyrics to the vocal... " + juce::String (juce::roundToInt (context.analysisProgress * 100.0f))
                           + "%";
                return "Syncing lyrics to the vocal...";
            }
            if (state == AnalysisState::Failed)
                return "Couldn't sync the lyrics - use Re-sync, or Tap Time";
            return "Lyrics are not timed yet - run Auto Sync or Tap Time";
        }
        case RegionKind::BeforeFirst:
            return "First lyric in" + ribbonCountdown (timeline, region, t, context);
        case RegionKind::InPause:
        {
            if (region.gapKind == GapKind::Unknown)
                return "Timing unknown for the next lyrics";
            const double rate = context.sampleRate > 0.0 ? context.sampleRate : 44100.0;
            // Only a long gap that lasts at least 1.5 s gets a notice: at 44100 Hz that is 66150
            // samples. Shorter pauses return empty text. The "Instrumental" prefix is added only
            // when the gap is validated.
            if (region.gapKind == GapKind::Long && (double) (region.end - region.start) / rate >= 1.5)
                return juce::String (region.gapValidated ? "Instrumental - " : "") + "next lyric in"
                       + ribbonCountdown (timeline, region, t, context);
            return {};
        }
        case RegionKind::AfterEnd:
            return "End of lyrics";
        case RegionKind::InWord:
        default:
            return {};
    }
}

} // namespace cvt::tunewright
