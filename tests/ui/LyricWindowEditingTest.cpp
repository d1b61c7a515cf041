// Editing in the lyrics view: every button that changes the lyrics makes
// exactly one undoable step in the song document (split, merge, text change,
// tap timing, new line, delete, paste, offset), shows the change in the list at
// once, and does nothing when it has nothing to act on. Also the engine and
// callback actions of edit mode: loop the selected line, re-align one line,
// the loop range or everything.
#include "LyricWindowTestSupport.h"

namespace cvt::tunewright
{
namespace
{
using test::lyricLine;
using test::lyricRate;

constexpr int64_t second = (int64_t) lyricRate;

class LyricEditing : public test::LyricViewFixture
{
protected:
    LyricEditing()
    {
        loadSong();
        content.setEditMode (true);
    }

    size_t undoSteps() const { return document.getUndoStack().size(); }

    juce::StringArray texts() const
    {
        juce::StringArray result;
        for (const auto& l : lines())
            result.add (l.text);
        return result;
    }

    bool listShowsRow (int row) { return rowComponent (row) != nullptr; }
};

//==============================================================================
TEST_F (LyricEditing, SplitIsOneStepShownAtOnceAndUndoable)
{
    setLines ({ lyricLine ("Hello world", 0, 2 * second), lyricLine ("after") });
    content.selectRow (0);
    const auto before = undoSteps();

    press ("Split");
    EXPECT_EQ (texts(), (juce::StringArray { "Hello ", "world", "after" }));
    EXPECT_EQ (undoSteps(), before + 1);
    EXPECT_EQ (content.getNumRows(), 3);
    EXPECT_TRUE (listShowsRow (2));  // the list was rebuilt without waiting for a timer tick
    EXPECT_TRUE (content.findButton ("Undo")->isEnabled());

    press ("Undo");
    EXPECT_EQ (texts(), (juce::StringArray { "Hello world", "after" }));
    EXPECT_EQ (content.getNumRows(), 2);
    EXPECT_EQ (content.getTextEditor().getText(), "Hello world");
    press ("Redo");
    EXPECT_EQ (texts(), (juce::StringArray { "Hello ", "world", "after" }));
}

TEST_F (LyricEditing, SplitWithNowhereToSplitRecordsNothing)
{
    setLines ({ lyricLine ("a") });  // one character: nowhere to split
    const auto before = undoSteps();
    EXPECT_FALSE (content.splitLineAtRow (0));
    EXPECT_FALSE (content.splitLineAtRow (5));
    EXPECT_FALSE (content.splitLineAtRow (-1));
    content.selectRow (-1);
    press ("Split");
    EXPECT_EQ (undoSteps(), before);
    EXPECT_EQ (texts(), juce::StringArray { "a" });
}

TEST_F (LyricEditing, MergeJoinsWithTheNextLineInOneStep)
{
    setLines ({ lyricLine ("one", 0, second), lyricLine ("two", second, 3 * second), lyricLine ("three") });
    content.selectRow (0);
    const auto before = undoSteps();
    press ("Merge");
    EXPECT_EQ (texts(), (juce::StringArray { "one two", "three" }));
    EXPECT_EQ (lines()[0].endSample, 3 * second);
    EXPECT_EQ (undoSteps(), before + 1);
    EXPECT_EQ (content.getNumRows(), 2);

    // The last line has nothing to merge with.
    content.selectRow (1);
    press ("Merge");
    EXPECT_EQ (undoSteps(), before + 1);
    press ("Undo");
    EXPECT_EQ (texts(), (juce::StringArray { "one", "two", "three" }));
}

TEST_F (LyricEditing, ApplyChangesTheSelectedLinesText)
{
    setLines ({ lyricLine ("old words", 0, second), lyricLine ("other") });
    content.selectRow (0);
    EXPECT_EQ (content.getTextEditor().getText(), "old words");
    const auto before = undoSteps();

    content.getTextEditor().setText ("new words");
    press ("Apply");
    EXPECT_EQ (lines()[0].text, "new words");
    EXPECT_TRUE (lines()[0].textEdited);
    EXPECT_EQ (undoSteps(), before + 1);

    // Return in the text field applies too, and never inserts a line break.
    content.getTextEditor().setText ("typed then return");
    content.getTextEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    test::drainMessages();  // the text field reports Return asynchronously
    EXPECT_FALSE (content.getTextEditor().getText().containsChar ('\n'));
    EXPECT_EQ (lines()[0].text, "typed then return");
    EXPECT_EQ (undoSteps(), before + 2);
    EXPECT_EQ (content.getNumRows(), 2);

    press ("Undo");
    EXPECT_EQ (lines()[0].text, "new words");
    EXPECT_EQ (content.getTextEditor().getText(), "new words");
}

TEST_F (LyricEditing, ApplyWithoutASelectionAddsATimedLineAtTheEnd)
{
    setLines ({ lyricLine ("first", 0, second) });
    content.selectRow (-1);
    const auto before = undoSteps();

    content.getTextEditor().setText ("   ");
    press ("Apply");
    EXPECT_EQ (undoSteps(), before);  // only spaces: nothing
    EXPECT_EQ (lines().size(), 1u);

    document.setGlobalLyricOffsetSamples (1000);
    engine.seekToSample (10 * second);
    content.selectRow (-1);
    content.getTextEditor().setText ("sung now");
    press ("Apply");
    ASSERT_EQ (lines().size(), 2u);
    const auto& added = lines()[1];
    EXPECT_EQ (added.text, "sung now");
    EXPECT_EQ (added.startSample, 10 * second - 1000);
    EXPECT_FALSE (added.endSample.has_value());
    EXPECT_EQ (added.timingLevel, TimingLevel::Line);
    EXPECT_EQ (added.reviewState, ReviewState::Confirmed);
    EXPECT_EQ (added.provenance, Provenance::Manual);
    EXPECT_TRUE (added.textEdited);
    EXPECT_EQ (added.revision, 1);
    EXPECT_FALSE (added.id.isEmpty());
    EXPECT_EQ (content.getSelectedRow(), 1);
    EXPECT_EQ (content.getNumRows(), 2);
}

TEST_F (LyricEditing, ApplyWithoutASongAddsAnUntimedLine)
{
    engine.setSong (nullptr, PracticeEngine::StemPolicy::clearStems);
    content.getTextEditor().setText ("no song yet");
    press ("Apply");
    ASSERT_EQ (lines().size(), 1u);
    EXPECT_FALSE (lines()[0].startSample.has_value());
    EXPECT_EQ (lines()[0].timingLevel, TimingLevel::Untimed);
}

TEST_F (LyricEditing, TapTimeWalksDownTheLinesClosingTheOpenOne)
{
    setLines ({ lyricLine ("a"), lyricLine ("b"), lyricLine ("c"), lyricLine ("d") });
    document.setGlobalLyricOffsetSamples (500);
    content.selectRow (0);
    auto steps = undoSteps();

    // Row 0: only its own start.
    engine.seekToSample (1 * second);
    press ("Tap Time");
    EXPECT_EQ (lines()[0].startSample, second - 500);
    EXPECT_FALSE (lines()[0].endSample.has_value());
    EXPECT_TRUE (lines()[0].timingEdited);
    EXPECT_EQ (lines()[0].timingLevel, TimingLevel::Line);
    EXPECT_EQ (undoSteps(), ++steps);
    EXPECT_EQ (content.getSelectedRow(), 1);

    // Row 1: closes row 0 (timed, no end) where row 1 starts, in one step.
    engine.seekToSample (3 * second);
    press ("Tap Time");
    EXPECT_EQ (lines()[0].endSample, 3 * second - 500);
    EXPECT_EQ (lines()[1].startSample, 3 * second - 500);
    EXPECT_EQ (undoSteps(), ++steps);
    EXPECT_EQ (content.getSelectedRow(), 2);

    // One undo takes back the whole tap.
    press ("Undo");
    EXPECT_FALSE (lines()[0].endSample.has_value());
    EXPECT_FALSE (lines()[1].startSample.has_value());
    press ("Redo");

    // Row 3 after an untimed row 2: row 2 is left alone; the last row keeps the selection.
    content.selectRow (3);
    engine.seekToSample (7 * second);
    press ("Tap Time");
    EXPECT_FALSE (lines()[2].startSample.has_value());
    EXPECT_FALSE (lines()[2].endSample.has_value());
    EXPECT_EQ (lines()[3].startSample, 7 * second - 500);
    EXPECT_EQ (content.getSelectedRow(), 3);

    // Nothing selected: nothing happens.
    content.selectRow (-1);
    steps = undoSteps();
    press ("Tap Time");
    EXPECT_EQ (undoSteps(), steps);
}

TEST_F (LyricEditing, TapTimeKeepsTheTappedLinesEnd)
{
    setLines ({ lyricLine ("a", 0, 2 * second), lyricLine ("b", 5 * second, 9 * second) });
    content.selectRow (1);
    engine.seekToSample (4 * second);
    press ("Tap Time");
    EXPECT_EQ (lines()[0].endSample, 2 * second);  // row 0 was already closed
    EXPECT_EQ (lines()[1].startSample, 4 * second);
    EXPECT_EQ (lines()[1].endSample, 9 * second);
}

TEST_F (LyricEditing, AddLineInsertsAfterTheSelectionOrAtTheEnd)
{
    setLines ({ lyricLine ("a"), lyricLine ("b") });
    content.selectRow (0);
    press ("+ Line");
    EXPECT_EQ (texts(), (juce::StringArray { "a", "New lyric line", "b" }));
    EXPECT_EQ (content.getSelectedRow(), 1);
    EXPECT_EQ (content.getTextEditor().getText(), "New lyric line");
    EXPECT_FALSE (lines()[1].startSample.has_value());
    EXPECT_EQ (lines()[1].timingLevel, TimingLevel::Untimed);

    content.selectRow (-1);
    press ("+ Line");
    EXPECT_EQ (texts(), (juce::StringArray { "a", "New lyric line", "b", "New lyric line" }));
    EXPECT_EQ (content.getSelectedRow(), 3);
    EXPECT_EQ (content.getNumRows(), 4);
}

TEST_F (LyricEditing, DeleteRemovesTheSelectedLine)
{
    setLines ({ lyricLine ("a"), lyricLine ("b"), lyricLine ("c") });
    content.selectRow (1);
    const auto before = undoSteps();
    press ("Delete");
    EXPECT_EQ (texts(), (juce::StringArray { "a", "c" }));
    EXPECT_EQ (undoSteps(), before + 1);
    EXPECT_EQ (content.getNumRows(), 2);

    content.selectRow (-1);
    press ("Delete");
    EXPECT_EQ (undoSteps(), before + 1);
}

TEST_F (LyricEditing, PasteHandsTheTextOnAndShowsTheLinesItGaveAtOnce)
{
    setLines ({ lyricLine ("old"), lyricLine ("older") });
    content.selectRow (1);
    EXPECT_FALSE (content.pasteLyricsText ("a line\n")) << "nothing to hand it to";

    // Stands in for the processor's import: "refuse" is refused, anything
    // else becomes two lines in one recorded edit.
    juce::StringArray handedOn;
    content.onPasteText = [&] (const juce::String& text)
    {
        handedOn.add (text);
        if (text == "refuse")
            return false;
        document.setLines ({ lyricLine ("first line", second), lyricLine ("second line") }, DocumentChangeKind::UserEdit);
        return true;
    };

    // Blank text never leaves the view; refused text changes nothing.
    EXPECT_FALSE (content.pasteLyricsText (""));
    EXPECT_FALSE (content.pasteLyricsText (" \n\t "));
    EXPECT_FALSE (content.pasteLyricsText ("refuse"));
    EXPECT_EQ (handedOn, juce::StringArray { "refuse" });
    EXPECT_EQ (texts(), (juce::StringArray { "old", "older" }));
    EXPECT_EQ (content.getSelectedRow(), 1);

    const auto before = undoSteps();
    EXPECT_TRUE (content.pasteLyricsText ("[00:01.00]first line\nsecond line\n"));
    EXPECT_EQ (handedOn[1], "[00:01.00]first line\nsecond line\n");
    EXPECT_EQ (texts(), (juce::StringArray { "first line", "second line" }));
    EXPECT_EQ (undoSteps(), before + 1);
    EXPECT_EQ (content.getNumRows(), 2);
    EXPECT_TRUE (listShowsRow (1));  // shown without waiting for a timer tick
    EXPECT_EQ (content.getSelectedRow(), 0);
    EXPECT_EQ (content.getTextEditor().getText(), "first line");

    press ("Undo");
    EXPECT_EQ (texts(), (juce::StringArray { "old", "older" }));
}

//==============================================================================
TEST_F (LyricEditing, LoopLineLoopsTheSelectedTimedLine)
{
    setLines ({ lyricLine ("timed", 2 * second, 4 * second), lyricLine ("open", 6 * second),
                lyricLine ("untimed") });
    document.setGlobalLyricOffsetSamples (1000);

    content.selectRow (1);  // no end: no loop
    press ("Loop line");
    EXPECT_FALSE (engine.getSnapshot().loopEnabled);
    content.selectRow (2);
    press ("Loop line");
    EXPECT_FALSE (engine.getSnapshot().loopEnabled);

    content.selectRow (0);
    press ("Loop line");
    const auto snapshot = engine.getSnapshot();
    EXPECT_TRUE (snapshot.loopEnabled);
    EXPECT_EQ (snapshot.loopStartSample, 2 * second + 1000);
    EXPECT_EQ (snapshot.loopEndSample, 4 * second + 1000);
    EXPECT_EQ (document.getUndoStack().size(), 2u);  // the engine's loop is no document edit
}

TEST_F (LyricEditing, RealignRequestsNameTheRightLines)
{
    setLines ({ lyricLine ("a", 0, 2 * second), lyricLine ("b", 2 * second, 4 * second), lyricLine ("untimed"),
                lyricLine ("c", 10 * second, 12 * second) });
    std::vector<juce::StringArray> requests;

    // Without the callback nothing happens (and nothing breaks).
    content.selectRow (0);
    press ("Re-align Line");
    press ("Re-align All");
    content.onRealignLines = [&] (const juce::StringArray& ids) { requests.push_back (ids); };

    press ("Re-align Line");
    content.selectRow (-1);
    press ("Re-align Line");  // no selection: nothing
    press ("Re-align All");
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[0], juce::StringArray (lines()[0].id));
    EXPECT_TRUE (requests[1].isEmpty());

    // No loop yet: nothing.
    press ("Re-align A-B");
    EXPECT_EQ (requests.size(), 2u);

    ASSERT_TRUE (engine.setLoopA (3 * second));
    ASSERT_TRUE (engine.setLoopB (11 * second));
    press ("Re-align A-B");
    ASSERT_EQ (requests.size(), 3u);
    EXPECT_EQ (requests[2], (juce::StringArray { lines()[1].id, lines()[3].id }));

    // A loop over no line: nothing.
    ASSERT_TRUE (engine.setLoopA (5 * second));
    ASSERT_TRUE (engine.setLoopB (9 * second));
    press ("Re-align A-B");
    EXPECT_EQ (requests.size(), 3u);
}

} // namespace
} // namespace cvt::tunewright
