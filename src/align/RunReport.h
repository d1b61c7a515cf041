// The plain-text report of one forced-alignment run, written to the alignment
// log so that a user (or support) can see what the aligner heard and why lines
// were marked for review: timings of the run, coverage, confidence, gaps,
// unexplained vocal, weak and stretched lines, every line, least certain words.
// A pure function of the run's results; the aligner pipeline fills RunInfo.
#pragma once

#include "align/LyricSheet.h"
#include "align/SilenceGap.h"
#include "align/WordTiming.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace cvt::tunewright::align
{

struct RunInfo
{
    std::string audioPath;
    double durationSec = 0.0;
    double sampleRate = 0.0;
    int32_t threads = 0;
    std::string modelId;
    // Seconds spent in each stage and in all.
    double prepareSec = 0.0;
    double loadSec = 0.0;
    double listenSec = 0.0;
    double matchSec = 0.0;
    double checkSec = 0.0;
    double totalSec = 0.0;
};

// timings has one entry per sheet word (a missing word prints as "?").
std::string formatRunReport (const RunInfo& info,
                             const Sheet& sheet,
                             const std::vector<WordTiming>& timings,
                             const std::vector<SilenceGap>& gaps,
                             const std::vector<std::pair<double, double>>& unexplainedVocal);

// "m:ss.s"; negative input counts as 0, and 59.95 s or more of a minute rolls
// over to the next minute.
std::string formatClock (double seconds);

// The text when it fits in maxBytes; otherwise at most maxBytes bytes, never
// splitting a UTF-8 sequence, followed by "...".
std::string clip (const std::string& text, size_t maxBytes);

} // namespace cvt::tunewright::align
