// LyricWindowContent: the lyrics view. It lists the song's lyric lines with
// their start times, marks the line being sung and follows it while playing,
// seeks when a timed line is clicked, and in edit mode lets the user type,
// insert, paste, delete, split, merge and tap-time lines, nudge the global lyric
// offset, undo and redo. Every change goes through the song document's
// undoable edits. Importing (files and pasted text), exporting, re-aligning,
// docking and the view settings are reported through callbacks that the main
// editor connects to the processor. The editor shows one instance docked in
// place of the visualiser and another inside the separate LyricWindow.
#pragma once

#include "audio/PracticeEngine.h"
#include "document/SongDocument.h"
#include "ui/lyrics/LyricWindowButtonLookAndFeel.h"
#include "ui/theme/ThemePalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace cvt::tunewright
{

class LyricWindowContent : public juce::Component,
                           public juce::ListBoxModel
{
public:
    LyricWindowContent (PracticeEngine& engine, SongDocument& document);
    ~LyricWindowContent() override;

    // All optional; an unset callback makes its control inert.
    std::function<void (const juce::File& file)> onImportFile;
    std::function<void (const juce::File& file)> onExportFile;
    // "Read as…": the encodings the lyric file the lines came from can be read
    // in again, and the one it was read in (ticked in the menu).
    struct EncodingMenu
    {
        juce::StringArray names;  // what onReadAs is given
        juce::StringArray labels; // what the menu shows, in the same order
        juce::String current;     // a name; empty when the lines came from no text file
        juce::String fileName;
    };
    std::function<EncodingMenu()> getEncodingMenu;
    std::function<void (const juce::String& encoding)> onReadAs;
    // Text the user pastes, to be read as lyrics; true when the document's
    // lines were replaced.
    std::function<bool (const juce::String& text)> onPasteText;
    // Line ids to re-align; an empty list means all lines.
    std::function<void (const juce::StringArray& lineIds)> onRealignLines;
    std::function<void (float fontSize)> onFontSizeChanged;
    std::function<void (bool followMode)> onFollowModeChanged;
    std::function<void (bool editMode)> onEditModeChanged;
    std::function<void()> onShowPlayer;
    std::function<void()> onToggleDock;
    // Undo and redo take back the document's own edits unless the owner keeps
    // a history that takes in more: the editor's puts mix edits in order with
    // them, so "Undo" here does what Ctrl+Z does anywhere in the program.
    std::function<void (bool undo)> onUndoOrRedo;
    std::function<bool (bool undo)> canUndoOrRedo;

    void setTheme (const ThemePalette& palette);
    // Docked: the dock button reads "Pop Out" and "Player" is shown.
    void setDockedMode (bool docked);
    // Shows or hides the editing controls; switching on selects the line being
    // sung (or the first line) when nothing is selected. No callback.
    void setEditMode (bool on);
    // Held to 12...36; the row height follows. No callback.
    void setFontSize (float size);
    // No callback.
    void setFollowMode (bool on);
    // Where the lines came from ("Lyrics from song.lrc"), in a line above the
    // list; empty hides it. No callback.
    void setLyricsSource (const juce::String& text);
    // Picks up document changes, finds the line being sung (scrolling to it in
    // follow mode), and updates undo/redo and the offset read-out. The editor
    // calls it on its timer while the view is visible.
    void refreshFromEngine();
    // The text field shows the selected line's text, or nothing.
    void syncSelectionEditors();
    // Splits the row's line where SongDocument suggests; true when a line was added.
    bool splitLineAtRow (int row);
    // What "Paste" does with the clipboard text: text that is not blank goes to
    // onPasteText, and when that replaced the lines the list shows them at once
    // with the first line selected. True when the lines were replaced.
    bool pasteLyricsText (const juce::String& text);
    // The chooser result handlers: an existing file is imported; any chosen file
    // is exported to.
    void importChosenFile (const juce::File& file);
    void exportChosenFile (const juce::File& file);
    // The "Read as…" menu, and what picking its item numbered result does (0:
    // the menu was dismissed). The items can be picked only when the lines
    // came from a lyric text file.
    juce::PopupMenu makeReadAsMenu();
    void readAsMenuResult (int result);

    const ThemePalette& getTheme() const noexcept { return palette; }
    bool isEditMode() const noexcept { return editMode; }
    bool isDockedMode() const noexcept { return dockedMode; }
    float getFontSize() const noexcept { return fontSize; }
    bool isFollowMode() const noexcept { return followMode; }
    int getActiveRow() const noexcept { return activeRow; }
    // The selected row, or -1 when none (or a stale one) is selected.
    int getSelectedRow() const;
    void selectRow (int row);
    bool hasOpenChooser() const noexcept { return activeChooser != nullptr; }

    juce::ListBox& getListBox() noexcept { return listBox; }
    juce::TextEditor& getTextEditor() noexcept { return textEditor; }
    juce::Label& getOffsetLabel() noexcept { return offsetLabel; }
    juce::Label& getSourceLabel() noexcept { return sourceLabel; }
    // Every button by its text ("Pop Out" finds the dock button too); nullptr
    // for an unknown text.
    juce::TextButton* findButton (const juce::String& text) noexcept;
    // The look every button of the view is drawn with (the neon look with a
    // label font that fits the narrow buttons), themed by setTheme.
    const NeonButtonLookAndFeel& getButtonLookAndFeel() const noexcept { return buttonLookAndFeel; }

    // juce::ListBoxModel
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;
    void selectedRowsChanged (int lastRowSelected) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    // Button actions (LyricWindowContentActions.cpp).
    void chooseImportFile();
    void chooseExportFile();
    void chooseReadAsEncoding();
    void toggleEditMode();
    void loopSelectedLine();
    void toggleFollowMode();
    void changeFontSize (float delta);
    void undoOrRedo (bool undo);
    void applyEditorText();
    void tapTime();
    void addLine();
    void pasteFromClipboard();
    void deleteSelectedLine();
    void mergeSelectedLine();
    void realignSelectedLine();
    void realignLoopRange();
    void realignAll();
    void nudgeOffset (int direction);

    void wireButtons();
    std::array<juce::TextButton*, 24> allButtons() noexcept;
    void updateEditModeVisibility();
    void colourButtons();
    int64_t lyricOffset() const noexcept;
    bool isValidRow (int row) const noexcept;

    PracticeEngine& engine;
    SongDocument& document;
    ThemePalette palette;
    // Declared before the buttons that use it, so that it outlives them.
    LyricWindowButtonLookAndFeel buttonLookAndFeel;
    bool editMode = false;
    bool dockedMode = false;
    float fontSize = 18.0f;
    bool followMode = true;
    int activeRow = -1;
    uint64_t lastChangeCount = 0;  // 0: never rebuilt (the document's revision starts at 1)

    juce::TextButton importButton { "Import..." }, exportButton { "Export..." },
        readAsButton { juce::String::fromUTF8 ("Read as\xE2\x80\xA6") }, editButton { "Edit" },
        loopLineButton { "Loop line" }, followButton { "Follow" }, fontDownButton { "A-" }, fontUpButton { "A+" },
        undoButton { "Undo" }, redoButton { "Redo" }, dockButton { "Dock" }, playerButton { "Player" };
    juce::TextButton applyButton { "Apply" }, tapTimeButton { "Tap Time" }, addLineButton { "+ Line" },
        pasteButton { "Paste" }, deleteButton { "Delete" }, splitButton { "Split" }, mergeButton { "Merge" },
        realignLineButton { "Re-align Line" }, realignLoopButton { "Re-align A-B" },
        realignAllButton { "Re-align All" }, offsetEarlierButton { "-50ms" }, offsetLaterButton { "+50ms" };
    juce::ListBox listBox { "Lyrics", this };
    juce::TextEditor textEditor;
    juce::Label offsetLabel;
    juce::Label sourceLabel;
    std::unique_ptr<juce::FileChooser> activeChooser;
    juce::StringArray readAsNames; // the encodings of the menu's items, from 1

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LyricWindowContent)
};

} // namespace cvt::tunewright
