// Reading plain lyric text: one untimed line per non-empty line, for
// LyricFormats (and through it the document importer and the paste command).
#pragma once

#include "document/LyricLine.h"

#include <string_view>

namespace cvt::tunewright
{

// prepared: text from prepareLyricText. Lines are trimmed; empty ones are
// skipped; section labels such as "[Chorus]" stay lines of their own (the
// aligner folds them into the lines that follow).
std::vector<LyricLine> readPlainTextLines (std::string_view prepared);

} // namespace cvt::tunewright
