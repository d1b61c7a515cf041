// Restoring a saved state into the song document: the state is taken as a
// fresh start (no undo back to whatever was there, no change callback), the
// revisions advance so late analysis results are dropped, and new ids never
// repeat the saved ones.
#include "document/DocumentDescription.h"
#include "document/SongDocument.h"

#include <gtest/gtest.h>

#include <set>

namespace cvt::tunewright
{
namespace
{
LyricLine line (const char* id, const char* text, int64_t start)
{
    LyricLine l;
    l.id = id;
    l.text = text;
    l.startSample = start;
    l.timingLevel = TimingLevel::Line;
    return l;
}

ChordSegment chord (const char* id, const char* label, int64_t start)
{
    ChordSegment c;
    c.id = id;
    c.label = label;
    c.startSample = start;
    c.endSample = start + 1000;
    return c;
}

SongDocumentState savedState()
{
    SongDocumentState state;
    state.sourceSampleRate = 48000.0;
    state.globalLyricOffsetSamples = -250;
    auto first = line ("line_40", "Hello world", 1000);
    LyricWord hello;
    hello.id = "word_41";
    hello.text = "Hello";
    hello.startSample = 1000;
    hello.endSample = 1500;
    LyricWord world;  // saved without a character range
    world.id = "word_42";
    world.text = "world";
    world.startSample = 1600;
    first.words = { hello, world };
    state.lines = { first, line ("", "no id yet", 5000) };
    state.chords = { chord ("chord_7", "G", 4000), chord ("chord_90", "C", 0) };  // out of order
    state.chordAnalyserId = "chroma-viterbi-v1";
    AlignmentCandidate candidate;
    candidate.textRevision = 3;
    candidate.proposedLines = { line ("line_40", "Hello world", 1100) };
    candidate.proposedLines[0].words = { hello };
    candidate.proposedLines[0].words[0].id = "word_120";
    state.analysisCandidate = candidate;
    return state;
}
} // namespace

TEST (SongDocumentRestore, TakesTheStateWithoutHistoryOrCallback)
{
    SongDocument doc;
    doc.setLines ({ line ("", "before", 0) });
    doc.setChords ({ chord ("", "Am", 0) });
    int callbacks = 0;
    doc.onChange = [&] (DocumentChangeKind) { ++callbacks; };
    const auto revision = doc.getRevision();
    const auto lyricsRevision = doc.getLyricsRevision();

    doc.restoreState (savedState());

    EXPECT_EQ (callbacks, 0);
    EXPECT_FALSE (doc.canUndo());
    EXPECT_FALSE (doc.canRedo());
    EXPECT_GT (doc.getRevision(), revision);
    EXPECT_GT (doc.getLyricsRevision(), lyricsRevision);

    const auto& state = doc.getState();
    EXPECT_EQ (state.sourceSampleRate, 48000.0);
    EXPECT_EQ (state.globalLyricOffsetSamples, -250);
    ASSERT_EQ (state.lines.size(), 2u);
    EXPECT_EQ (state.lines[0].id, "line_40");
    ASSERT_EQ (state.lines[0].words.size(), 2u);
    // The missing range is found in the line's text, as setLines would.
    EXPECT_EQ (state.lines[0].words[1].charStart, std::optional<uint64_t> (6));
    EXPECT_EQ (state.lines[0].words[1].charEnd, std::optional<uint64_t> (11));
    ASSERT_EQ (state.chords.size(), 2u);
    EXPECT_EQ (state.chords[0].label, "C");
    EXPECT_EQ (state.chords[1].label, "G");
    EXPECT_EQ (state.chordAnalyserId, "chroma-viterbi-v1");
    ASSERT_TRUE (state.analysisCandidate.has_value());
    EXPECT_EQ (state.analysisCandidate->proposedLines.size(), 1u);

    // Undo has nothing to go back to: the restored state is the start.
    EXPECT_FALSE (doc.undo());
    EXPECT_EQ (doc.getState().lines.size(), 2u);
}

TEST (SongDocumentRestore, NewIdsAreNumberedPastEverySavedId)
{
    SongDocument doc;
    doc.restoreState (savedState());

    // The line saved without an id got one past the largest saved number (120,
    // a word of the candidate).
    const auto& lines = doc.getState().lines;
    EXPECT_EQ (lines[1].id, "line_121");

    doc.insertLine (0, line ("", "new", 0));
    doc.upsertChord (chord ("", "F", 9000));

    std::set<juce::String> ids;
    size_t count = 0;
    for (const auto& l : doc.getState().lines)
    {
        ids.insert (l.id);
        ++count;
        for (const auto& w : l.words)
        {
            ids.insert (w.id);
            ++count;
        }
    }
    for (const auto& c : doc.getState().chords)
    {
        ids.insert (c.id);
        ++count;
    }
    EXPECT_EQ (ids.size(), count) << "an id was handed out twice";
    EXPECT_EQ (ids.count ("line_122"), 1u);
    EXPECT_EQ (ids.count ("chord_123"), 1u);
}

TEST (SongDocumentRestore, ForeignIdsAndBadRatesAreHarmless)
{
    SongDocumentState state;
    state.sourceSampleRate = 0.0;
    state.lines = { line ("line_x", "a", 0), line ("intro", "b", 10), line ("line_99999999999999999999999", "c", 20) };
    SongDocument doc;
    const auto nextBefore = doc.getNextStableId();
    doc.restoreState (state);
    EXPECT_EQ (doc.getState().sourceSampleRate, 44100.0);
    EXPECT_EQ (doc.getNextStableId(), nextBefore);
    EXPECT_EQ (doc.getState().lines[1].id, "intro");
}

} // namespace cvt::tunewright
