/*
 * Turns the document state and an alignment candidate into the text the review dialog shows.
 * buildAlignmentReviewRows matches each proposed line to the document line with the same id and
 * formats both timings. It sets the row's flags and label and gets the tooltip from
 * describeChange. describeAlignmentReviewHeader picks the header text and flags.
 * isSameAlignmentProposal compares two versions of a proposed line field by field, so the dialog
 * can tell whether what it showed still holds. Sample positions become seconds by dividing by a
 * rate that callers floor at 1.
 */
#include "ui/review/AlignmentReviewDialogRows.h"

#include <algorithm>

namespace cvt::tunewright
{
namespace
{
// Two decimals: 55125 samples at 44100 gives "1.25s".
juce::String secondsText (int64_t samples, double rate)
{
    return juce::String ((double) samples / rate, 2) + "s";
}

// "+0.30s" / "-1.25s": how far a boundary moves.
juce::String shiftText (int64_t from, int64_t to, double rate)
{
    // From 44100 to 57330 at 44100 gives "+0.30s". A negative shift carries its own minus sign,
    // and no shift gives "+0.00s".
    const auto seconds = (double) (to - from) / rate;
    return (seconds >= 0.0 ? "+" : "") + juce::String (seconds, 2) + "s";
}

int countTimedWords (const LyricLine& line)
{
    return (int) std::count_if (line.words.begin(), line.words.end(),
                                [] (const LyricWord& w) { return w.startSample.has_value(); });
}

juce::String describeChange (const AlignmentReviewRow& row, const LyricLine* current, const LyricLine& proposed,
                             double rate)
{
    juce::StringArray parts;
    // The timing sentence is chosen by which sides have a start; when neither has one, no timing
    // sentence is added.
    if (current == nullptr)
        parts.add ("This line is no longer in the lyrics; applying it changes nothing.");
    else if (current->startSample && proposed.startSample)
    {
        auto moves = "Start moves " + shiftText (*current->startSample, *proposed.startSample, rate);
        // The end shift is mentioned only when both lines have an end.
        if (current->endSample && proposed.endSample)
            moves << ", end moves " + shiftText (*current->endSample, *proposed.endSample, rate);
        parts.add (moves + ".");
    }
    else if (! current->startSample && proposed.startSample)
        parts.add ("The line has no timing yet; it would start at " + secondsText (*proposed.startSample, rate) + ".");
    else if (current->startSample && ! proposed.startSample)
        parts.add ("The proposal has no timing for this line; applying it removes the current timing.");

    const int words = countTimedWords (proposed);
    if (words > 0)
        parts.add ("Proposed: " + juce::String (words) + " timed word" + (words == 1 ? "" : "s") + ".");
    if (row.textChanged)
        parts.add ("Aligned text: \"" + proposed.text + "\" (the current text is kept).");
    // Parts are joined with newlines; the result is empty when no case applies.
    return parts.joinIntoString ("\n");
}
} // namespace

juce::String formatAlignmentReviewTime (const LyricLine& line, double sampleRate)
{
    if (! line.startSample)
        return "--";
    // Guards the division in secondsText against a zero or negative rate.
    const double rate = std::max (sampleRate, 1.0);
    auto text = secondsText (*line.startSample, rate);
    if (line.endSample)
        text << ".." << secondsText (*line.endSample, rate);
    return text;
}

std::vector<AlignmentReviewRow> buildAlignmentReviewRows (const SongDocumentState& state,
                                                          const AlignmentCandidate& candidate)
{
    const double rate = std::max (state.sourceSampleRate, 1.0);
    std::vector<AlignmentReviewRow> rows;
    rows.reserve (candidate.proposedLines.size());
    for (const auto& proposed : candidate.proposedLines)
    {
        // The first document line with the same id is taken; the search is linear for each
        // proposed line.
        const auto match = std::find_if (state.lines.begin(), state.lines.end(),
                                         [&] (const LyricLine& line) { return line.id == proposed.id; });
        const LyricLine* current = match != state.lines.end() ? &*match : nullptr;

        AlignmentReviewRow row;
        row.lineId = proposed.id;
        row.inDocument = current != nullptr;
        row.currentTime = current != nullptr ? formatAlignmentReviewTime (*current, rate) : juce::String ("--");
        row.proposedTime = formatAlignmentReviewTime (proposed, rate);
        // A line gone from the document shows the proposed text, so it is never marked as text
        // changed.
        row.currentText = current != nullptr ? current->text : proposed.text;
        row.proposedText = proposed.text;
        row.textChanged = row.currentText != proposed.text;
        row.needsReview = proposed.reviewState == ReviewState::NeedsReview || row.textChanged || candidate.stale;
        // Rows with changed text, and every row of a stale candidate, start unticked. Example: a
        // stale candidate gives all rows unticked and flagged NeedsReview.
        row.startsTicked = ! row.textChanged && ! candidate.stale;

        // Example: "[12.50s..15.25s -> 12.80s..15.40s] [NeedsReview] " followed by the current
        // text.
        row.label = "[" + row.currentTime + " -> " + row.proposedTime + "] ";
        if (row.needsReview)
            row.label << "[NeedsReview] ";
        if (row.textChanged)
            row.label << "[Text changed] ";
        row.label << row.currentText;
        row.detail = describeChange (row, current, proposed, rate);
        rows.push_back (std::move (row));
    }
    return rows;
}

AlignmentReviewHeader describeAlignmentReviewHeader (const std::optional<AlignmentCandidate>& candidate,
                                                     uint64_t documentRevision)
{
    AlignmentReviewHeader header;
    // A missing candidate and one with no lines are treated the same.
    if (! candidate || candidate->proposedLines.empty())
    {
        header.text = "No pending alignment candidate to review.";
        header.empty = true;
        return header;
    }
    header.stale = candidate->stale;
    if (candidate->stale)
        header.text = "Stale candidate: lyric text changed since alignment started (rev "
                      + juce::String ((juce::uint64) candidate->textRevision) + " vs current "
                      + juce::String ((juce::uint64) documentRevision) + "). Review each line carefully.";
    else
        header.text = "Compare current vs proposed timings and choose lines to update:";
    return header;
}

bool isSameAlignmentProposal (const LyricLine& a, const LyricLine& b)
{
    // std::optional equality also requires both sides to have or lack a value, so a timing added
    // or removed counts as a difference.
    if (a.id != b.id || a.text != b.text || a.startSample != b.startSample || a.endSample != b.endSample
        || a.timingLevel != b.timingLevel || a.words.size() != b.words.size())
        return false;
    // Words are compared in order, by text and by start and end samples.
    for (size_t i = 0; i < a.words.size(); ++i)
        if (a.words[i].text != b.words[i].text || a.words[i].startSample != b.words[i].startSample
            || a.words[i].endSample != b.words[i].endSample)
            return false;
    return true;
}

} // namespace cvt::tunewright
