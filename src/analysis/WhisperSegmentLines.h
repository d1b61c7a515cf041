// Lyric lines from the segments Whisper found in one chunk: times moved onto
// the song's axis, segments repeated in the 4-second overlap of two chunks
// dropped, words glued and repaired (WhisperSegmentWords). Pure functions of
// copied segment data; WhisperCppTranscriber feeds them chunk by chunk.
#pragma once

#include "analysis/WhisperSegmentWords.h"

#include <optional>

namespace cvt::tunewright
{

struct WhisperSegmentInfo
{
    std::string text;  // UTF-8
    int64_t t0 = 0;    // hundredths of a second from the chunk start
    int64_t t1 = 0;
    std::vector<WhisperTokenInfo> tokens;
};

// Everything the lines of one chunk need besides its segments.
struct WhisperChunkPlacement
{
    double chunkOffsetSeconds = 0.0;  // chunk start / 16000
    double sampleRate = 44100.0;      // the song's rate
    int64_t length = 0;               // the song's length in samples
    bool useDtw = false;
};

// Sample range of a segment on the song's axis, or nothing when it repeats
// what the lines so far already hold: its midpoint lies before `lastEnd`
// (the end of the last line kept). A kept segment starts no earlier than
// lastEnd, and one that would be empty lasts 0.25 s (cut at the song's end;
// one that starts at the song's end takes its last 0.25 s after lastEnd, or
// is dropped when no sample is left).
struct WhisperLineRange
{
    int64_t start = 0;
    int64_t end = 0;
};
std::optional<WhisperLineRange> placeWhisperSegment (int64_t t0, int64_t t1, const WhisperChunkPlacement& chunk,
                                                     std::optional<int64_t> lastEnd);

// Appends the chunk's lines to `lines`, skipping silence markers and repeats,
// and advances `lastEnd`. Lines are automatic, unreviewed, revision 1, timed
// by word when they have words (else by line), with word character ranges.
void appendWhisperSegmentLines (const std::vector<WhisperSegmentInfo>& segments, const WhisperChunkPlacement& chunk,
                                std::vector<LyricLine>& lines, std::optional<int64_t>& lastEnd);

} // namespace cvt::tunewright
