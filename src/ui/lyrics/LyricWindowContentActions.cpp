// LyricWindowContent: what each button does. Every change to the lyrics goes
// through one of the song document's recorded edits, so each is one undo step,
// and the list is refreshed at once so that the change shows without waiting
// for the editor's next timer tick.
#include "ui/lyrics/LyricWindowContent.h"

#include "document/LineEdits.h"
#include "ui/lyrics/LyricWindowRules.h"

namespace cvt::tunewright
{

// Sets every button's click action from one table. The table holds references to the member
// buttons and lives only for this call, while each lambda is copied into its button and captures
// this. Dock and Player call their callbacks directly, so they do nothing while those callbacks
// are unset.
void LyricWindowContent::wireButtons()
{
    struct Entry
    {
        juce::TextButton& button;
        std::function<void()> action;
    };
    const Entry entries[] {
        { importButton, [this] { chooseImportFile(); } },
        { exportButton, [this] { chooseExportFile(); } },
        { readAsButton, [this] { chooseReadAsEncoding(); } },
        { editButton, [this] { toggleEditMode(); } },
        { loopLineButton, [this] { loopSelectedLine(); } },
        { followButton, [this] { toggleFollowMode(); } },
        { fontDownButton, [this] { changeFontSize (-LyricWindowRules::fontSizeStep); } },
        { fontUpButton, [this] { changeFontSize (LyricWindowRules::fontSizeStep); } },
        { undoButton, [this] { undoOrRedo (true); } },
        { redoButton, [this] { undoOrRedo (false); } },
        { dockButton, [this] { if (onToggleDock) onToggleDock(); } },
        { playerButton, [this] { if (onShowPlayer) onShowPlayer(); } },
        { applyButton, [this] { applyEditorText(); } },
        { tapTimeButton, [this] { tapTime(); } },
        { addLineButton, [this] { addLine(); } },
        { pasteButton, [this] { pasteFromClipboard(); } },
        { deleteButton, [this] { deleteSelectedLine(); } },
        { splitButton, [this] { splitLineAtRow (getSelectedRow()); } },
        { mergeButton, [this] { mergeSelectedLine(); } },
        { realignLineButton, [this] { realignSelectedLine(); } },
        { realignLoopButton, [this] { realignLoopRange(); } },
        { realignAllButton, [this] { realignAll(); } },
        { offsetEarlierButton, [this] { nudgeOffset (-1); } },
        { offsetLaterButton, [this] { nudgeOffset (1); } },
    };
    // Assigning onClick replaces any action the button had, so calling this again does not stack
    // actions.
    for (const auto& e : entries)
        e.button.onClick = e.action;
}

//==============================================================================
// Files. One chooser at a time: opening another replaces (and closes) it.
void LyricWindowContent::chooseImportFile()
{
    const auto settings = LyricWindowRules::importChooserSettings();
    activeChooser = std::make_unique<juce::FileChooser> (settings.title, settings.initialLocation,
                                                         settings.patterns);
    // The chooser reports back later, after this call returns. The SafePointer becomes null if the
    // view is deleted first, and the result is then dropped. activeChooser keeps the chooser alive
    // until then.
    activeChooser->launchAsync (settings.flags, [safeThis = juce::Component::SafePointer (this)] (const juce::FileChooser& chooser) {
        if (safeThis != nullptr)
            safeThis->importChosenFile (chooser.getResult());
    });
}

void LyricWindowContent::chooseExportFile()
{
    const auto settings = LyricWindowRules::exportChooserSettings();
    activeChooser = std::make_unique<juce::FileChooser> (settings.title, settings.initialLocation,
                                                         settings.patterns);
    // As with import, a result that arrives after the view is gone is ignored.
    activeChooser->launchAsync (settings.flags, [safeThis = juce::Component::SafePointer (this)] (const juce::FileChooser& chooser) {
        if (safeThis != nullptr)
            safeThis->exportChosenFile (chooser.getResult());
    });
}

void LyricWindowContent::chooseReadAsEncoding()
{
    // The menu opens under the Read as button. A dismissed menu still calls back with 0, which
    // readAsMenuResult ignores.
    makeReadAsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&readAsButton),
                                    [safeThis = juce::Component::SafePointer (this)] (int result) {
                                        if (safeThis != nullptr)
                                            safeThis->readAsMenuResult (result);
                                    });
}

juce::PopupMenu LyricWindowContent::makeReadAsMenu()
{
    // Without getEncodingMenu, the empty EncodingMenu gives a blank current name, so the menu
    // shows only the import hint and has no items.
    const auto choices = getEncodingMenu ? getEncodingMenu() : EncodingMenu {};
    const bool haveFile = choices.current.isNotEmpty();
    juce::PopupMenu menu;
    menu.addSectionHeader (haveFile ? "Read \"" + choices.fileName + "\" as"
                                    : juce::String ("Import a lyric text file to choose its encoding"));
    // An encoding recognised in the file but not among the common ones is
    // still shown, ticked.
    readAsNames.clear();
    juce::StringArray labels;
    // The comparison ignores case, matching the tick test below. For example, with names {A, B},
    // labels {LA, LB} and current C, readAsNames becomes {C, A, B} and labels become {C, LA, LB},
    // and item 1 (C) is ticked.
    if (haveFile && ! choices.names.contains (choices.current, true))
    {
        readAsNames.add (choices.current);
        labels.add (choices.current);
    }
    readAsNames.addArray (choices.names);
    labels.addArray (choices.labels);
    // Item ids start at 1 because 0 means dismissed. readAsNames is rebuilt on each call, so id n
    // maps to readAsNames[n - 1] of the latest menu.
    for (int i = 0; i < readAsNames.size(); ++i)
        menu.addItem (i + 1, labels[i], haveFile, readAsNames[i].equalsIgnoreCase (choices.current));
    return menu;
}

void LyricWindowContent::readAsMenuResult (int result)
{
    // A result of 0 (dismissed) or one past the list is ignored.
    if (result > 0 && result <= readAsNames.size() && onReadAs)
        onReadAs (readAsNames[result - 1]);
}

void LyricWindowContent::importChosenFile (const juce::File& file)
{
    // Pages and RTFD documents are folders on the systems that make them, so
    // any existing path counts, not only plain files.
    if (file != juce::File() && file.exists() && onImportFile)
        onImportFile (file);
}

void LyricWindowContent::exportChosenFile (const juce::File& file)
{
    // Unlike import, the file need not exist, because export is saving to it. Only the empty
    // result of a cancelled chooser is rejected.
    if (file != juce::File() && onExportFile)
        onExportFile (file);
}

//==============================================================================
// View settings.
void LyricWindowContent::toggleEditMode()
{
    // setEditMode reports nothing, so the toggle passes the new state on itself.
    setEditMode (! editMode);
    if (onEditModeChanged)
        onEditModeChanged (editMode);
}

void LyricWindowContent::toggleFollowMode()
{
    followMode = ! followMode;
    // Re-applies the unchanged palette, so only the new followMode differs in what setTheme sets
    // up.
    setTheme (palette);
    if (onFollowModeChanged)
        onFollowModeChanged (followMode);
}

void LyricWindowContent::changeFontSize (float delta)
{
    // setFontSize clamps, so the callback gets the stored size and not fontSize + delta. At 36, A+
    // asks for 38 and reports 36.
    setFontSize (fontSize + delta);
    if (onFontSizeChanged)
        onFontSizeChanged (fontSize);
}

void LyricWindowContent::loopSelectedLine()
{
    const int row = getSelectedRow();
    if (row < 0)
        return;
    const auto& line = document.getState().lines[(size_t) row];
    // A loop needs a line with both ends and a positive length. Untimed or half-timed lines do
    // nothing.
    if (! line.startSample.has_value() || ! line.endSample.has_value() || *line.startSample >= *line.endSample)
        return;
    // Lines are stored in document time, and the engine loops in playback time, so the offset is
    // added. With start 44100, end 88200 and offset 2205, the loop is 46305 to 90405.
    const int64_t offset = lyricOffset();
    engine.setLoopA (*line.startSample + offset);
    engine.setLoopB (*line.endSample + offset);
    engine.setLoopEnabled (true);
}

//==============================================================================
// Edits.
void LyricWindowContent::undoOrRedo (bool undo)
{
    // An owner history replaces the document's own undo here, so the two are never both applied.
    if (onUndoOrRedo)
        onUndoOrRedo (undo);
    else if (undo)
        document.undo();
    else
        document.redo();
    // Undo can change the selected line's text, so the list and the text field are both refreshed.
    refreshFromEngine();
    syncSelectionEditors();
}

void LyricWindowContent::applyEditorText()
{
    const auto text = textEditor.getText();
    const int row = getSelectedRow();
    // With a selection, the line's text is replaced, even by blank text. Only the no-selection
    // path below checks for blank text.
    if (row >= 0)
    {
        document.updateLineText ((size_t) row, text);
        refreshFromEngine();
        listBox.repaintRow (row);
        return;
    }
    if (text.trim().isEmpty())
        return;

    LyricLine line;
    line.text = text;
    line.revision = 1;
    line.reviewState = ReviewState::Confirmed;
    line.textEdited = true;
    line.provenance = Provenance::Manual;
    if (const auto song = engine.getSong(); song != nullptr)
    {
        // Subtracting the offset turns the playhead into document time, the reverse of
        // loopSelectedLine. With no song loaded, the new line stays untimed.
        line.startSample = engine.getSnapshot().playheadSample - lyricOffset();
        line.timingLevel = TimingLevel::Line;
    }
    // The line count taken before inserting is the new line's row.
    const auto end = document.getState().lines.size();
    document.insertLine (end, std::move (line));
    refreshFromEngine();
    selectRow ((int) end);
    syncSelectionEditors();
}

void LyricWindowContent::tapTime()
{
    const int row = getSelectedRow();
    if (row < 0)
        return;
    // The tap position is in document time. With the playhead at 50000 and an offset of 1000, the
    // position is 49000.
    const int64_t position = engine.getSnapshot().playheadSample - lyricOffset();
    const auto& lines = document.getState().lines;
    const auto index = (size_t) row;
    // Closes the previous line only when it has a start but no end. For example, a previous start
    // of 10000 with no end becomes 10000 to 49000, and this line starts at 49000.
    const bool closesPrevious = row > 0 && lines[index - 1].startSample.has_value()
                                && ! lines[index - 1].endSample.has_value();
    if (closesPrevious)
    {
        // The line before, still open, ends where this one starts. Both lines
        // change in one recorded edit so that one undo takes back the whole tap.
        auto edited = lines;
        changeLineTiming (edited[index - 1], edited[index - 1].startSample, position);
        changeLineTiming (edited[index], position, edited[index].endSample);
        document.setLines (std::move (edited), DocumentChangeKind::UserEdit);
    }
    else
    {
        // Only the start moves here; the line's existing end is kept.
        document.updateLineTiming (index, position, lines[index].endSample);
    }
    refreshFromEngine();
    listBox.repaintRow (row);
    // Moving the selection to the next row lets repeated taps time successive lines while the song
    // plays.
    if (isValidRow (row + 1))
        selectRow (row + 1);
}

void LyricWindowContent::addLine()
{
    LyricLine line;
    line.text = "New lyric line";
    const int selected = getSelectedRow();
    // A new line goes just after the selection, or at the end when nothing is selected. It has
    // placeholder text and no timing.
    const auto index = selected >= 0 ? (size_t) selected + 1 : document.getState().lines.size();
    document.insertLine (index, std::move (line));
    refreshFromEngine();
    selectRow ((int) index);
}

void LyricWindowContent::pasteFromClipboard()
{
    pasteLyricsText (juce::SystemClipboard::getTextFromClipboard());
}

bool LyricWindowContent::pasteLyricsText (const juce::String& text)
{
    // Pasted lyrics are imported like a lyric file, so that untimed lines are
    // aligned automatically as a file's are.
    if (text.trim().isEmpty() || ! onPasteText || ! onPasteText (text))
        return false;
    // Reached only when the callback replaced the lines, so the list is rebuilt before row 0 is
    // selected.
    refreshFromEngine();
    selectRow (0);
    syncSelectionEditors();
    return true;
}

void LyricWindowContent::deleteSelectedLine()
{
    const int row = getSelectedRow();
    if (row < 0)
        return;
    // The selection is not moved here.
    document.deleteLine ((size_t) row);
    refreshFromEngine();
}

bool LyricWindowContent::splitLineAtRow (int row)
{
    if (! isValidRow (row))
        return false;
    const auto before = document.getState().lines.size();
    // A suggested position of 0 means there is nowhere to split. The result compares line counts,
    // so a split that the document refuses also gives false.
    const auto position = SongDocument::findSuggestedSplitCharPos (document.getState().lines[(size_t) row].text);
    if (position != 0)
        document.splitLine ((size_t) row, position);
    refreshFromEngine();
    return document.getState().lines.size() > before;
}

void LyricWindowContent::mergeSelectedLine()
{
    const int row = getSelectedRow();
    // Merging needs a next line, so the last row does nothing.
    if (row < 0 || ! isValidRow (row + 1))
        return;
    document.mergeWithNextLine ((size_t) row);
    refreshFromEngine();
}

//==============================================================================
// Re-alignment requests and the offset.
void LyricWindowContent::realignSelectedLine()
{
    const int row = getSelectedRow();
    if (row < 0 || ! onRealignLines)
        return;
    onRealignLines (juce::StringArray (document.getState().lines[(size_t) row].id));
}

void LyricWindowContent::realignLoopRange()
{
    const auto snapshot = engine.getSnapshot();
    // An empty or reversed loop does nothing. lineIdsOverlapping adds the offset itself, so the
    // loop's playback times are passed as they are.
    if (snapshot.loopStartSample >= snapshot.loopEndSample || ! onRealignLines)
        return;
    const auto ids = LyricWindowRules::lineIdsOverlapping (document.getState(), snapshot.loopStartSample,
                                                           snapshot.loopEndSample);
    // An empty list would mean all lines to onRealignLines, so nothing is sent when no line
    // overlaps.
    if (! ids.isEmpty())
        onRealignLines (ids);
}

void LyricWindowContent::realignAll()
{
    // The empty list asks for every line.
    if (onRealignLines)
        onRealignLines (juce::StringArray());
}

void LyricWindowContent::nudgeOffset (int direction)
{
    const auto& state = document.getState();
    // The step follows the source rate. At 48000 Hz one nudge is 2400 samples, and -1 subtracts
    // it.
    const int64_t step = LyricWindowRules::fiftyMillisecondsInSamples (state.sourceSampleRate);
    document.setGlobalLyricOffsetSamples (state.globalLyricOffsetSamples + (direction < 0 ? -step : step));
    refreshFromEngine();
}

} // namespace cvt::tunewright
