// The checks of an alignment against the vocal's loudness: carrying word ends
// into sustained notes, gaps between timed lines, voice no lyric explains, and
// whether the whole result deserves trust. Called by the aligner pipeline.
#pragma once

#include "align/LyricSheet.h"
#include "align/SilenceGap.h"
#include "align/VocalActivity.h"
#include "align/WordTiming.h"

#include <utility>
#include <vector>

namespace cvt::tunewright::align
{

// Moves each timed word's end forward through voiced frames, by at most
// maxExtendSec and never into the next timed word.
void extendWordEnds (std::vector<WordTiming>& words, const VocalActivity& activity, double maxExtendSec);

// Intro, between-line and outro gaps of the timed lines, in time order.
std::vector<SilenceGap> findGaps (const Sheet& sheet,
                                  const std::vector<WordTiming>& words,
                                  const VocalActivity& activity);

// Voiced stretches of at least minSec that lie more than padSec away from every
// timed word, as (start, end) seconds.
std::vector<std::pair<double, double>> findUnassignedVocal (const std::vector<WordTiming>& words,
                                                            const VocalActivity& activity,
                                                            double padSec,
                                                            double minSec);

// True when at least 8 words are timed and their upper median score is below 0.03.
bool resultIsLowTrust (const std::vector<WordTiming>& words);

} // namespace cvt::tunewright::align
