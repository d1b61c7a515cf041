// Turns the aligner's word timings back into lyric lines for the song
// document: sample-accurate words and line spans, review states, section
// labels folded into the lines that follow, and instrumental lines where the
// audio confirmed a silent gap. Called by the aligner pipeline.
#pragma once

#include "align/LyricSheet.h"
#include "align/SilenceGap.h"
#include "align/WordTiming.h"
#include "document/LyricLine.h"

#include <utility>
#include <vector>

namespace cvt::tunewright::align
{

struct BuildOptions
{
    double sampleRate = 44100.0;  // the song's rate; 44100 is used when not positive
    bool reviewAll = false;       // mark every line NeedsReview
    bool lowTrust = false;        // the result was judged low-trust: every line NeedsReview
};

// timings has one entry per word of plan.sheet.
std::vector<LyricLine> buildAlignedLines (const std::vector<LyricLine>& lines,
                                          const AlignPlan& plan,
                                          const std::vector<WordTiming>& timings,
                                          const std::vector<SilenceGap>& gaps,
                                          const std::vector<std::pair<double, double>>& unexplainedVocal,
                                          const BuildOptions& options);

} // namespace cvt::tunewright::align
