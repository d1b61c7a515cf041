// Reading SubRip (SRT) and WebVTT cues into lyric lines, for LyricFormats.
#pragma once

#include "document/LyricLine.h"

#include <string_view>

namespace cvt::tunewright
{

// prepared: text from prepareLyricText. Each cue with text becomes a
// line-timed line; cue numbers, identifiers, settings, a WebVTT header and
// blocks without a timing line are passed over, styling is removed.
std::vector<LyricLine> readSubtitleCues (std::string_view prepared, double sampleRate, bool webVtt);

} // namespace cvt::tunewright
