// The state of one background analysis job as the views show it: the record
// that the analysis manager publishes for each of its two workers and that the
// editor copies on its timer into the side panel, the ribbon and the visualiser.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace cvt::tunewright
{

enum class AnalysisState : int32_t
{
    Idle = 0,
    Queued = 1,
    Processing = 2,
    Ready = 3,
    NeedsReview = 4,  // for display only; the manager never sets it
    Cancelled = 5,
    Failed = 6
};

// "Idle", "Queued", "Processing", "Ready", "Needs review", "Cancelled",
// "Failed"; a value outside the enumeration reads "Idle".
juce::String analysisStateLabel (AnalysisState state);

struct AnalysisProgress
{
    AnalysisState state = AnalysisState::Idle;
    float fraction = -1.0f;  // 0..1 while working, 1 when Ready, -1 when there is no figure
    juce::String message;    // status text: "Queued", the job's own progress text, "Ready", ...
    juce::String error;      // user-facing sentence of a failed job (or a cancelled download)
    uint64_t token = 0;           // the caller's request token (the song generation); 0 for downloads
    uint64_t secondaryToken = 0;  // alignment: the lyrics revision; else 0

    bool operator== (const AnalysisProgress&) const = default;
};

} // namespace cvt::tunewright
