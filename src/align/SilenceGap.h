// A stretch between timed lines (or before the first or after the last) and
// whether the vocal confirms it as silent. Found by findGaps; read by line
// building (instrumental lines) and the run report.
#pragma once

#include <cstdint>

namespace cvt::tunewright::align
{

enum class GapKind : int32_t
{
    Intro = 0,
    Between = 1,
    Outro = 2
};

struct SilenceGap
{
    GapKind kind = GapKind::Between;
    double startSec = 0.0;
    double endSec = 0.0;
    double silentFraction = 1.0;  // share of unvoiced frames in the measured part
    bool confirmed = false;
};

} // namespace cvt::tunewright::align
