// Song document history: every edit kind is undone and redone exactly, the
// history stops at 100 steps, and the revision counters, ids and change
// callback behave as the processor and late analysis results rely on.
#include "document/DocumentDescription.h"
#include "document/SongDocument.h"

#include <gtest/gtest.h>

#include <functional>

namespace cvt::tunewright
{
namespace
{
LyricLine timedLine (const char* text, int64_t start, std::optional<int64_t> end = {})
{
    LyricLine line;
    line.text = juce::String::fromUTF8 (text);
    line.startSample = start;
    line.endSample = end;
    line.timingLevel = TimingLevel::Line;
    return line;
}

LyricLine wordTimedLine()
{
    auto line = timedLine ("Hello wonderful world", 1000, 4000);
    line.timingLevel = TimingLevel::Word;
    for (auto [text, start] : { std::pair { "Hello", 1000 }, { "wonderful", 2000 }, { "world", 3000 } })
    {
        LyricWord word;
        word.text = text;
        word.startSample = start;
        word.endSample = start + 900;
        line.words.push_back (word);
    }
    return line;
}

ChordSegment chord (const char* label, int64_t start, int64_t end, bool manual = false)
{
    ChordSegment c;
    c.label = label;
    c.startSample = start;
    c.endSample = end;
    c.manuallyEdited = manual;
    return c;
}

// A document with lyrics, chords and a candidate, so that undo has everything
// to restore.
SongDocument populatedDocument()
{
    SongDocument doc;
    doc.reset (48000.0);
    doc.setLines ({ wordTimedLine(), timedLine ("second line", 5000, 8000), timedLine ("third", 9000) });
    doc.setChords ({ chord ("C", 0, 4000), chord ("G", 4000, 8000, true) });
    doc.setChordAnalyserId ("chroma-viterbi-v1");
    auto proposal = doc.getState().lines[1];
    proposal.startSample = 5100;
    doc.storeAlignmentCandidate (3, doc.getRevision(), { proposal });
    return doc;
}

struct Edit
{
    const char* name;
    std::function<void (SongDocument&)> apply;
    SongDocument::EditScope scope;
};

std::vector<Edit> everyEditKind()
{
    using Scope = SongDocument::EditScope;
    return {
        { "setLines", [] (SongDocument& d) { d.setLines ({ timedLine ("new", 1) }); }, Scope::Lyrics },
        { "setLines as analysis", [] (SongDocument& d) { d.setLines ({}, DocumentChangeKind::AnalysisResult); }, Scope::Lyrics },
        { "insertLine", [] (SongDocument& d) { d.insertLine (1, timedLine ("inserted", 4500)); }, Scope::Lyrics },
        { "deleteLine", [] (SongDocument& d) { d.deleteLine (0); }, Scope::Lyrics },
        { "updateLineText", [] (SongDocument& d) { d.updateLineText (0, "Hello world"); }, Scope::Lyrics },
        { "updateLineText unchanged", [] (SongDocument& d) { d.updateLineText (1, "second line"); }, Scope::NonLyric },
        { "updateLineTiming", [] (SongDocument& d) { d.updateLineTiming (2, 9500, 9900); }, Scope::Lyrics },
        { "splitLine", [] (SongDocument& d) { d.splitLine (0, 6); }, Scope::Lyrics },
        { "mergeWithNextLine", [] (SongDocument& d) { d.mergeWithNextLine (0); }, Scope::Lyrics },
        { "setGlobalLyricOffsetSamples", [] (SongDocument& d) { d.setGlobalLyricOffsetSamples (-480); }, Scope::Lyrics },
        { "applySelectedAlignedLines", [] (SongDocument& d) { d.applySelectedAlignedLines ({ d.getState().lines[1].id }); }, Scope::Lyrics },
        { "setChords", [] (SongDocument& d) { d.setChords ({ chord ("Am", 100, 200) }); }, Scope::NonLyric },
        { "upsertChord", [] (SongDocument& d) { d.upsertChord (chord ("F", 8000, 9000)); }, Scope::NonLyric },
        { "mergeAutoChords", [] (SongDocument& d) { d.mergeAutoChords ({ chord ("D", 0, 100) }); }, Scope::NonLyric },
        { "deleteChord", [] (SongDocument& d) { d.deleteChord (1); }, Scope::NonLyric },
    };
}

TEST (SongDocumentHistory, EveryEditIsUndoneAndRedoneExactly)
{
    for (const auto& edit : everyEditKind())
    {
        auto doc = populatedDocument();
        const auto before = test::describe (doc.getState());
        const auto revision = doc.getRevision();
        const auto lyricsRevision = doc.getLyricsRevision();
        const uint64_t lyricStep = edit.scope == SongDocument::EditScope::Lyrics ? 1 : 0;

        edit.apply (doc);
        const auto after = test::describe (doc.getState());
        EXPECT_EQ (doc.getRevision(), revision + 1) << edit.name;
        EXPECT_EQ (doc.getLyricsRevision(), lyricsRevision + lyricStep) << edit.name;

        ASSERT_TRUE (doc.undo()) << edit.name;
        EXPECT_EQ (test::describe (doc.getState()), before) << edit.name;
        // Undo and redo are changes too: they advance the counters, never rewind them.
        EXPECT_EQ (doc.getRevision(), revision + 2) << edit.name;
        EXPECT_EQ (doc.getLyricsRevision(), lyricsRevision + 2 * lyricStep) << edit.name;

        ASSERT_TRUE (doc.redo()) << edit.name;
        EXPECT_EQ (test::describe (doc.getState()), after) << edit.name;
        EXPECT_EQ (doc.getRevision(), revision + 3) << edit.name;
        EXPECT_EQ (doc.getLyricsRevision(), lyricsRevision + 3 * lyricStep) << edit.name;
        EXPECT_FALSE (doc.redo()) << edit.name;
    }
}

TEST (SongDocumentHistory, OnlyTheLastHundredEditsCanBeUndone)
{
    SongDocument doc;
    for (int i = 1; i <= 101; ++i)
        doc.setGlobalLyricOffsetSamples (i);
    EXPECT_EQ (doc.getUndoStack().size(), SongDocument::maxUndoSteps);

    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE (doc.undo()) << i;
    EXPECT_FALSE (doc.undo());
    EXPECT_EQ (doc.getState().globalLyricOffsetSamples, 1);  // the state before the oldest kept edit

    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE (doc.redo()) << i;
    EXPECT_FALSE (doc.redo());
    EXPECT_EQ (doc.getState().globalLyricOffsetSamples, 101);
    EXPECT_EQ (doc.getUndoStack().size() + doc.getRedoStack().size(), SongDocument::maxUndoSteps);
}

TEST (SongDocumentHistory, AnEditAfterUndoDiscardsTheRedoSteps)
{
    SongDocument doc;
    doc.setGlobalLyricOffsetSamples (10);
    doc.setGlobalLyricOffsetSamples (20);
    ASSERT_TRUE (doc.undo());
    EXPECT_TRUE (doc.canRedo());
    doc.setChords ({});
    EXPECT_FALSE (doc.canRedo());
    EXPECT_FALSE (doc.redo());
    EXPECT_EQ (doc.getState().globalLyricOffsetSamples, 10);
}

TEST (SongDocumentHistory, EditsThatChangeNothingRecordNothing)
{
    auto doc = populatedDocument();
    const auto state = test::describe (doc.getState());
    const auto undoDepth = doc.getUndoStack().size();
    const auto revision = doc.getRevision();
    int callbacks = 0;
    doc.onChange = [&] (DocumentChangeKind) { ++callbacks; };

    doc.deleteLine (3);
    doc.updateLineText (3, "x");
    doc.updateLineTiming (99, 1, 2);
    doc.splitLine (1, 0);
    doc.splitLine (1, 11);  // "second line" has 11 code points: nothing to split off
    doc.splitLine (7, 1);
    doc.mergeWithNextLine (2);
    doc.mergeWithNextLine (~size_t (0));
    doc.deleteChord (2);
    doc.setGlobalLyricOffsetSamples (0);
    EXPECT_FALSE (doc.applySelectedAlignedLines ({}));
    EXPECT_FALSE (doc.applySelectedAlignedLines ({ "line_999" }));

    EXPECT_EQ (test::describe (doc.getState()), state);
    EXPECT_EQ (doc.getUndoStack().size(), undoDepth);
    EXPECT_EQ (doc.getRevision(), revision);
    EXPECT_EQ (callbacks, 0);
}

TEST (SongDocumentHistory, TheCallbackHearsTheKindBeforeAnEditAndAfterUndo)
{
    SongDocument doc;
    std::vector<std::pair<DocumentChangeKind, size_t>> heard;  // kind, number of lines at the call
    doc.onChange = [&] (DocumentChangeKind kind) { heard.emplace_back (kind, doc.getState().lines.size()); };

    doc.setLines ({ timedLine ("a", 0) }, DocumentChangeKind::AnalysisResult);
    doc.insertLine (1, timedLine ("b", 10));
    doc.mergeAutoChords ({ chord ("C", 0, 10) });
    doc.undo();
    doc.reset (44100.0);

    using K = DocumentChangeKind;
    const std::vector<std::pair<K, size_t>> expected { { K::AnalysisResult, 0 }, { K::UserEdit, 1 }, { K::AnalysisResult, 2 },
                                                        { K::UserEdit, 2 } };
    EXPECT_EQ (heard, expected);  // reset calls nobody
}

TEST (SongDocumentHistory, ResetEmptiesTheDocumentButIdsContinue)
{
    auto doc = populatedDocument();
    const auto nextId = doc.getNextStableId();
    const auto revision = doc.getRevision();
    const auto lyricsRevision = doc.getLyricsRevision();

    doc.reset (0.0);
    EXPECT_EQ (test::describe (doc.getState()), test::describe (SongDocumentState {}));
    EXPECT_FALSE (doc.canUndo());
    EXPECT_FALSE (doc.canRedo());
    EXPECT_EQ (doc.getRevision(), revision + 1);
    EXPECT_EQ (doc.getLyricsRevision(), lyricsRevision + 1);

    doc.setLines ({ timedLine ("after reset", 0) });
    EXPECT_EQ (doc.getState().lines[0].id, SongDocument::makeStableId ("line", nextId));

    for (double unusable : { -1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() })
    {
        doc.reset (unusable);
        EXPECT_EQ (doc.getState().sourceSampleRate, 44100.0);
    }
    doc.reset (96000.0);
    EXPECT_EQ (doc.getState().sourceSampleRate, 96000.0);
}

TEST (SongDocumentHistory, IdsAreUniqueAcrossLinesWordsAndChordsAndSurviveUndo)
{
    SongDocument doc;
    doc.setLines ({ wordTimedLine(), timedLine ("b", 5000) });
    doc.setChords ({ chord ("C", 0, 10) });
    const auto& state = doc.getState();
    EXPECT_EQ (state.lines[0].id, "line_1");
    EXPECT_EQ (state.lines[0].words[0].id, "word_2");
    EXPECT_EQ (state.lines[0].words[2].id, "word_4");
    EXPECT_EQ (state.lines[1].id, "line_5");
    EXPECT_EQ (state.chords[0].id, "chord_6");

    // Ids given by the caller are kept; undone ids are never handed out again.
    doc.splitLine (1, 0);
    doc.insertLine (0, timedLine ("x", 0));
    EXPECT_EQ (doc.getState().lines[0].id, "line_7");
    doc.undo();
    doc.insertLine (0, timedLine ("y", 0));
    EXPECT_EQ (doc.getState().lines[0].id, "line_8");

    auto keep = timedLine ("mine", 0);
    keep.id = "line_custom";
    doc.setLines ({ keep, doc.getState().lines[1] });
    EXPECT_EQ (doc.getState().lines[0].id, "line_custom");
    EXPECT_EQ (doc.getState().lines[1].id, "line_1");
}

TEST (SongDocumentHistory, AdoptingASampleRateRescalesTheStateAndItsHistory)
{
    SongDocument doc;  // 44100
    doc.setLines ({ wordTimedLine() });
    doc.setGlobalLyricOffsetSamples (-441);
    doc.storeAlignmentCandidate (1, 1, { timedLine ("p", 4410) });
    doc.setChords ({ chord ("C", 44100, 88200) });
    doc.undo();  // a redo entry to rescale too
    const auto revision = doc.getRevision();
    int callbacks = 0;
    doc.onChange = [&] (DocumentChangeKind) { ++callbacks; };

    doc.adoptSourceSampleRate (48000.0);
    const auto& state = doc.getState();
    EXPECT_EQ (state.sourceSampleRate, 48000.0);
    EXPECT_EQ (*state.lines[0].startSample, 1088);  // 1000 × 48000 / 44100 = 1088.4
    EXPECT_EQ (*state.lines[0].words[1].endSample, 3156);  // 2900 × 48000 / 44100 = 3156.46
    EXPECT_EQ (state.lines[0].words[1].charStart, 6u);  // ranges stay
    EXPECT_EQ (state.globalLyricOffsetSamples, -480);
    EXPECT_EQ (*state.analysisCandidate->proposedLines[0].startSample, 4800);
    EXPECT_EQ (doc.getRevision(), revision);
    EXPECT_EQ (callbacks, 0);

    ASSERT_TRUE (doc.redo());
    EXPECT_EQ (doc.getState().chords[0].startSample, 48000);
    EXPECT_EQ (doc.getState().sourceSampleRate, 48000.0);
    while (doc.undo()) {}
    EXPECT_EQ (doc.getState().sourceSampleRate, 48000.0);

    const auto rescaled = test::describe (doc.getState());
    for (double ignored : { 48000.0, 48000.0 + 1.0e-12, 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity() })
        doc.adoptSourceSampleRate (ignored);
    EXPECT_EQ (test::describe (doc.getState()), rescaled);
}

TEST (SongDocumentHistory, RescalingSaturatesInsteadOfOverflowing)
{
    SongDocument doc;
    doc.reset (1.0);
    auto line = timedLine ("far", std::numeric_limits<int64_t>::max() / 2, std::numeric_limits<int64_t>::min() / 2);
    doc.setLines ({ line });
    doc.adoptSourceSampleRate (1000.0);
    EXPECT_EQ (*doc.getState().lines[0].startSample, std::numeric_limits<int64_t>::max());
    EXPECT_EQ (*doc.getState().lines[0].endSample, std::numeric_limits<int64_t>::min());
}
} // namespace
} // namespace cvt::tunewright
