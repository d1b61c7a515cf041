// What the alignment review dialog shows for each proposed line: the current
// and proposed timing as text, whether the texts differ, whether the line
// needs the user's eye, the toggle's label and whether it starts ticked, and
// the header above the rows. Pure functions of the document state and the
// candidate, so the dialog's wording can be checked without a window.
#pragma once

#include "document/SongDocumentState.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace cvt::tunewright
{

struct AlignmentReviewRow
{
    juce::String lineId;        // the proposed line's id
    juce::String currentTime;   // "12.50s..15.25s", "12.50s" or "--"
    juce::String proposedTime;
    juce::String currentText;   // the document line's text, or the proposed text when the line is gone
    juce::String proposedText;
    bool inDocument = false;    // a document line with the same id exists
    bool textChanged = false;   // current and proposed texts differ
    bool needsReview = false;
    bool startsTicked = false;
    juce::String label;         // the toggle's text
    juce::String detail;        // what changes, in words, for the row's tooltip
};

struct AlignmentReviewHeader
{
    juce::String text;
    bool stale = false;         // shown as a warning
    bool empty = false;         // nothing to review
};

// "--" without a start; else the start in seconds with two decimals and "s",
// followed by ".." and the end in the same form when the line has one. A rate
// below 1 counts as 1.
juce::String formatAlignmentReviewTime (const LyricLine& line, double sampleRate);

// One row per proposed line, in candidate order.
std::vector<AlignmentReviewRow> buildAlignmentReviewRows (const SongDocumentState& state,
                                                          const AlignmentCandidate& candidate);

// documentRevision is the document's revision now, shown beside the
// candidate's for a stale candidate.
AlignmentReviewHeader describeAlignmentReviewHeader (const std::optional<AlignmentCandidate>& candidate,
                                                     uint64_t documentRevision);

// The same proposal as far as the user could see and apply it: id, text,
// timing level, line and word timings.
bool isSameAlignmentProposal (const LyricLine& a, const LyricLine& b);

} // namespace cvt::tunewright
