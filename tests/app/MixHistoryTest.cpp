// MixHistory beside a real SongDocument: one undo / redo through both histories
// must behave like a single history of all edits in the order they were made,
// whatever the interleaving; a new edit of either kind ends every redo.
#include "app/MixHistory.h"
#include "document/SongDocument.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace cvt::tunewright
{
namespace
{
// The value each side holds: the document's global lyric offset and one mix
// control's value.
struct Values
{
    int64_t document = 0;
    double mix = 0.0;
    bool operator== (const Values&) const = default;
};

// What one history of every edit would give: the reference.
class SingleHistory
{
public:
    void edit (bool isDocument, double value)
    {
        done.push_back ({ isDocument, isDocument ? (double) values.document : values.mix, value });
        set (isDocument, value);
        undone.clear();
    }
    void undo()
    {
        if (done.empty())
            return;
        const auto e = done.back();
        done.pop_back();
        set (e.isDocument, e.before);
        undone.push_back (e);
    }
    void redo()
    {
        if (undone.empty())
            return;
        const auto e = undone.back();
        undone.pop_back();
        set (e.isDocument, e.after);
        done.push_back (e);
    }
    Values values;

private:
    struct Edit
    {
        bool isDocument;
        double before, after;
    };
    void set (bool isDocument, double value)
    {
        if (isDocument)
            values.document = (int64_t) value;
        else
            values.mix = value;
    }
    std::vector<Edit> done, undone;
};

// The document and the mix history as the processor drives them.
class TwoHistories
{
public:
    TwoHistories() { document.reset (44100.0); }

    void edit (bool isDocument, double value)
    {
        if (isDocument)
        {
            document.setGlobalLyricOffsetSamples ((int64_t) value);
            return;
        }
        history.record ({ MixControl::stemGain, 2, mix, value }, depth());
        mix = value;
    }
    void undo()
    {
        const auto step = history.takeUndo (depth());
        if (step.source == MixHistory::Source::mix)
            mix = step.edit.before;
        else if (step.source == MixHistory::Source::document)
        {
            EXPECT_TRUE (document.undo());
        }
    }
    void redo()
    {
        const auto step = history.takeRedo (depth());
        if (step.source == MixHistory::Source::mix)
            mix = step.edit.after;
        else if (step.source == MixHistory::Source::document)
        {
            EXPECT_TRUE (document.redo());
        }
    }
    Values values() const { return { document.getState().globalLyricOffsetSamples, mix }; }

    SongDocument document;
    MixHistory history;
    double mix = 0.0;

private:
    MixHistory::DocumentDepth depth() const
    {
        return { document.getUndoStack().size(), document.getRedoStack().size(), document.getRevision() };
    }
};

// Plays a script on both: D a document edit, M a mix edit, u undo, r redo.
void play (const std::string& script)
{
    SingleHistory reference;
    TwoHistories both;
    int next = 1;
    for (size_t i = 0; i < script.size(); ++i)
    {
        switch (script[i])
        {
            case 'D':
                reference.edit (true, next);
                both.edit (true, next);
                ++next;
                break;
            case 'M':
                reference.edit (false, next);
                both.edit (false, next);
                ++next;
                break;
            case 'u':
                reference.undo();
                both.undo();
                break;
            case 'r':
                reference.redo();
                both.redo();
                break;
            default: break;
        }
        const auto got = both.values();
        ASSERT_TRUE (got == reference.values)
            << script << " after step " << i << ": document " << got.document << " (want "
            << reference.values.document << "), mix " << got.mix << " (want " << reference.values.mix << ")";
    }
}

TEST (MixHistory, InterleavedEditsUndoAndRedoInTheOrderTheyWereMade)
{
    const char* scripts[] {
        "MDMuuurrr",    // alternating, all the way back and forth
        "DDMMuuuurrrr", // blocks of each kind
        "MMMuuuu",      // more undos than edits
        "DMuDrr",       // a document edit after a mix undo ends the mix redo
        "MDuMrr",       // a mix edit after a document undo ends the document redo
        "DMuuMrr",      // ... also when mix edits wait on the redo side
        "DDuuMurrr",    // the mix redo comes back before the older document redos stay gone
        "MDuMuurrrr",
        "DMDMuuuMDuuurrr",
        "MuDruMr",
    };
    for (const auto* script : scripts)
        play (script);
}

TEST (MixHistory, RandomScriptsMatchASingleHistory)
{
    std::mt19937 random (20261215);
    const char moves[] { 'D', 'M', 'u', 'u', 'r' };
    for (int run = 0; run < 300; ++run)
    {
        std::string script;
        for (int k = 0; k < 40; ++k)
            script += moves[random() % 5];
        play (script);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

TEST (MixHistory, ADocumentUndoneElsewhereLeavesTheMixEditTheNewest)
{
    // The lyric window's own undo button takes back the document's step without
    // the mix history knowing; the mix edit made after that step is next.
    TwoHistories both;
    both.edit (true, 5);
    both.edit (false, 0.5);
    ASSERT_TRUE (both.document.undo());
    both.undo();
    EXPECT_EQ (both.values(), (Values { 0, 0.0 }));
    both.undo(); // nothing left in either
    EXPECT_EQ (both.values(), (Values { 0, 0.0 }));
    EXPECT_FALSE (both.history.canUndo());
}

TEST (MixHistory, ClearingForgetsBothSides)
{
    TwoHistories both;
    both.edit (false, 0.5);
    both.edit (false, 0.25);
    both.undo();
    ASSERT_TRUE (both.history.canUndo() && both.history.canRedo());
    both.history.clear();
    EXPECT_FALSE (both.history.canUndo());
    EXPECT_FALSE (both.history.canRedo());
    EXPECT_EQ (both.history.takeUndo ({ 0, 0 }).source, MixHistory::Source::nothing);
    EXPECT_EQ (both.history.takeUndo ({ 3, 0 }).source, MixHistory::Source::document);
    EXPECT_EQ (both.history.takeRedo ({ 3, 1 }).source, MixHistory::Source::document);
}

} // namespace
} // namespace cvt::tunewright
