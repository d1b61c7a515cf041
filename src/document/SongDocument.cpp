// SongDocument: history, counters, ids and the edit operations; the per-line
// changes are in LineEdits, chord merging in ChordListEdits, lookups in
// DocumentQueries.
#include "document/SongDocument.h"

#include "document/ChordListEdits.h"
#include "document/DocumentQueries.h"
#include "document/LineEdits.h"
#include "document/SampleMath.h"
#include "document/StateRescaling.h"
#include "document/WordCharRanges.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace cvt::tunewright
{

// ---- history

void SongDocument::pushUndo (EditScope scope, DocumentChangeKind kind)
{
    undoStack.push_back ({ current, scope });
    while (undoStack.size() > maxUndoSteps)
        undoStack.pop_front();
    redoStack.clear();
    advanceRevision (scope);
    if (onChange)
        onChange (kind);
}

void SongDocument::advanceRevision (EditScope scope) noexcept
{
    ++revision;
    if (scope == EditScope::Lyrics)
        ++lyricsRevision;
}

juce::String SongDocument::takeStableId (const char* prefix)
{
    return makeStableId (prefix, nextStableId++);
}

void SongDocument::reset (double sampleRate)
{
    current = SongDocumentState {};
    current.sourceSampleRate = usableSampleRate (sampleRate);
    undoStack.clear();
    redoStack.clear();
    ++revision;
    ++lyricsRevision;
}

bool SongDocument::moveHistory (std::deque<HistoryEntry>& from, std::deque<HistoryEntry>& to)
{
    if (from.empty())
        return false;
    auto entry = std::move (from.back());
    from.pop_back();
    to.push_back ({ std::move (current), entry.scope });
    current = std::move (entry.state);
    advanceRevision (entry.scope);
    if (onChange)
        onChange (DocumentChangeKind::UserEdit);
    return true;
}

bool SongDocument::undo()
{
    return moveHistory (undoStack, redoStack);
}

bool SongDocument::redo()
{
    return moveHistory (redoStack, undoStack);
}

void SongDocument::adoptSourceSampleRate (double rate)
{
    if (! std::isfinite (rate) || rate <= 0.0 || std::abs (rate - current.sourceSampleRate) < 1.0e-9)
        return;
    rescaleStateToSampleRate (current, rate);
    for (auto* stack : { &undoStack, &redoStack })
        for (auto& entry : *stack)
            rescaleStateToSampleRate (entry.state, rate);
}

void SongDocument::numberIdsPast (const SongDocumentState& state) noexcept
{
    auto note = [this] (const juce::String& id)
    {
        for (const char* prefix : { "line_", "word_", "chord_" })
        {
            if (! id.startsWith (prefix))
                continue;
            const auto digits = id.substring ((int) std::strlen (prefix));
            if (digits.isEmpty() || ! digits.containsOnly ("0123456789") || digits.length() > 18)
                return;
            const auto n = (uint64_t) digits.getLargeIntValue();
            nextStableId = std::max (nextStableId, n + 1);
            return;
        }
    };
    auto noteLines = [&] (const std::vector<LyricLine>& lines)
    {
        for (const auto& line : lines)
        {
            note (line.id);
            for (const auto& word : line.words)
                note (word.id);
        }
    };
    noteLines (state.lines);
    if (state.analysisCandidate)
        noteLines (state.analysisCandidate->proposedLines);
    for (const auto& chord : state.chords)
        note (chord.id);
}

void SongDocument::restoreState (SongDocumentState state)
{
    state.sourceSampleRate = usableSampleRate (state.sourceSampleRate);
    // Ids first, so that the ids handed out below do not repeat saved ones.
    numberIdsPast (state);
    for (auto& line : state.lines)
    {
        if (line.id.isEmpty())
            line.id = takeStableId ("line");
        for (auto& word : line.words)
            if (word.id.isEmpty())
                word.id = takeStableId ("word");
        populateAndValidateWordCharRanges (line);
    }
    for (auto& chord : state.chords)
        if (chord.id.isEmpty())
            chord.id = takeStableId ("chord");
    sortChordsByStart (state.chords);

    current = std::move (state);
    undoStack.clear();
    redoStack.clear();
    ++revision;
    ++lyricsRevision;
}

// ---- lyric edits

void SongDocument::setLines (std::vector<LyricLine> lines, DocumentChangeKind kind)
{
    pushUndo (EditScope::Lyrics, kind);
    for (auto& line : lines)
    {
        if (line.id.isEmpty())
            line.id = takeStableId ("line");
        for (auto& word : line.words)
            if (word.id.isEmpty())
                word.id = takeStableId ("word");
        populateAndValidateWordCharRanges (line);
    }
    current.lines = std::move (lines);
}

void SongDocument::insertLine (size_t index, LyricLine line)
{
    pushUndo (EditScope::Lyrics, DocumentChangeKind::UserEdit);
    if (line.id.isEmpty())
        line.id = takeStableId ("line");
    populateAndValidateWordCharRanges (line);
    const auto at = std::min (index, current.lines.size());
    current.lines.insert (current.lines.begin() + static_cast<std::ptrdiff_t> (at), std::move (line));
}

void SongDocument::deleteLine (size_t index)
{
    if (index >= current.lines.size())
        return;
    pushUndo (EditScope::Lyrics, DocumentChangeKind::UserEdit);
    current.lines.erase (current.lines.begin() + static_cast<std::ptrdiff_t> (index));
}

void SongDocument::updateLineText (size_t index, const juce::String& text)
{
    if (index >= current.lines.size())
        return;
    if (utf8Bytes (current.lines[index].text) == utf8Bytes (text))
    {
        // Recorded so that the editor's commit counts as a step, but the lyrics
        // did not change: analysis results stay valid.
        pushUndo (EditScope::NonLyric, DocumentChangeKind::UserEdit);
        return;
    }
    pushUndo (EditScope::Lyrics, DocumentChangeKind::UserEdit);
    changeLineText (current.lines[index], text);
}

void SongDocument::updateLineTiming (size_t index, std::optional<int64_t> startSample, std::optional<int64_t> endSample)
{
    if (index >= current.lines.size())
        return;
    pushUndo (EditScope::Lyrics, DocumentChangeKind::UserEdit);
    changeLineTiming (current.lines[index], startSample, endSample);
}

void SongDocument::splitLine (size_t index, size_t charPos)
{
    if (index >= current.lines.size())
        return;
    const auto map = decodeUtf8CodePoints (current.lines[index].text);
    if (charPos == 0 || charPos >= map.codePoints.size())
        return;
    pushUndo (EditScope::Lyrics, DocumentChangeKind::UserEdit);
    auto tail = splitLineAtByte (current.lines[index], map.byteOffsets[charPos], takeStableId ("line"));
    current.lines.insert (current.lines.begin() + static_cast<std::ptrdiff_t> (index + 1), std::move (tail));
}

void SongDocument::mergeWithNextLine (size_t index)
{
    if (index >= current.lines.size() || index + 1 >= current.lines.size())
        return;
    pushUndo (EditScope::Lyrics, DocumentChangeKind::UserEdit);
    mergeLineInto (current.lines[index], current.lines[index + 1]);
    current.lines.erase (current.lines.begin() + static_cast<std::ptrdiff_t> (index + 1));
}

void SongDocument::setGlobalLyricOffsetSamples (int64_t offsetSamples)
{
    if (offsetSamples == current.globalLyricOffsetSamples)
        return;
    pushUndo (EditScope::Lyrics, DocumentChangeKind::UserEdit);
    current.globalLyricOffsetSamples = offsetSamples;
}

// ---- chord edits

void SongDocument::setChords (std::vector<ChordSegment> chords)
{
    pushUndo (EditScope::NonLyric, DocumentChangeKind::UserEdit);
    for (auto& chord : chords)
        if (chord.id.isEmpty())
            chord.id = takeStableId ("chord");
    current.chords = std::move (chords);
    sortChords();
}

void SongDocument::upsertChord (ChordSegment chord)
{
    pushUndo (EditScope::NonLyric, DocumentChangeKind::UserEdit);
    if (chord.id.isEmpty())
        chord.id = takeStableId ("chord");
    auto& chords = current.chords;
    const auto existing = std::find_if (chords.begin(), chords.end(), [&] (const ChordSegment& c) { return c.id == chord.id; });
    if (existing != chords.end())
        *existing = std::move (chord);
    else
        chords.push_back (std::move (chord));
    sortChords();
}

void SongDocument::mergeAutoChords (const std::vector<ChordSegment>& autoChords)
{
    pushUndo (EditScope::NonLyric, DocumentChangeKind::AnalysisResult);
    current.chords = mergeAutomaticChords (current.chords, autoChords, [this] { return takeStableId ("chord"); });
    sortChords();
}

void SongDocument::deleteChord (size_t index)
{
    if (index >= current.chords.size())
        return;
    pushUndo (EditScope::NonLyric, DocumentChangeKind::UserEdit);
    current.chords.erase (current.chords.begin() + static_cast<std::ptrdiff_t> (index));
}

void SongDocument::sortChords()
{
    sortChordsByStart (current.chords);
}

// ---- queries

int SongDocument::findActiveLineIndex (int64_t t) const noexcept
{
    return cvt::tunewright::findActiveLineIndex (current, t);
}

int SongDocument::findActiveWordIndex (size_t lineIndex, int64_t t) const noexcept
{
    return cvt::tunewright::findActiveWordIndex (current, lineIndex, t);
}

std::pair<juce::String, juce::String> SongDocument::getCurrentAndNextChord (int64_t t) const
{
    return cvt::tunewright::getCurrentAndNextChord (current, t);
}

// ---- alignment candidate

void SongDocument::storeAlignmentCandidate (uint64_t songRevision, uint64_t textRevision, std::vector<LyricLine> lines)
{
    current.analysisCandidate = AlignmentCandidate { songRevision, textRevision, textRevision != revision, std::move (lines) };
}

void SongDocument::setAnalysisCandidate (std::optional<AlignmentCandidate> candidate)
{
    current.analysisCandidate = std::move (candidate);
}

std::optional<AlignmentCandidate> SongDocument::getAlignmentCandidate() const
{
    auto copy = current.analysisCandidate;
    if (copy && copy->textRevision != revision)
        copy->stale = true;
    return copy;
}

void SongDocument::clearAlignmentCandidate()
{
    current.analysisCandidate.reset();
}

bool SongDocument::applySelectedAlignedLines (const juce::StringArray& selectedIds)
{
    if (! current.analysisCandidate || selectedIds.isEmpty())
        return false;

    std::vector<std::pair<size_t, size_t>> pairs;  // (document line, proposed line)
    const auto& proposed = current.analysisCandidate->proposedLines;
    for (size_t p = 0; p < proposed.size(); ++p)
    {
        if (! selectedIds.contains (proposed[p].id))
            continue;
        const auto match = std::find_if (current.lines.begin(), current.lines.end(),
                                         [&] (const LyricLine& line) { return line.id == proposed[p].id; });
        if (match != current.lines.end())
            pairs.emplace_back (static_cast<size_t> (match - current.lines.begin()), p);
    }
    if (pairs.empty())
        return false;

    pushUndo (EditScope::Lyrics, DocumentChangeKind::UserEdit);
    auto& candidate = *current.analysisCandidate;
    for (const auto& [lineIndex, proposedIndex] : pairs)
        applyAlignedTiming (current.lines[lineIndex], candidate.proposedLines[proposedIndex]);

    auto& remaining = candidate.proposedLines;
    remaining.erase (std::remove_if (remaining.begin(), remaining.end(),
                                     [&] (const LyricLine& line) { return selectedIds.contains (line.id); }),
                     remaining.end());
    if (remaining.empty())
        current.analysisCandidate.reset();
    return true;
}

// ---- ids and character ranges

juce::String SongDocument::makeStableId (const juce::String& prefix, uint64_t n)
{
    return prefix + "_" + juce::String (static_cast<juce::uint64> (n));
}

size_t SongDocument::countUnicodeCodePoints (const juce::String& text)
{
    return cvt::tunewright::countUnicodeCodePoints (text);
}

size_t SongDocument::findSuggestedSplitCharPos (const juce::String& text)
{
    return cvt::tunewright::findSuggestedSplitCharPos (text);
}

bool SongDocument::isValidWordCharRange (const juce::String& lineText, const LyricWord& word)
{
    return cvt::tunewright::isValidWordCharRange (lineText, word);
}

void SongDocument::sanitizeWordCharRanges (LyricLine& line)
{
    cvt::tunewright::sanitizeWordCharRanges (line);
}

void SongDocument::populateAndValidateWordCharRanges (LyricLine& line)
{
    cvt::tunewright::populateAndValidateWordCharRanges (line);
}

bool SongDocument::convertLegacyByteRangeToCodePoints (const juce::String& lineText, uint64_t byteStart, uint64_t byteEnd,
                                                       const juce::String& wordText, uint64_t& outStart, uint64_t& outEnd)
{
    return cvt::tunewright::convertLegacyByteRangeToCodePoints (lineText, byteStart, byteEnd, wordText, outStart, outEnd);
}

} // namespace cvt::tunewright
