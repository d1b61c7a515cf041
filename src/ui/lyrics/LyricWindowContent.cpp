// LyricWindowContent: construction, modes, theme, refresh, list rows and
// layout; the button actions are in LyricWindowContentActions.cpp.
#include "ui/lyrics/LyricWindowContent.h"

#include "ui/visualiser/CircularVisualiser.h"
#include "ui/lyrics/LyricWindowRules.h"
#include "ui/theme/ButtonColours.h"
#include "ui/theme/ThemeAssets.h"

namespace cvt::tunewright
{
namespace
{
// Lays components out along a row, each taking up to its width of what is left.
struct RowPlacer
{
    // The placer trims the caller's rectangle in place, so after each call the rectangle holds
    // only the space still free.
    juce::Rectangle<int>& row;

    // The width and the gap are capped at what is left. When a row runs out, later components get
    // zero width instead of a negative rectangle: with 50 pixels left, a 70-wide button gets 50
    // and every later one gets 0.
    void left (juce::Component& c, int width, int gapAfter = 4)
    {
        c.setBounds (row.removeFromLeft (juce::jmin (width, row.getWidth())));
        row.removeFromLeft (juce::jmin (gapAfter, row.getWidth()));
    }

    void right (juce::Component& c, int width, int gapBefore = 4)
    {
        c.setBounds (row.removeFromRight (juce::jmin (width, row.getWidth())));
        row.removeFromRight (juce::jmin (gapBefore, row.getWidth()));
    }
};

// Like RowPlacer, this caps the height at what remains, so a short window gives zero-height
// strips.
juce::Rectangle<int> takeTop (juce::Rectangle<int>& area, int height)
{
    return area.removeFromTop (juce::jmin (height, area.getHeight()));
}
} // namespace

LyricWindowContent::LyricWindowContent (PracticeEngine& engineToUse, SongDocument& documentToUse)
    : engine (engineToUse), document (documentToUse)
{
    // The buttons are wired before they are added and shown. Setting the theme, dock mode and edit
    // visibility comes next, and the list is filled from the document last.
    wireButtons();

    const std::pair<juce::TextButton*, const char*> tips[] = {
        { &importButton, "Import lyrics from a file (LRC, SRT, WebVTT, text or a document)" },
        { &exportButton, "Export the lyrics with their times (LRC, SRT or WebVTT)" },
        { &readAsButton, "Read the lyric file again in another encoding, when its letters look wrong" },
        { &editButton, "Edit the lyric lines and their times" },
        { &loopLineButton, "Loop the selected line (sets A and B around it)" },
        { &followButton, "Keep the sung line in view while playing" },
        { &fontDownButton, "Smaller lyrics" },
        { &fontUpButton, "Larger lyrics" },
        { &undoButton, "Undo the last lyric or chord edit (Ctrl+Z)" },
        { &redoButton, "Redo the edit just undone (Ctrl+Shift+Z)" },
        { &dockButton, "Show the lyrics in the main window, or in a window of their own" },
        { &playerButton, "Back to the player view" },
        { &applyButton, "Apply the edited text to the selected line" },
        { &tapTimeButton, "Set the selected line's start to the playhead" },
        { &addLineButton, "Add a line after the selected one" },
        { &pasteButton, "Paste lyrics from clipboard (plain text or timed LRC/SRT/VTT)" },
        { &deleteButton, "Delete the selected line" },
        { &splitButton, "Split the selected line at the cursor" },
        { &mergeButton, "Merge the selected line with the next one" },
        { &realignLineButton, "Align the selected line's words to the vocal again" },
        { &realignLoopButton, "Align the lines between A and B to the vocal again" },
        { &realignAllButton, "Align every line to the vocal again" },
        { &offsetEarlierButton, "Show lyrics 50 ms earlier" },
        { &offsetLaterButton, "Delay lyrics 50 ms later" },
    };
    for (const auto& [button, tip] : tips)
        button->setTooltip (tip);
    // Every button gets the small-label look-and-feel and starts hidden.
    for (auto* b : allButtons())
    {
        b->setLookAndFeel (&buttonLookAndFeel);
        addChildComponent (b);
    }
    // Only the eleven top-row buttons show at once. setDockedMode shows the player button, and
    // updateEditModeVisibility shows the edit-panel buttons.
    for (auto* b : { &importButton, &exportButton, &readAsButton, &editButton, &loopLineButton, &followButton, &fontDownButton,
                     &fontUpButton, &undoButton, &redoButton, &dockButton })
        b->setVisible (true);

    // The row height follows the font size. setFontSize repeats this step.
    listBox.setRowHeight (LyricWindowRules::rowHeightForFontSize (fontSize));
    listBox.setOutlineThickness (0);
    addAndMakeVisible (listBox);

    textEditor.setMultiLine (false);
    textEditor.setReturnKeyStartsNewLine (false);
    // The editor is single-line, so Enter applies the text to the selected line instead of
    // breaking the line.
    textEditor.onReturnKey = [this] { applyEditorText(); };
    addChildComponent (textEditor);

    offsetLabel.setJustificationType (juce::Justification::centred);
    // The labels let clicks pass through to whatever is underneath.
    offsetLabel.setInterceptsMouseClicks (false, false);
    addChildComponent (offsetLabel);
    sourceLabel.setFont (juce::FontOptions (12.5f));
    sourceLabel.setInterceptsMouseClicks (false, false);
    addChildComponent (sourceLabel);

    // At this point the palette member still holds its default value. The owning window sets the
    // real theme after construction.
    setTheme (palette);
    setDockedMode (false);
    updateEditModeVisibility();
    refreshFromEngine();
}

LyricWindowContent::~LyricWindowContent()
{
    // The chooser goes first, and the list model is detached so the list cannot call back into
    // this object while it is torn down.
    activeChooser.reset();
    listBox.setModel (nullptr);
    // Each button is released from buttonLookAndFeel, so none still refers to it when that member
    // is destroyed.
    for (auto* b : allButtons())
        b->setLookAndFeel (nullptr);
}

//==============================================================================
std::array<juce::TextButton*, 24> LyricWindowContent::allButtons() noexcept
{
    // Lists all 24 buttons. The array size must match this list, and the constructor, destructor
    // and findButton each walk it.
    return { &importButton, &exportButton, &readAsButton, &editButton, &loopLineButton, &followButton, &fontDownButton,
             &fontUpButton, &undoButton, &redoButton, &dockButton, &playerButton, &applyButton,
             &tapTimeButton, &addLineButton, &pasteButton, &deleteButton, &splitButton, &mergeButton,
             &realignLineButton, &realignLoopButton, &realignAllButton, &offsetEarlierButton,
             &offsetLaterButton };
}

int64_t LyricWindowContent::lyricOffset() const noexcept
{
    // The offset is in samples. It is added to a line's start when seeking.
    return document.getState().globalLyricOffsetSamples;
}

bool LyricWindowContent::isValidRow (int row) const noexcept
{
    // Rows are checked against the document's current line count, because the list box may still
    // hold rows from before an edit.
    return row >= 0 && row < (int) document.getState().lines.size();
}

int LyricWindowContent::getSelectedRow() const
{
    // No selection (-1) and a row past the end both come back as -1.
    const int row = listBox.getSelectedRow();
    return isValidRow (row) ? row : -1;
}

void LyricWindowContent::selectRow (int row)
{
    // An invalid row clears the selection instead of selecting nothing.
    if (isValidRow (row))
        listBox.selectRow (row);
    else
        listBox.deselectAllRows();
}

// Finds a button by its current label and returns the first match, or nullptr. The dock button's
// label switches between "Dock" and "Pop Out".
juce::TextButton* LyricWindowContent::findButton (const juce::String& text) noexcept
{
    for (auto* b : allButtons())
        if (b->getButtonText() == text)
            return b;
    return nullptr;
}

//==============================================================================
void LyricWindowContent::setDockedMode (bool docked)
{
    dockedMode = docked;
    dockButton.setButtonText (docked ? "Pop Out" : "Dock");
    playerButton.setVisible (docked);
    // The layout is redone because the top row gains or loses the player button.
    resized();
}

void LyricWindowContent::setEditMode (bool on)
{
    editMode = on;
    updateEditModeVisibility();
    // When edit mode opens with lines but no selection, the line being sung is selected, or row 0
    // when none is sung.
    if (on && ! document.getState().lines.empty() && getSelectedRow() < 0)
        selectRow (isValidRow (activeRow) ? activeRow : 0);
    syncSelectionEditors();
    colourButtons();
    resized();
}

void LyricWindowContent::updateEditModeVisibility()
{
    for (auto* c : std::initializer_list<juce::Component*> {
             &textEditor, &applyButton, &tapTimeButton, &addLineButton, &pasteButton, &deleteButton, &splitButton,
             &mergeButton, &realignLineButton, &realignLoopButton, &realignAllButton, &offsetEarlierButton,
             &offsetLaterButton, &offsetLabel })
        c->setVisible (editMode);
}

void LyricWindowContent::setFontSize (float size)
{
    // The size is clamped first, so the row height is derived from a size in range.
    fontSize = LyricWindowRules::clampFontSize (size);
    listBox.setRowHeight (LyricWindowRules::rowHeightForFontSize (fontSize));
    listBox.repaint();
}

void LyricWindowContent::setFollowMode (bool on)
{
    followMode = on;
    colourButtons();
}

void LyricWindowContent::setLyricsSource (const juce::String& text)
{
    // Setting the same text again returns early and avoids a re-layout.
    if (text == sourceLabel.getText())
        return;
    sourceLabel.setText (text, juce::dontSendNotification);
    sourceLabel.setVisible (text.isNotEmpty());
    // The label takes an 18-pixel strip when visible, so the layout changes.
    resized();
}

//==============================================================================
void LyricWindowContent::setTheme (const ThemePalette& newPalette)
{
    palette = newPalette;
    buttonLookAndFeel.setTheme (palette);
    // The list background is a fixed translucent dark colour and does not come from the palette.
    listBox.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xc005070e));
    colourButtons();
    offsetLabel.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.88f));
    sourceLabel.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.7f));

    const auto accent = palette.primaryAccent();
    textEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::black);
    textEditor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    textEditor.setColour (juce::TextEditor::outlineColourId, accent.withAlpha (0.85f));
    textEditor.setColour (juce::TextEditor::focusedOutlineColourId, accent);
    textEditor.applyColourToAllText (juce::Colours::white);
    textEditor.setTextToShowWhenEmpty ("Type lyric line text and press Enter / Apply (or click + Line)...",
                                       palette.textMuted);
    repaint();
}

void LyricWindowContent::colourButtons()
{
    const auto accent = palette.primaryAccent();
    for (auto* b : { &importButton, &exportButton, &loopLineButton, &fontDownButton, &fontUpButton, &undoButton,
                     &redoButton, &dockButton, &playerButton, &applyButton, &tapTimeButton, &addLineButton,
                     &pasteButton, &deleteButton, &splitButton, &mergeButton, &realignLineButton, &realignLoopButton,
                     &realignAllButton, &offsetEarlierButton, &offsetLaterButton })
        colourTextButton (*b, accent);

    // The toggle state is set without notification, so refreshing the colours cannot trigger the
    // buttons' actions. An active toggle is drawn in cyan.
    followButton.setToggleState (followMode, juce::dontSendNotification);
    colourTextButton (followButton, followMode ? palette.accentCyan : accent);
    editButton.setToggleState (editMode, juce::dontSendNotification);
    colourTextButton (editButton, editMode ? palette.accentCyan : accent);
}

//==============================================================================
void LyricWindowContent::refreshFromEngine()
{
    const auto& state = document.getState();
    // The list rebuilds only when the document revision moves past the one last seen, so calls
    // with no edit in between skip it.
    if (document.getRevision() != lastChangeCount)
    {
        lastChangeCount = document.getRevision();
        listBox.updateContent();
        // Rows whose text changed in place keep their row components; repaint them all.
        listBox.repaint();
        syncSelectionEditors();
    }

    const auto snapshot = engine.getSnapshot();
    bool approximate = false;
    // Finds the line shown at the playhead. It returns a negative row when no line applies.
    const int row = CircularVisualiser::resolveDisplayedLineIndex (state, snapshot.playheadSample,
                                                                   snapshot.numSamples, approximate);
    // Scrolling and repainting happen only when the active row changes. The row is scrolled into
    // view only in follow mode.
    if (row != activeRow)
    {
        activeRow = row;
        if (row >= 0 && followMode)
            listBox.scrollToEnsureRowIsOnscreen (row);
        listBox.repaint();
    }

    // When the owner supplies canUndoOrRedo, it is asked with true for undo and false for redo.
    // Otherwise the document's own history decides.
    undoButton.setEnabled (canUndoOrRedo ? canUndoOrRedo (true) : document.canUndo());
    redoButton.setEnabled (canUndoOrRedo ? canUndoOrRedo (false) : document.canRedo());
    offsetLabel.setText (LyricWindowRules::offsetLabelText (state), juce::dontSendNotification);
}

void LyricWindowContent::syncSelectionEditors()
{
    const int row = getSelectedRow();
    // false sets the text without sending a change message.
    if (row >= 0)
        textEditor.setText (document.getState().lines[(size_t) row].text, false);
    else
        textEditor.clear();
}

//==============================================================================
int LyricWindowContent::getNumRows()
{
    return (int) document.getState().lines.size();
}

void LyricWindowContent::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    const bool active = row == activeRow;
    // The background is filled before the row check, so rows past the end are still painted. The
    // active row's tint wins over selection.
    if (active)
        g.fillAll (palette.primaryAccent().withAlpha (0.22f));
    else if (selected)
        g.fillAll (palette.panelRaised);
    else
        g.fillAll (palette.background);

    const auto& state = document.getState();
    if (! isValidRow (row))
        return;
    const auto& line = state.lines[(size_t) row];

    g.setColour (active ? palette.accentCyan : palette.textMuted);
    g.setFont (juce::FontOptions (12.5f, juce::Font::bold));
    // The start time goes in a 52-pixel column at x 10, worked out from the line, the global
    // offset and the sample rate.
    g.drawText (LyricWindowRules::lineStartText (line, state.globalLyricOffsetSamples, state.sourceSampleRate),
                juce::Rectangle<int> (10, 0, 52, height), juce::Justification::centredLeft, true);

    const auto text = line.isInstrumental ? juce::String ("[Instrumental]") : line.text;
    if (active)
    {
        g.setColour (palette.textPrimary);
        g.setFont (juce::FontOptions (fontSize, juce::Font::bold));
    }
    else
    {
        g.setColour (palette.textSecondary);
        // Inactive lines are 2 points smaller but at least 11: size 14 gives 12, size 12 gives 11.
        g.setFont (juce::FontOptions (juce::jmax (fontSize - 2.0f, 11.0f), juce::Font::plain));
    }
    // The text starts at x 68 and leaves 12 pixels on the right. Its width is held at 0 or more.
    g.drawText (text, juce::Rectangle<int> (68, 0, juce::jmax (0, width - 80), height),
                juce::Justification::centredLeft, true);
}

void LyricWindowContent::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    if (! isValidRow (row))
        return;
    // Untimed lines do nothing when clicked. For a timed line the seek adds the global offset: a
    // start of 44100 with an offset of -2205 seeks to 41895.
    if (const auto start = document.getState().lines[(size_t) row].startSample)
        engine.seekToSample (*start + lyricOffset());
}

void LyricWindowContent::selectedRowsChanged (int)
{
    syncSelectionEditors();
}

//==============================================================================
void LyricWindowContent::paint (juce::Graphics& g)
{
    ThemeAssets::drawWorkAreaBackground (g, getLocalBounds().toFloat(), 10.0f, palette, 0.56f, 0.52f);
}

void LyricWindowContent::resized()
{
    // The content is inset 10 pixels at the sides and 8 at the top and bottom, and never takes a
    // negative size.
    juce::Rectangle<int> area (10, 8, juce::jmax (0, getWidth() - 20), juce::jmax (0, getHeight() - 16));

    // Top row. The right-hand group (dock, edit, history) is placed first so that
    // it stays whole when the view is narrow.
    auto top = takeTop (area, 30);
    RowPlacer topRow { top };
    topRow.right (dockButton, 62);
    topRow.right (editButton, 48);
    topRow.right (redoButton, 48);
    topRow.right (undoButton, 48);
    if (dockedMode)
        topRow.left (playerButton, 62);
    topRow.left (importButton, 70);
    topRow.left (exportButton, 70);
    topRow.left (readAsButton, 70);
    topRow.left (loopLineButton, 72);
    topRow.left (followButton, 54);
    topRow.left (fontDownButton, 30);
    topRow.left (fontUpButton, 30);
    area.removeFromTop (juce::jmin (8, area.getHeight()));
    if (sourceLabel.isVisible())
        sourceLabel.setBounds (takeTop (area, 18));

    if (editMode)
    {
        // The edit panel takes 110 pixels: three 30-pixel rows and two 6-pixel gaps fit in 102 of
        // them.
        auto bottom = area.removeFromBottom (juce::jmin (110, area.getHeight()));
        area.removeFromBottom (juce::jmin (8, area.getHeight()));

        auto row1 = takeTop (bottom, 30);
        RowPlacer first { row1 };
        first.right (applyButton, 66, 6);
        // The text editor fills what row 1 leaves after the Apply button.
        textEditor.setBounds (row1);
        bottom.removeFromTop (juce::jmin (6, bottom.getHeight()));

        auto row2 = takeTop (bottom, 30);
        RowPlacer second { row2 };
        second.right (offsetLaterButton, 52);
        // The 6-pixel gap keeps the offset pair apart from the left group. offsetLabel then fills
        // the space between the two groups.
        second.right (offsetEarlierButton, 52, 6);
        second.left (tapTimeButton, 72);
        second.left (addLineButton, 58);
        second.left (pasteButton, 54);
        second.left (deleteButton, 58);
        second.left (splitButton, 50);
        second.left (mergeButton, 54);
        offsetLabel.setBounds (row2);
        bottom.removeFromTop (juce::jmin (6, bottom.getHeight()));

        auto row3 = takeTop (bottom, 30);
        RowPlacer third { row3 };
        third.left (realignLineButton, 110, 8);
        third.left (realignLoopButton, 105, 8);
        // The last button needs no gap after it.
        third.left (realignAllButton, 105, 0);
    }
    // The list gets whatever is left after the top row, the source label and any edit panel.
    listBox.setBounds (area);
}

} // namespace cvt::tunewright
