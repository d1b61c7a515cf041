// MixHistory; see MixHistory.h.
#include "app/MixHistory.h"

#include <algorithm>

namespace cvt::tunewright
{

void MixHistory::record (const MixEdit& edit, DocumentDepth document)
{
    forgetWhatTheDocumentOvertook (document);
    undoStack.push_back ({ edit, document.undoable });
    while (undoStack.size() > maxSteps)
        undoStack.pop_front();
    redoStack.clear();
    unreachableDocumentRedos = document.redoable;
    expected = document;
}

void MixHistory::forgetWhatTheDocumentOvertook (DocumentDepth document)
{
    // Changed by other hands and nothing left to redo: a new document edit (or
    // redos made elsewhere) came after the mix undos, whose place among the
    // document's steps is then unknown.
    if (expected.has_value() && expected->revision != document.revision && document.redoable == 0)
        redoStack.clear();
    // The document's redo stack only shrinks below the count by redos made
    // elsewhere or by a new document edit, which empties it.
    unreachableDocumentRedos = std::min (unreachableDocumentRedos, document.redoable);
    // With nothing left to redo in the document, a depth other than the one
    // the mix edit was undone at means a new document edit came after it.
    if (! redoStack.empty() && document.redoable == 0 && redoStack.back().documentDepth != document.undoable)
        redoStack.clear();
}

MixHistory::Step MixHistory::expectAfter (Step step, DocumentDepth document, bool undoing)
{
    // The caller takes the document's step next, which moves one step across
    // and advances the revision by one.
    expected = document;
    if (step.source == Source::document)
    {
        ++expected->revision;
        auto& from = undoing ? expected->undoable : expected->redoable;
        auto& to = undoing ? expected->redoable : expected->undoable;
        --from;
        ++to;
    }
    return step;
}

MixHistory::Step MixHistory::takeUndo (DocumentDepth document)
{
    forgetWhatTheDocumentOvertook (document);
    // A tag above the document's depth: the document was undone elsewhere
    // (the lyric window's own buttons) past the point the mix edit was made,
    // so the mix edit is the newer one.
    if (! undoStack.empty() && undoStack.back().documentDepth >= document.undoable)
    {
        auto entry = undoStack.back();
        undoStack.pop_back();
        entry.documentDepth = document.undoable;
        redoStack.push_back (entry);
        return expectAfter ({ Source::mix, entry.edit }, document, true);
    }
    return expectAfter ({ document.undoable > 0 ? Source::document : Source::nothing, {} }, document, true);
}

MixHistory::Step MixHistory::takeRedo (DocumentDepth document)
{
    forgetWhatTheDocumentOvertook (document);
    const bool documentCanRedo = document.redoable > unreachableDocumentRedos;
    if (! redoStack.empty() && ! (documentCanRedo && redoStack.back().documentDepth > document.undoable))
    {
        auto entry = redoStack.back();
        redoStack.pop_back();
        entry.documentDepth = document.undoable;
        undoStack.push_back (entry);
        return expectAfter ({ Source::mix, entry.edit }, document, false);
    }
    return expectAfter ({ documentCanRedo ? Source::document : Source::nothing, {} }, document, false);
}

void MixHistory::clear()
{
    undoStack.clear();
    redoStack.clear();
    unreachableDocumentRedos = 0;
    expected.reset();
}

} // namespace cvt::tunewright
