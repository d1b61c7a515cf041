// CTC forced alignment of a lyric sheet to the vocal's emissions: a Viterbi
// pass over the words' letters (separated by the word delimiter), with a cost
// for blank frames inside a line so that pauses fall at line breaks.
// Called by the aligner pipeline; the timings feed the vocal checks, line
// building and the run report.
#pragma once

#include "align/Emissions.h"
#include "align/LyricSheet.h"
#include "align/WordTiming.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace cvt::tunewright::align
{

struct AlignOptions
{
    // Log-probability cost of one frame spent in a blank inside a line;
    // 0 or less disables it.
    double withinLineBlankPenalty = 0.0;
};

enum AlignStatus : int32_t
{
    alignOk = 0,
    alignCancelled = 1,
    alignNoWords = 2,
    alignNoPath = 3,         // the lyrics need more frames than the audio has
    alignBadEmissions = 4
};

struct AlignResult
{
    int32_t status = alignOk;
    std::vector<WordTiming> words;  // one per SheetWord when status is 0, else empty
};

// progress receives the fraction done and returns false to cancel; may be empty.
AlignResult alignSheet (const Sheet& sheet,
                        const Emissions& emissions,
                        const std::function<bool (double)>& progress,
                        const AlignOptions& options);

} // namespace cvt::tunewright::align
