#include "app/LyricAnalysisStatus.h"

namespace cvt::tunewright
{

juce::String toText (LyricAnalysisStatus status)
{
    switch (status)
    {
        case LyricAnalysisStatus::none: return "none";
        case LyricAnalysisStatus::partial: return "partial";
        case LyricAnalysisStatus::complete: return "complete";
        case LyricAnalysisStatus::failed: return "failed";
        case LyricAnalysisStatus::sourceChanged: return "source-changed";
    }
    return "none";
}

LyricAnalysisStatus lyricAnalysisStatusFromText (const juce::String& text)
{
    for (auto status : { LyricAnalysisStatus::none, LyricAnalysisStatus::partial, LyricAnalysisStatus::complete,
                         LyricAnalysisStatus::failed, LyricAnalysisStatus::sourceChanged })
        if (text == toText (status))
            return status;
    return text.isEmpty() ? LyricAnalysisStatus::none : LyricAnalysisStatus::complete;
}

} // namespace cvt::tunewright
