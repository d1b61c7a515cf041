// Song document edits one by one: what each does to lines, words, flags,
// review states and line revisions; chord merging; the playback queries; and
// the alignment candidate.
#include "document/DocumentDescription.h"
#include "document/SongDocument.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
LyricLine line (const char* text, std::optional<int64_t> start = {}, std::optional<int64_t> end = {})
{
    LyricLine l;
    l.text = juce::String::fromUTF8 (text);
    l.startSample = start;
    l.endSample = end;
    l.timingLevel = start ? TimingLevel::Line : TimingLevel::Untimed;
    return l;
}

LyricLine wordTimed (const char* text, int64_t start, std::vector<std::pair<const char*, int64_t>> words)
{
    auto l = line (text, start);
    l.timingLevel = TimingLevel::Word;
    for (auto [wordText, wordStart] : words)
    {
        LyricWord w;
        w.text = juce::String::fromUTF8 (wordText);
        w.startSample = wordStart;
        l.words.push_back (w);
    }
    return l;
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

SongDocument documentWith (std::vector<LyricLine> lines)
{
    SongDocument doc;
    doc.setLines (std::move (lines));
    return doc;
}

TEST (SongDocumentEdits, SetLinesBuildsCharacterRangesForEveryLine)
{
    auto doc = documentWith ({ wordTimed ("\xC2\xA1Hola, se\xC3\xB1or! \xF0\x9F\x8E\xB6", 0,
                                          { { "\xC2\xA1Hola,", 0 }, { "se\xC3\xB1or!", 10 }, { "\xF0\x9F\x8E\xB6", 20 } }) });
    const auto& words = doc.getState().lines[0].words;
    EXPECT_EQ (words[0].charStart, 0u);
    EXPECT_EQ (words[0].charEnd, 6u);
    EXPECT_EQ (words[1].charStart, 7u);
    EXPECT_EQ (words[1].charEnd, 13u);
    EXPECT_EQ (words[2].charStart, 14u);
    EXPECT_EQ (words[2].charEnd, 15u);
}

TEST (SongDocumentEdits, ChangingTextDropsWordTimingAndAsksForReview)
{
    auto doc = documentWith ({ wordTimed ("Hello world", 100, { { "Hello", 100 }, { "world", 200 } }), line ("untimed") });
    doc.updateLineText (0, "Hello there world");
    const auto& changed = doc.getState().lines[0];
    EXPECT_EQ (changed.text, "Hello there world");
    EXPECT_TRUE (changed.textEdited);
    EXPECT_EQ (changed.revision, 2);
    EXPECT_TRUE (changed.words.empty());
    EXPECT_EQ (changed.timingLevel, TimingLevel::Line);
    EXPECT_EQ (changed.reviewState, ReviewState::NeedsReview);

    doc.updateLineText (1, "still untimed");
    EXPECT_EQ (doc.getState().lines[1].timingLevel, TimingLevel::Untimed);
    EXPECT_EQ (doc.getState().lines[1].reviewState, ReviewState::Unreviewed);  // nothing to review without timing

    // The same text again: a recorded step that leaves the lyrics as they are.
    const auto before = test::describe (doc.getState());
    const auto lyricsRevision = doc.getLyricsRevision();
    const auto revision = doc.getRevision();
    doc.updateLineText (0, "Hello there world");
    EXPECT_EQ (test::describe (doc.getState()), before);
    EXPECT_EQ (doc.getRevision(), revision + 1);
    EXPECT_EQ (doc.getLyricsRevision(), lyricsRevision);
    EXPECT_TRUE (doc.canUndo());
}

TEST (SongDocumentEdits, RetimingSetsTheLevelFromTheStart)
{
    auto doc = documentWith ({ wordTimed ("a b", 100, { { "a", 100 }, { "b", 200 } }), line ("c") });
    doc.updateLineTiming (0, std::nullopt, 500);
    const auto& cleared = doc.getState().lines[0];
    EXPECT_EQ (cleared.timingLevel, TimingLevel::Untimed);
    EXPECT_EQ (cleared.words.size(), 2u);  // words stay with their own timing
    EXPECT_FALSE (cleared.startSample.has_value());
    EXPECT_EQ (cleared.endSample, 500);
    EXPECT_TRUE (cleared.timingEdited);
    EXPECT_EQ (cleared.revision, 2);

    doc.updateLineTiming (1, 1000, std::nullopt);
    EXPECT_EQ (doc.getState().lines[1].timingLevel, TimingLevel::Line);
    doc.undo();
    doc.undo();
    doc.updateLineTiming (0, 50, 60);
    EXPECT_EQ (doc.getState().lines[0].timingLevel, TimingLevel::Word);  // word timing is kept
}

TEST (SongDocumentEdits, SplittingCutsAtACodePointAndKeepsTheSpaceOnTheFirstPart)
{
    auto source = line ("Hello world", 100, 900);
    source.language = "en";
    source.sectionLabel = "Verse";
    auto doc = documentWith ({ source, line ("after") });
    doc.splitLine (0, 6);

    const auto& lines = doc.getState().lines;
    ASSERT_EQ (lines.size(), 3u);
    EXPECT_EQ (lines[0].text, "Hello ");
    EXPECT_EQ (lines[0].startSample, 100);
    EXPECT_EQ (lines[0].endSample, 900);
    EXPECT_TRUE (lines[0].textEdited);
    EXPECT_EQ (lines[0].revision, 2);

    const auto& tail = lines[1];
    EXPECT_EQ (tail.text, "world");
    EXPECT_EQ (tail.id, "line_3");
    EXPECT_EQ (tail.language, "en");
    EXPECT_EQ (tail.sectionLabel, "Verse");
    EXPECT_FALSE (tail.startSample || tail.endSample);
    EXPECT_EQ (tail.timingLevel, TimingLevel::Untimed);
    EXPECT_EQ (tail.provenance, Provenance::Manual);
    EXPECT_EQ (tail.revision, 1);
    EXPECT_EQ (tail.reviewState, ReviewState::NeedsReview);
    EXPECT_TRUE (tail.textEdited);
    EXPECT_EQ (lines[2].text, "after");
}

TEST (SongDocumentEdits, SplittingNeverCutsACharacterApart)
{
    // Two emoji with a skin tone and a combining accent: code point 2 starts
    // at byte 8, code point 4 (after "e") at byte 9.
    auto doc = documentWith ({ wordTimed ("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD" "e\xCC\x81", 0, { { "x", 0 } }) });
    doc.splitLine (0, 2);
    EXPECT_EQ (doc.getState().lines[0].text, juce::String::fromUTF8 ("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"));
    EXPECT_EQ (doc.getState().lines[1].text, juce::String::fromUTF8 ("e\xCC\x81"));
    EXPECT_EQ (doc.getState().lines[0].timingLevel, TimingLevel::Line);
    EXPECT_EQ (doc.getState().lines[0].reviewState, ReviewState::NeedsReview);
    EXPECT_TRUE (doc.getState().lines[0].words.empty());

    doc.splitLine (1, 1);
    EXPECT_EQ (doc.getState().lines[1].text, "e");
    EXPECT_EQ (doc.getState().lines[2].text, juce::String::fromUTF8 ("\xCC\x81"));
}

TEST (SongDocumentEdits, MergingJoinsTextsAndTakesTheSecondEnd)
{
    auto second = line ("b", 500, 900);
    second.originalText = "dropped";
    auto doc = documentWith ({ wordTimed ("a", 100, { { "a", 100 } }), second, line (""), line ("c") });
    doc.mergeWithNextLine (0);
    const auto& merged = doc.getState().lines[0];
    EXPECT_EQ (merged.text, "a b");
    EXPECT_EQ (merged.startSample, 100);
    EXPECT_EQ (merged.endSample, 900);
    EXPECT_TRUE (merged.words.empty());
    EXPECT_EQ (merged.timingLevel, TimingLevel::Line);
    EXPECT_EQ (merged.reviewState, ReviewState::NeedsReview);
    EXPECT_EQ (merged.revision, 2);
    EXPECT_TRUE (merged.textEdited);
    EXPECT_TRUE (merged.originalText.isEmpty());
    ASSERT_EQ (doc.getState().lines.size(), 3u);

    doc.mergeWithNextLine (1);  // "" + "c": no leading space
    EXPECT_EQ (doc.getState().lines[1].text, "c");
    EXPECT_FALSE (doc.getState().lines[1].endSample.has_value());
}

TEST (SongDocumentEdits, InsertingClampsTheIndexAndKeepsGivenWordIds)
{
    SongDocument doc;
    doc.setLines ({ line ("a") });
    auto inserted = wordTimed ("x y", 0, { { "x", 0 }, { "y", 5 } });
    inserted.words[0].id = "word_kept";
    doc.insertLine (99, inserted);
    const auto& last = doc.getState().lines.back();
    EXPECT_EQ (last.text, "x y");
    EXPECT_EQ (last.id, "line_2");
    EXPECT_EQ (last.words[0].id, "word_kept");
    EXPECT_TRUE (last.words[1].id.isEmpty());
    EXPECT_EQ (last.words[1].charStart, 2u);
}

TEST (SongDocumentEdits, TheOffsetIsOneUndoStepAndRecordedOnlyWhenItChanges)
{
    SongDocument doc;
    doc.setGlobalLyricOffsetSamples (441);
    doc.setGlobalLyricOffsetSamples (441);
    EXPECT_EQ (doc.getUndoStack().size(), 1u);
    doc.undo();
    EXPECT_EQ (doc.getState().globalLyricOffsetSamples, 0);
}

TEST (SongDocumentEdits, AutomaticChordsFillAroundTheUsersChords)
{
    SongDocument doc;
    doc.setChords ({ chord ("Am", 10, 20, true), chord ("old auto", 0, 5) });
    EXPECT_EQ (doc.getState().chords[0].label, "old auto");  // sorted by start

    doc.mergeAutoChords ({ chord ("C", 15, 30), chord ("D", 20, 30), chord ("E", 25, 40), chord ("F", 0, 10) });
    const auto& chords = doc.getState().chords;
    ASSERT_EQ (chords.size(), 3u);
    EXPECT_EQ (chords[0].label, "F");   // touches the manual chord: accepted
    EXPECT_EQ (chords[1].label, "Am");  // the user's chord stays
    EXPECT_EQ (chords[2].label, "D");   // C overlaps Am; E overlaps the accepted D
    EXPECT_FALSE (chords[0].id.isEmpty());
    EXPECT_NE (chords[0].id, chords[2].id);
}

TEST (SongDocumentEdits, UpsertReplacesByIdOrAppends)
{
    SongDocument doc;
    doc.setChords ({ chord ("C", 0, 10), chord ("G", 10, 20) });
    auto changed = doc.getState().chords[1];
    changed.label = "G7";
    changed.startSample = -5;
    doc.upsertChord (changed);
    doc.upsertChord (chord ("D", 30, 40));
    const auto& chords = doc.getState().chords;
    ASSERT_EQ (chords.size(), 3u);
    EXPECT_EQ (chords[0].label, "G7");
    EXPECT_EQ (chords[0].id, changed.id);
    EXPECT_EQ (chords[2].label, "D");
    EXPECT_EQ (chords[2].id, "chord_3");
}

TEST (SongDocumentEdits, ActiveLineAndWordFollowThePlaybackPosition)
{
    SongDocument doc;
    doc.setLines ({ line ("open", 0), line ("closed", 10, 20), line ("untimed") });
    EXPECT_EQ (doc.findActiveLineIndex (25), 0);
    EXPECT_EQ (doc.findActiveLineIndex (15), 1);
    EXPECT_EQ (doc.findActiveLineIndex (20), 1);  // the end is inclusive
    EXPECT_EQ (doc.findActiveLineIndex (-1), -1);
    doc.setGlobalLyricOffsetSamples (100);
    EXPECT_EQ (doc.findActiveLineIndex (115), 1);
    EXPECT_EQ (doc.findActiveLineIndex (50), -1);
    doc.setGlobalLyricOffsetSamples (std::numeric_limits<int64_t>::min());
    EXPECT_EQ (doc.findActiveLineIndex (std::numeric_limits<int64_t>::max()), 0);  // no overflow

    auto words = wordTimed ("a b c", 0, { { "a", 0 }, { "b", 10 }, { "c", 30 } });
    words.words[0].endSample = 5;
    words.words[1].endSample = 20;
    SongDocument wordDoc;
    wordDoc.setLines ({ words, line ("plain", 0) });
    EXPECT_EQ (wordDoc.findActiveWordIndex (0, 3), 0);
    EXPECT_EQ (wordDoc.findActiveWordIndex (0, 7), 0);   // between words: the last one started
    EXPECT_EQ (wordDoc.findActiveWordIndex (0, 15), 1);
    EXPECT_EQ (wordDoc.findActiveWordIndex (0, 99), 2);
    EXPECT_EQ (wordDoc.findActiveWordIndex (0, -1), -1);
    EXPECT_EQ (wordDoc.findActiveWordIndex (1, 5), -1);  // not word-timed
    EXPECT_EQ (wordDoc.findActiveWordIndex (2, 5), -1);
}

TEST (SongDocumentEdits, CurrentAndNextChord)
{
    SongDocument doc;
    EXPECT_EQ (doc.getCurrentAndNextChord (0), std::make_pair (juce::String ("--"), juce::String ("--")));
    doc.setChords ({ chord ("G", 20, 30), chord ("C", 10, 20) });
    doc.setGlobalLyricOffsetSamples (1000);  // chords do not move with the lyrics
    EXPECT_EQ (doc.getCurrentAndNextChord (5), std::make_pair (juce::String ("N.C."), juce::String ("C")));
    EXPECT_EQ (doc.getCurrentAndNextChord (10), std::make_pair (juce::String ("C"), juce::String ("G")));
    EXPECT_EQ (doc.getCurrentAndNextChord (25), std::make_pair (juce::String ("G"), juce::String ("--")));
    EXPECT_EQ (doc.getCurrentAndNextChord (30), std::make_pair (juce::String ("--"), juce::String ("--")));
}

TEST (SongDocumentEdits, TheCandidateTurnsStaleWhenTheDocumentChanges)
{
    SongDocument doc;
    doc.setLines ({ line ("a") });
    doc.storeAlignmentCandidate (7, doc.getRevision(), { line ("a", 100) });
    EXPECT_FALSE (doc.getAlignmentCandidate()->stale);
    EXPECT_EQ (doc.getAlignmentCandidate()->songRevision, 7u);

    doc.setChords ({});
    EXPECT_TRUE (doc.getAlignmentCandidate()->stale);
    EXPECT_FALSE (doc.getState().analysisCandidate->stale);  // the stored flag is as stored

    doc.storeAlignmentCandidate (7, 1, {});
    EXPECT_TRUE (doc.getState().analysisCandidate->stale);
    doc.clearAlignmentCandidate();
    EXPECT_FALSE (doc.getAlignmentCandidate().has_value());
}

TEST (SongDocumentEdits, ApplyingSelectedAlignedLinesKeepsTheUsersText)
{
    SongDocument doc;
    doc.setLines ({ line ("Hello world"), line ("second"), line ("third") });
    const auto& lines = doc.getState().lines;

    auto first = wordTimed ("hello world", 100, { { "Hello", 100 }, { "world", 200 } });  // text differs in case
    first.id = lines[0].id;
    first.endSample = 300;
    first.reviewState = ReviewState::Confirmed;
    auto second = line ("second", 400, 500);
    second.id = lines[1].id;
    second.reviewState = ReviewState::Confirmed;
    auto orphan = line ("gone", 1);
    orphan.id = "line_404";
    auto unselected = line ("third", 600);
    unselected.id = lines[2].id;
    doc.storeAlignmentCandidate (1, doc.getRevision(), { first, second, orphan, unselected });

    doc.updateLineTiming (1, 1, 2);  // the user's own timing is replaced and unflagged
    ASSERT_TRUE (doc.applySelectedAlignedLines ({ lines[0].id, lines[1].id, "line_404" }));

    const auto& applied = doc.getState().lines[0];
    EXPECT_EQ (applied.text, "Hello world");
    EXPECT_EQ (applied.originalText, "Hello world");
    EXPECT_EQ (applied.startSample, 100);
    EXPECT_EQ (applied.endSample, 300);
    EXPECT_EQ (applied.timingLevel, TimingLevel::Word);
    EXPECT_EQ (applied.provenance, Provenance::Auto);
    EXPECT_EQ (applied.reviewState, ReviewState::NeedsReview);  // the aligner heard another text
    EXPECT_EQ (applied.words[1].charStart, 6u);
    EXPECT_EQ (applied.revision, 2);

    const auto& kept = doc.getState().lines[1];
    EXPECT_EQ (kept.reviewState, ReviewState::Confirmed);
    EXPECT_FALSE (kept.timingEdited);
    EXPECT_EQ (kept.startSample, 400);

    // Only the unselected proposal remains; applying it removes the candidate.
    ASSERT_EQ (doc.getState().analysisCandidate->proposedLines.size(), 1u);
    EXPECT_TRUE (doc.applySelectedAlignedLines ({ lines[2].id }));
    EXPECT_FALSE (doc.getState().analysisCandidate.has_value());

    doc.undo();
    doc.undo();
    EXPECT_EQ (doc.getState().analysisCandidate->proposedLines.size(), 4u);
    EXPECT_TRUE (doc.getState().lines[0].originalText.isEmpty());
}
} // namespace
} // namespace cvt::tunewright
