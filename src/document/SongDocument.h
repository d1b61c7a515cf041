// SongDocument: the one editable model of a song's lyrics and chords. Every
// user edit, import, applied session and applied analysis result goes through
// its operations, which record 100 steps of undo, advance the revision
// counters that late analysis results are checked against, hand out stable
// ids and tell the owner (the processor) about changes. Message thread only;
// the views read the state directly.
#pragma once

#include "document/SongDocumentState.h"

#include <deque>
#include <functional>
#include <utility>

namespace cvt::tunewright
{

class SongDocument
{
public:
    // Whether an edit touches the lyrics; only lyric edits advance
    // lyricsRevision.
    enum class EditScope : int32_t
    {
        Lyrics = 0,
        NonLyric = 1
    };

    struct HistoryEntry
    {
        SongDocumentState state;
        EditScope scope = EditScope::Lyrics;
    };

    static constexpr size_t maxUndoSteps = 100;

    // Called with the change kind by every recorded edit before it changes the
    // state, and by undo and redo after; it must not expect the new state.
    std::function<void (DocumentChangeKind)> onChange;

    // ---- state and counters
    const SongDocumentState& getState() const noexcept { return current; }
    uint64_t getRevision() const noexcept { return revision; }
    uint64_t getLyricsRevision() const noexcept { return lyricsRevision; }
    uint64_t getNextStableId() const noexcept { return nextStableId; }
    const std::deque<HistoryEntry>& getUndoStack() const noexcept { return undoStack; }
    const std::deque<HistoryEntry>& getRedoStack() const noexcept { return redoStack; }
    bool canUndo() const noexcept { return ! undoStack.empty(); }
    bool canRedo() const noexcept { return ! redoStack.empty(); }

    // ---- lifecycle and history
    // An empty document at the given rate (44100 unless finite and positive);
    // history cleared, both revisions advance, ids continue; no callback.
    void reset (double sampleRate);
    bool undo();
    bool redo();
    // Rescales every position of the state and of the history to the new rate;
    // not an edit (no history, no revision, no callback).
    void adoptSourceSampleRate (double rate);
    // Puts a saved state in place as a fresh start (a loaded or recovered
    // session): the history is cleared, both revisions advance, no callback.
    // Lines, words and chords without an id get one, word character ranges are
    // completed as setLines does, chords are sorted, and later ids are numbered
    // past every "line_", "word_" and "chord_" id the state holds so that new
    // ones never repeat them. A rate that is not finite and positive means 44100.
    void restoreState (SongDocumentState state);

    // ---- lyric edits (lyrics scope); out-of-range indices do nothing
    void setLines (std::vector<LyricLine> lines, DocumentChangeKind kind = DocumentChangeKind::UserEdit);
    void insertLine (size_t index, LyricLine line);
    void deleteLine (size_t index);
    void updateLineText (size_t index, const juce::String& text);
    void updateLineTiming (size_t index, std::optional<int64_t> startSample, std::optional<int64_t> endSample);
    void splitLine (size_t index, size_t charPos);  // charPos counts code points
    void mergeWithNextLine (size_t index);
    void setGlobalLyricOffsetSamples (int64_t offsetSamples);

    // ---- chord edits (non-lyric scope); the list stays sorted by start
    void setChords (std::vector<ChordSegment> chords);
    void upsertChord (ChordSegment chord);
    void mergeAutoChords (const std::vector<ChordSegment>& autoChords);  // records as an analysis result
    void deleteChord (size_t index);
    void sortChords();
    // Which analysis produced the chords; not an edit of its own (the chords
    // it describes are recorded by the chord edits).
    void setChordAnalyserId (const juce::String& analyserId) { current.chordAnalyserId = analyserId; }

    // ---- queries (t is a playback position)
    int findActiveLineIndex (int64_t t) const noexcept;
    int findActiveWordIndex (size_t lineIndex, int64_t t) const noexcept;
    std::pair<juce::String, juce::String> getCurrentAndNextChord (int64_t t) const;

    // ---- alignment candidate (no history, no counters, no callback)
    void storeAlignmentCandidate (uint64_t songRevision, uint64_t textRevision, std::vector<LyricLine> lines);
    void setAnalysisCandidate (std::optional<AlignmentCandidate> candidate);
    // A copy whose stale flag is set whenever the document changed since the
    // candidate's text revision.
    std::optional<AlignmentCandidate> getAlignmentCandidate() const;
    void clearAlignmentCandidate();
    // Applies the proposed lines with the selected ids to the document lines
    // with the same ids (one undo step); false when nothing matched.
    bool applySelectedAlignedLines (const juce::StringArray& selectedIds);

    // ---- ids and character ranges
    static juce::String makeStableId (const juce::String& prefix, uint64_t n);
    static size_t countUnicodeCodePoints (const juce::String& text);
    static size_t findSuggestedSplitCharPos (const juce::String& text);
    static bool isValidWordCharRange (const juce::String& lineText, const LyricWord& word);
    static void sanitizeWordCharRanges (LyricLine& line);
    static void populateAndValidateWordCharRanges (LyricLine& line);
    static bool convertLegacyByteRangeToCodePoints (const juce::String& lineText, uint64_t byteStart, uint64_t byteEnd,
                                                    const juce::String& wordText, uint64_t& outStart, uint64_t& outEnd);

private:
    void pushUndo (EditScope scope, DocumentChangeKind kind);
    void advanceRevision (EditScope scope) noexcept;
    juce::String takeStableId (const char* prefix);
    bool moveHistory (std::deque<HistoryEntry>& from, std::deque<HistoryEntry>& to);
    void numberIdsPast (const SongDocumentState& state) noexcept;

    SongDocumentState current;
    std::deque<HistoryEntry> undoStack;  // oldest first
    std::deque<HistoryEntry> redoStack;  // newest undone last
    uint64_t revision = 1;
    uint64_t lyricsRevision = 1;
    uint64_t nextStableId = 1;  // shared by lines, words and chords; never reset
};

} // namespace cvt::tunewright
