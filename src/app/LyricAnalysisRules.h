// The questions the processor asks about the document's lyrics before it
// starts or applies lyric analysis: may automatic lyrics replace these lines,
// are they timed, is there text worth aligning, and the cache key of a
// result. Free functions over plain lines; used by ProcessorAnalysis*.cpp.
#pragma once

#include "document/LyricLine.h"

#include <vector>

namespace cvt::tunewright
{

// An automatic line nobody has touched: provenance Auto, unreviewed, no
// original text, and neither the line nor any word edited in text or timing.
bool isPristineAutomaticLine (const LyricLine& line);
bool allLinesPristineAutomatic (const std::vector<LyricLine>& lines);

bool anyLineHasStart (const std::vector<LyricLine>& lines);
bool anyLineHasStartOrTimingEdit (const std::vector<LyricLine>& lines);

// Some line that is not instrumental, or one of its words, has a start.
bool anySungLineOrWordTimed (const std::vector<LyricLine>& lines);
// Some line or word, instrumental or not, has a start.
bool anyLineOrWordTimed (const std::vector<LyricLine>& lines);

// Some line that is not instrumental holds text other than a bracketed marker
// such as "[Chorus]".
bool hasAlignableText (const std::vector<LyricLine>& lines);

bool anyAutomaticLine (const std::vector<LyricLine>& lines);

// Lines of a full-mix result need a look: every timed or instrumental line is
// marked NeedsReview.
void markFullMixLinesForReview (std::vector<LyricLine>& lines);

// "hash:model"; empty when the hash is empty.
juce::String makeAnalysisCacheKey (const juce::String& contentHash, const juce::String& analyserOrModelId);

} // namespace cvt::tunewright
