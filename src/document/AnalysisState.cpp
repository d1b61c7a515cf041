// Labels of the analysis states; see AnalysisState.h.
#include "document/AnalysisState.h"

namespace cvt::tunewright
{

juce::String analysisStateLabel (AnalysisState state)
{
    switch (state)
    {
        case AnalysisState::Queued:      return "Queued";
        case AnalysisState::Processing:  return "Processing";
        case AnalysisState::Ready:       return "Ready";
        case AnalysisState::NeedsReview: return "Needs review";
        case AnalysisState::Cancelled:   return "Cancelled";
        case AnalysisState::Failed:      return "Failed";
        case AnalysisState::Idle:        break;
    }
    // Records read back from elsewhere may carry any number.
    return "Idle";
}

} // namespace cvt::tunewright
