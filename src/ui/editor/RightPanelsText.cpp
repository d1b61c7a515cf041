// Texts of the side panels; see RightPanelsText.h.
#include "ui/editor/RightPanelsText.h"

#include <cmath>

namespace cvt::tunewright::RightPanelsText
{

// Rounds to a whole percent, so 0.33 becomes 33 and reads "33%"; no clamp is applied here, since
// setSpeed holds the range.
juce::String speedReadout (double speed)
{
    return juce::String (juce::roundToInt (speed * 100.0)) + "%";
}

juce::String lyricOffset (int offsetMs)
{
    // Only positive offsets get an explicit "+"; negatives carry their own sign from the number
    // conversion, and zero reads "Sync: 0ms".
    return "Sync: " + juce::String (offsetMs > 0 ? "+" : "") + juce::String (offsetMs) + "ms";
}

juce::String analysisStatus (const AnalysisProgress& progress, bool modelAvailable, bool autoLyricsOn)
{
    switch (progress.state)
    {
        case AnalysisState::Processing:
            // A negative fraction means there is no measured progress yet, so plain "Processing"
            // is shown; fractions above 1 are held at 100 %, and 0.426 gives 42.6, shown as
            // "Processing (43%)".
            if (progress.fraction >= 0.0f)
                return "Processing (" + juce::String (juce::roundToInt (std::min (progress.fraction, 1.0f) * 100.0f))
                       + "%)";
            return "Processing";
        case AnalysisState::Failed:
            // A failure that carries an error text points to where that text is shown instead of
            // printing it here; an empty error gives just "Failed".
            if (progress.error.isNotEmpty())
                return juce::String (juce::CharPointer_UTF8 ("Failed \xe2\x80\x94 check Lyrics / Menu"));
            return "Failed";
        case AnalysisState::Queued:
        case AnalysisState::Ready:
        case AnalysisState::NeedsReview:
        case AnalysisState::Cancelled:
            return analysisStateLabel (progress.state);
        case AnalysisState::Idle:
            break;
    }
    // Idle, or a value outside the enumeration, which reads as Idle.
    if (! modelAvailable && autoLyricsOn)
        return "Model needed (~142 MB)";
    return "Idle";
}

} // namespace cvt::tunewright::RightPanelsText
