// SongDocumentState and AlignmentCandidate: everything the song document holds
// as one value. The undo history keeps whole copies of it and the session file
// stores it.
#pragma once

#include "document/ChordSegment.h"
#include "document/LyricLine.h"

namespace cvt::tunewright
{

// Automatically aligned lines waiting for the user's review; each proposed
// line replaces the document line with the same id.
struct AlignmentCandidate
{
    uint64_t songRevision = 0;  // the processor's song-load generation
    uint64_t textRevision = 0;  // the document revision the alignment started from
    bool stale = false;
    std::vector<LyricLine> proposedLines;
};

struct SongDocumentState
{
    double sourceSampleRate = 44100.0;
    int64_t globalLyricOffsetSamples = 0;  // positive: lyrics are due later
    std::vector<LyricLine> lines;
    std::vector<ChordSegment> chords;  // sorted by startSample
    juce::String chordAnalyserId;
    std::optional<AlignmentCandidate> analysisCandidate;
};

} // namespace cvt::tunewright
