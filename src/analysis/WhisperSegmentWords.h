// Words of one Whisper segment: its tokens glued into words with sample
// times, then repaired so that every word has at least one sample and the
// words run forward in time without overlapping inside the line. Pure
// functions of copied token data, used by WhisperSegmentLines and tested on
// their own.
#pragma once

#include "document/LyricLine.h"

#include <string>
#include <vector>

namespace cvt::tunewright
{

// One token of a segment as whisper.cpp reports it; times in hundredths of a
// second from the start of the chunk.
struct WhisperTokenInfo
{
    std::string text;  // raw UTF-8 bytes; a leading space starts a new word
    int64_t t0 = 0;
    int64_t t1 = 0;
    int64_t tDtw = -1;  // DTW timestamp; ≤ 0 when there is none
    float probability = 0.0f;
    bool special = false;  // end-of-text, timestamps and other control tokens
};

// Where the segment's line sits and how its token times are read.
struct WhisperWordContext
{
    double chunkOffsetSeconds = 0.0;  // c: where the chunk starts in the song
    double segmentStartSeconds = 0.0; // s0 = c + t0 / 100
    double segmentEndSeconds = 0.0;   // s1 = c + t1 / 100
    double sampleRate = 44100.0;
    int64_t lineStart = 0;            // the line's final sample range; words stay inside it
    int64_t lineEnd = 0;
    bool useDtw = false;              // the model was loaded with DTW timestamps
};

// Glues tokens into words. A token whose text begins with white space starts
// a new word, as does the first one and the one after a white-space-only
// token; any other token is appended to the previous word (so "it" + "'s" is
// "it's") and extends its end. Control tokens ("[_BEG_]", timestamps, anything
// in square brackets) and empty tokens are left out. A DTW time replaces the
// token's own start when it lies within half a second of the segment.
std::vector<LyricWord> glueTokensIntoWords (const std::vector<WhisperTokenInfo>& tokens, const WhisperWordContext& context);

// Makes the words of a line [lineStart, lineEnd) well-formed: in order, each
// starting at or after the previous end and no later than leaves one sample
// for each word after it, each at least one sample long. A missing start
// counts as the previous end, a missing end as start + line length / words.
// Does nothing for an empty line or no words.
void repairWordTimes (std::vector<LyricWord>& words, int64_t lineStart, int64_t lineEnd);

// ASCII white space removed at both ends.
std::string trimAsciiWhitespace (const std::string& text);

} // namespace cvt::tunewright
