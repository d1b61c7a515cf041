// The undo history of the mix, kept beside the song document's own history so
// that one pair of undo / redo keys steps back through both in the order the
// edits were made. The document is not told about mix edits: each mix edit
// carries the document's undo depth at the time, and comparing that with the
// document's depth now tells which came last; the document's revision tells
// whether it changed by other hands (a new edit ends the mix redos). Message
// thread only.
//
// The tags count the document's steps, so they stay right as long as the
// document keeps all of them; once it drops its oldest (at 100 steps), a mix
// edit may come up a step earlier or later among the document's than it was made.
#pragma once

#include "app/MixControl.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

namespace cvt::tunewright
{

class MixHistory
{
public:
    static constexpr size_t maxSteps = 200;

    // What the document's history holds now, and its revision, which every
    // edit, undo and redo advances.
    struct DocumentDepth
    {
        size_t undoable = 0;
        size_t redoable = 0;
        uint64_t revision = 0;
    };

    // Which history the next undo or redo step belongs to.
    enum class Source
    {
        nothing,
        mix,
        document
    };
    struct Step
    {
        Source source = Source::nothing;
        MixEdit edit {}; // for Source::mix: the edit to take back or to make again
    };

    // A new mix edit; neither a mix edit nor a document step undone before it
    // can be redone any more.
    void record (const MixEdit& edit, DocumentDepth document);

    // The next step to undo: the last mix edit when it is newer than the
    // document's last step (it moves to the redo side), else the document's.
    Step takeUndo (DocumentDepth document);
    // The next step to redo: the mix edit undone last when it was undone after
    // the document's next redo step (it moves to the undo side), else the
    // document's. Mix redos a later document edit overtook are dropped.
    Step takeRedo (DocumentDepth document);

    void clear();
    bool canUndo() const noexcept { return ! undoStack.empty(); }
    bool canRedo() const noexcept { return ! redoStack.empty(); }

private:
    struct Entry
    {
        MixEdit edit;
        size_t documentDepth = 0; // the document's undo depth when the edit was made or undone
    };
    std::deque<Entry> undoStack; // oldest first
    std::deque<Entry> redoStack; // newest undone last
    // How many of the document's redo steps, counted from the oldest undone,
    // a newer mix edit has made unreachable.
    size_t unreachableDocumentRedos = 0;

    // The document as the last step left it: a revision other than this one
    // means the document changed by other hands in between.
    std::optional<DocumentDepth> expected;

    void forgetWhatTheDocumentOvertook (DocumentDepth document);
    Step expectAfter (Step step, DocumentDepth document, bool undoing);
};

} // namespace cvt::tunewright
