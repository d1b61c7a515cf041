// Sample-rate rescaling of a whole document state; see StateRescaling.h.
#include "document/StateRescaling.h"

#include "document/SampleMath.h"

#include <cmath>

namespace cvt::tunewright
{

namespace
{
void scale (int64_t& value, double factor)
{
    value = roundToSampleIndex (static_cast<double> (value) * factor);
}

void scale (std::optional<int64_t>& value, double factor)
{
    if (value)
        scale (*value, factor);
}

void scaleLines (std::vector<LyricLine>& lines, double factor)
{
    for (auto& line : lines)
    {
        scale (line.startSample, factor);
        scale (line.endSample, factor);
        for (auto& word : line.words)
        {
            scale (word.startSample, factor);
            scale (word.endSample, factor);
        }
    }
}
} // namespace

void rescaleStateToSampleRate (SongDocumentState& state, double newRate)
{
    const double oldRate = state.sourceSampleRate;
    // A state that never had a usable rate has no time axis to convert from.
    const double factor = std::isfinite (oldRate) && oldRate > 0.0 ? newRate / oldRate : 1.0;

    scaleLines (state.lines, factor);
    if (state.analysisCandidate)
        scaleLines (state.analysisCandidate->proposedLines, factor);
    for (auto& chord : state.chords)
    {
        scale (chord.startSample, factor);
        scale (chord.endSample, factor);
    }
    scale (state.globalLyricOffsetSamples, factor);
    state.sourceSampleRate = newRate;
}

} // namespace cvt::tunewright
