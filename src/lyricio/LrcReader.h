// Reading LRC lyrics into lyric lines, for LyricFormats: line time tags
// (several per line for repeated lines), the "[offset:" tag, word time tags
// and metadata tags (which yield nothing).
#pragma once

#include "document/LyricLine.h"

#include <string_view>

namespace cvt::tunewright
{

struct LrcReadResult
{
    std::vector<LyricLine> lines;  // sorted by start
    int64_t offsetSamples = 0;     // the shift in force for the last timed line; positive = later
};

// prepared: text from prepareLyricText.
LrcReadResult readLrc (std::string_view prepared, double sampleRate);

} // namespace cvt::tunewright
