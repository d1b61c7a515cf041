// The lyrics view as the user sees it: rows and their time column, the line
// being sung (highlighted, followed while playing, not followed when follow
// mode is off), clicks on rows seek, font size and follow buttons, edit and
// docked modes, theme colours, undo/redo availability, the offset read-out,
// the dock/player/import/export callbacks and the layout.
#include "LyricWindowTestSupport.h"

#include "ui/lyrics/LyricWindowRules.h"

namespace cvt::tunewright
{
namespace
{
using test::lyricLine;
using test::lyricRate;

// Samples per second at the fixture's rate, used as the unit for every position below.
constexpr int64_t second = (int64_t) lyricRate;

// Line i runs from i seconds to one sample before i + 1 seconds, so consecutive lines touch
// without overlapping.
std::vector<LyricLine> timedLines (int count)
{
    std::vector<LyricLine> result;
    for (int i = 0; i < count; ++i)
        result.push_back (lyricLine ("Line number " + juce::String (i), i * second, (i + 1) * second - 1));
    return result;
}

// A loose test for cyan: strong blue and green with little red. Applied to each pixel, it tells
// the highlighted time column apart from grey text.
bool isCyanish (juce::Colour c)
{
    return c.getBlue() > 150 && c.getGreen() > 120 && c.getRed() < 90;
}

// The fixture supplies the engine, document, content and helpers; the alias only names the tests.
class LyricView : public test::LyricViewFixture
{
};

//==============================================================================
TEST_F (LyricView, ListsTheDocumentLinesAndPicksUpChanges)
{
    // An empty document gives no rows, and the list box uses the content itself as its model.
    EXPECT_EQ (content.getNumRows(), 0);
    setLines ({ lyricLine ("one"), lyricLine ("two") });
    EXPECT_EQ (content.getNumRows(), 2);
    EXPECT_EQ (content.getListBox().getListBoxModel(), &content);

    // A change made elsewhere (the processor, another view) shows on the next refresh.
    document.insertLine (2, lyricLine ("three"));
    // Lines inserted directly into the document appear only after a refresh, not at the moment
    // they are inserted.
    content.refreshFromEngine();
    EXPECT_EQ (content.getNumRows(), 3);
    EXPECT_NE (rowComponent (2), nullptr);
}

TEST_F (LyricView, MarksAndFollowsTheLineBeingSung)
{
    loadSong();
    setLines (timedLines (40));
    // 300 pixels high shows only a few of the 40 rows, so scrolling can be checked.
    content.setSize (760, 300);  // a few rows visible at a time
    auto& list = content.getListBox();
    // A row counts as on screen only if it lies entirely within the list box's visible height.
    auto isOnScreen = [&] (int row) {
        const auto r = list.getRowPosition (row, true);
        return r.getY() >= 0 && r.getBottom() <= list.getHeight();
    };

    engine.seekToSample (25 * second + 100);
    content.refreshFromEngine();
    EXPECT_EQ (content.getActiveRow(), 25);
    EXPECT_TRUE (isOnScreen (25));

    // Follow mode off: the mark moves, the list stays where it is.
    test::click (*content.findButton ("Follow"));
    // Clicking Follow turns follow mode off. The mark then moves to row 2 while the list stays on
    // row 25.
    EXPECT_FALSE (content.isFollowMode());
    engine.seekToSample (2 * second + 100);
    content.refreshFromEngine();
    EXPECT_EQ (content.getActiveRow(), 2);
    EXPECT_FALSE (isOnScreen (2));
    EXPECT_TRUE (isOnScreen (25));

    // The lyric offset delays every line.
    document.setGlobalLyricOffsetSamples (10 * second);
    content.setFollowMode (true);
    engine.seekToSample (15 * second + 100);
    content.refreshFromEngine();
    // With a 10 s offset, an engine position of 15 s maps to lyric time 5 s, which is row 5.
    EXPECT_EQ (content.getActiveRow(), 5);
    EXPECT_TRUE (isOnScreen (5));

    // Before any line: nothing is marked.
    engine.seekToSample (0);
    // Position 0 minus the 10 s offset still in force is before every line, so no row is active.
    content.refreshFromEngine();
    EXPECT_EQ (content.getActiveRow(), -1);
}

TEST_F (LyricView, UntimedLyricsShareTheSongEvenly)
{
    loadSong (100 * second);
    setLines ({ lyricLine ("a"), lyricLine ("b"), lyricLine ("c"), lyricLine ("d"), lyricLine ("e") });
    const std::pair<int64_t, int> cases[] { { 0, 0 }, { 30 * second, 1 }, { 99 * second, 4 } };
    for (auto [position, row] : cases)
    {
        engine.seekToSample (position);
        content.refreshFromEngine();
        EXPECT_EQ (content.getActiveRow(), row) << position;
    }
}

TEST_F (LyricView, PaintsTheActiveRowHighlightedAndTheOthersPlain)
{
    // The lines have gaps between them (1 to 2 s and 3 to 4 s), so a position just after 2 s is
    // clearly in row 1.
    loadSong();
    setLines ({ lyricLine ("first", 0, second), lyricLine ("second", 2 * second, 3 * second),
                lyricLine ("third", 4 * second, 5 * second) });
    engine.seekToSample (2 * second + 10);
    content.refreshFromEngine();
    ASSERT_EQ (content.getActiveRow(), 1);

    const auto image = test::paintedComponent (content);
    const auto accent = content.getTheme().primaryAccent();
    // Counts pixels in an area that pass the cyan test, so the time column can be checked as
    // highlighted or plain.
    auto cyanPixelsIn = [&] (juce::Rectangle<int> area) {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += isCyanish (image.getPixelAt (x, y)) ? 1 : 0;
        return count;
    };
    for (int row = 0; row < 3; ++row)
    {
        const auto bounds = test::LyricViewFixture::rowBounds (row);
        // Background at the left edge of the row, before the time column.
        const auto background = image.getPixelAt (bounds.getX() + 4, bounds.getCentreY());
        // The time column of the sung line is cyan; the others are muted grey.
        const auto timeColumn = juce::Rectangle<int> (bounds.getX() + 10, bounds.getY(), 52, bounds.getHeight());
        // The sung row's background must be lit and close to the accent in hue (within 0.05). The
        // others keep the theme background and have no cyan pixels in their time column.
        if (row == 1)
        {
            EXPECT_GT (background.getRed() + background.getBlue(), 40) << test::describe (background);
            EXPECT_LT (test::hueDistance (background.getHue(), accent.getHue()), 0.05f) << test::describe (background);
            EXPECT_GT (cyanPixelsIn (timeColumn), 10);
        }
        else
        {
            EXPECT_TRUE (test::coloursNear (background, content.getTheme().background, 2)) << row;
            EXPECT_EQ (cyanPixelsIn (timeColumn), 0) << row;
        }
    }
}

TEST_F (LyricView, ClickingATimedRowSeeksToItsStartPlusTheOffset)
{
    loadSong();
    setLines ({ lyricLine ("timed", 3 * second, 4 * second), lyricLine ("untimed") });
    // An offset of 1000 samples: a click must seek to the line's start plus the offset, so that
    // the lyric clock lands on the line start.
    document.setGlobalLyricOffsetSamples (1000);
    content.refreshFromEngine();

    auto* row0 = rowComponent (0);
    ASSERT_NE (row0, nullptr);
    test::click (*row0);
    EXPECT_EQ (engine.getSnapshot().playheadSample, 3 * second + 1000);
    EXPECT_EQ (content.getSelectedRow(), 0);

    // The playhead is moved first so that the untimed row's click can be seen not to move it.
    engine.seekToSample (500);
    auto* row1 = rowComponent (1);
    ASSERT_NE (row1, nullptr);
    test::click (*row1);
    EXPECT_EQ (engine.getSnapshot().playheadSample, 500);  // an untimed line does not move the song
    EXPECT_EQ (content.getSelectedRow(), 1);
}

TEST_F (LyricView, FontButtonsStepAndReportTheSizeWithinLimits)
{
    std::vector<float> reported;
    content.onFontSizeChanged = [&] (float s) { reported.push_back (s); };
    // The default row height is 38 pixels.
    EXPECT_EQ (content.getListBox().getRowHeight(), 38);

    // 34 plus one A+ step gives 36, the maximum. The second A+ click stays at 36 but still calls
    // back with it.
    content.setFontSize (34.0f);
    EXPECT_TRUE (reported.empty());  // setters never call back
    test::click (*content.findButton ("A+"));
    test::click (*content.findButton ("A+"));  // already at 36
    EXPECT_EQ (reported, (std::vector<float> { 36.0f, 36.0f }));
    // At font size 36 the rows are 76 pixels high.
    EXPECT_EQ (content.getListBox().getRowHeight(), 76);

    // 14 minus one A- step gives 12, the minimum. The second click is clamped to 12 and reported
    // again.
    content.setFontSize (14.0f);
    test::click (*content.findButton ("A-"));
    test::click (*content.findButton ("A-"));
    EXPECT_EQ (reported, (std::vector<float> { 36.0f, 36.0f, 12.0f, 12.0f }));
    EXPECT_EQ (content.getListBox().getRowHeight(), 30);
}

TEST_F (LyricView, FollowAndEditAreToggleColoured)
{
    std::vector<bool> follow, edit;
    content.onFollowModeChanged = [&] (bool on) { follow.push_back (on); };
    content.onEditModeChanged = [&] (bool on) { edit.push_back (on); };
    const auto& palette = content.getTheme();
    auto& followButton = *content.findButton ("Follow");
    auto& editButton = *content.findButton ("Edit");

    // Follow starts on and Edit starts off. A toggled-on button takes accentCyan, and an off one
    // takes primaryAccent.
    EXPECT_TRUE (followButton.getToggleState());
    EXPECT_EQ (followButton.findColour (juce::TextButton::buttonColourId), palette.accentCyan);
    EXPECT_FALSE (editButton.getToggleState());
    EXPECT_EQ (editButton.findColour (juce::TextButton::buttonColourId), palette.primaryAccent());

    test::click (followButton);
    test::click (editButton);
    EXPECT_EQ (follow, std::vector<bool> { false });
    EXPECT_EQ (edit, std::vector<bool> { true });
    EXPECT_FALSE (followButton.getToggleState());
    EXPECT_EQ (followButton.findColour (juce::TextButton::buttonColourId), palette.primaryAccent());
    EXPECT_TRUE (editButton.getToggleState());
    EXPECT_EQ (editButton.findColour (juce::TextButton::buttonColourId), palette.accentCyan);

    // The setters change the state without calling back.
    content.setFollowMode (true);
    content.setEditMode (false);
    EXPECT_EQ (follow.size(), 1u);
    EXPECT_EQ (edit.size(), 1u);
    // The follow setter updates the button's toggle state too, without firing onFollowModeChanged.
    EXPECT_TRUE (followButton.getToggleState());
}

TEST_F (LyricView, EditModeShowsTheEditorControlsAndSelectsALine)
{
    // The twelve editor buttons: hidden outside edit mode, and in edit mode visible, non-empty,
    // inside the content and clear of the list box.
    const juce::StringArray editButtons { "Apply", "Tap Time", "+ Line", "Paste", "Delete", "Split", "Merge",
                                          "Re-align Line", "Re-align A-B", "Re-align All", "-50ms", "+50ms" };
    for (const auto& text : editButtons)
        EXPECT_FALSE (content.findButton (text)->isVisible()) << text;
    EXPECT_FALSE (content.getTextEditor().isVisible());
    EXPECT_FALSE (content.getOffsetLabel().isVisible());

    loadSong();
    setLines ({ lyricLine ("zero", 0, second), lyricLine ("one", 2 * second, 3 * second),
                lyricLine ("two", 4 * second, 5 * second) });
    engine.seekToSample (2 * second + 5);
    content.refreshFromEngine();
    // Entering edit mode with row 1 being sung selects row 1 and loads its text into the editor.
    content.setEditMode (true);

    for (const auto& text : editButtons)
    {
        const auto* b = content.findButton (text);
        EXPECT_TRUE (b->isVisible()) << text;
        EXPECT_FALSE (b->getBounds().isEmpty()) << text;
        EXPECT_TRUE (content.getLocalBounds().contains (b->getBounds())) << text;
        EXPECT_FALSE (b->getBounds().intersects (content.getListBox().getBounds())) << text;
    }
    EXPECT_TRUE (content.getTextEditor().isVisible());
    EXPECT_EQ (content.getSelectedRow(), 1);  // the line being sung
    EXPECT_EQ (content.getTextEditor().getText(), "one");

    // Without a line being sung the first line is selected.
    content.setEditMode (false);
    // Clearing the selection first makes the fallback choice apply when edit mode is entered
    // again.
    content.selectRow (-1);
    engine.seekToSample (0);
    // A 10 s offset puts position 0 before every line, so there is no active row and the first
    // line is chosen.
    document.setGlobalLyricOffsetSamples (10 * second);
    content.refreshFromEngine();
    ASSERT_EQ (content.getActiveRow(), -1);
    content.setEditMode (true);
    EXPECT_EQ (content.getSelectedRow(), 0);
    EXPECT_EQ (content.getTextEditor().getText(), "zero");

    // A selection already made stays.
    content.setEditMode (false);
    // An explicit selection is kept when edit mode starts, even though row 2 is not the line being
    // sung.
    content.selectRow (2);
    content.setEditMode (true);
    EXPECT_EQ (content.getSelectedRow(), 2);
}

TEST_F (LyricView, DockedModeRenamesTheDockButtonAndShowsPlayer)
{
    int toggles = 0, players = 0;
    content.onToggleDock = [&] { ++toggles; };
    content.onShowPlayer = [&] { ++players; };

    auto* player = content.findButton ("Player");
    ASSERT_NE (player, nullptr);
    EXPECT_FALSE (player->isVisible());
    test::click (*content.findButton ("Dock"));
    EXPECT_EQ (toggles, 1);

    content.setDockedMode (true);
    // When docked the button's text becomes "Pop Out", so looking it up as "Dock" finds nothing.
    EXPECT_EQ (content.findButton ("Dock"), nullptr);
    ASSERT_NE (content.findButton ("Pop Out"), nullptr);
    EXPECT_TRUE (player->isVisible());
    // When docked, Player takes the first slot at x = 10.
    EXPECT_EQ (player->getX(), 10);  // first in the top row
    test::click (*content.findButton ("Pop Out"));
    test::click (*player);
    EXPECT_EQ (toggles, 2);
    EXPECT_EQ (players, 1);

    content.setDockedMode (false);
    EXPECT_FALSE (player->isVisible());
    EXPECT_NE (content.findButton ("Dock"), nullptr);
}

TEST_F (LyricView, TopRowLayout)
{
    // At 900 by 500 the left group runs from x = 10 in 4-pixel steps (10, 84, 158...). The right
    // group is packed against x = 890, for example Dock at 828 + 62 = 890 and Edit at 776 + 48 =
    // 824, leaving 4 pixels before Dock.
    content.setSize (900, 500);
    struct Case
    {
        const char* text;
        juce::Rectangle<int> bounds;
    };
    const Case cases[] {
        { "Import...", { 10, 8, 70, 30 } },
        { "Export...", { 84, 8, 70, 30 } },
        { "Read as\xE2\x80\xA6", { 158, 8, 70, 30 } },
        { "Loop line", { 232, 8, 72, 30 } },
        { "Follow", { 308, 8, 54, 30 } },
        { "A-", { 366, 8, 30, 30 } },
        { "A+", { 400, 8, 30, 30 } },
        { "Dock", { 828, 8, 62, 30 } },
        { "Edit", { 776, 8, 48, 30 } },
        { "Redo", { 724, 8, 48, 30 } },
        { "Undo", { 672, 8, 48, 30 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (content.findButton (juce::String::fromUTF8 (c.text))->getBounds(), c.bounds) << c.text;
    // The list fills the width between 10-pixel margins and runs from y = 46 to 492, 8 pixels
    // above the bottom edge.
    EXPECT_EQ (content.getListBox().getBounds(), juce::Rectangle<int> (10, 46, 880, 446));

    content.setEditMode (true);
    // Edit mode shrinks the list to end at 374. The editor row starts 8 pixels lower at 382, and
    // the next rows follow at 418 and 454, each 30 pixels high.
    EXPECT_EQ (content.getListBox().getBounds(), juce::Rectangle<int> (10, 46, 880, 328));
    EXPECT_EQ (content.findButton ("Apply")->getBounds(), juce::Rectangle<int> (824, 382, 66, 30));
    // The text editor takes the row's width up to 6 pixels before Apply at 824.
    EXPECT_EQ (content.getTextEditor().getBounds(), juce::Rectangle<int> (10, 382, 808, 30));
    EXPECT_EQ (content.findButton ("+50ms")->getBounds(), juce::Rectangle<int> (838, 418, 52, 30));
    EXPECT_EQ (content.findButton ("-50ms")->getBounds(), juce::Rectangle<int> (782, 418, 52, 30));
    // The offset read-out fills from 380 to 776, just left of -50ms.
    EXPECT_EQ (content.getOffsetLabel().getBounds(), juce::Rectangle<int> (380, 418, 396, 30));
    EXPECT_EQ (content.findButton ("Re-align A-B")->getBounds(), juce::Rectangle<int> (128, 454, 105, 30));

    // A tiny view squeezes everything without negative sizes.
    content.setSize (40, 20);
    // At 40 by 20 nothing fits, but every child must still have a width of zero or more.
    for (auto* child : content.getChildren())
        EXPECT_GE (child->getWidth(), 0);
}

TEST_F (LyricView, EveryButtonLabelFitsItsButton)
{
    // Labels cut to an ellipsis ("A+" reading "...") would make the buttons unusable.
    content.setSize (900, 500);
    content.setDockedMode (true);
    content.setEditMode (true);
    // Docked and edit mode together show the most buttons, so every visible label is measured with
    // the font its look and feel would use.
    for (auto* child : content.getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->isVisible())
        {
            const auto font = b->getLookAndFeel().getTextButtonFont (*b, b->getHeight());
            // The margin on each side is a sixth of the width, capped at 6 pixels. A 30-pixel
            // button such as A+ gets 5, leaving 20 pixels for its label.
            const int margin = juce::jmin (b->getWidth() / 6, 6);
            EXPECT_LE (juce::GlyphArrangement::getStringWidth (font, b->getButtonText()),
                       (float) (b->getWidth() - 2 * margin))
                << b->getButtonText();
        }
    // The buttons share the content's own look and feel, which the label widths above were
    // measured with.
    EXPECT_EQ (&content.findButton ("A+")->getLookAndFeel(), &content.getButtonLookAndFeel());
}

TEST_F (LyricView, UndoRedoAvailabilityAndOffsetReadout)
{
    content.setEditMode (true);
    content.refreshFromEngine();
    EXPECT_FALSE (content.findButton ("Undo")->isEnabled());
    EXPECT_FALSE (content.findButton ("Redo")->isEnabled());
    // Without any edit there is nothing to undo or redo, and the read-out shows zero.
    EXPECT_EQ (content.getOffsetLabel().getText(), "Offset: 0 ms");

    test::click (*content.findButton ("+50ms"));
    // 50 ms at 44100 Hz is 2205 samples.
    EXPECT_EQ (document.getState().globalLyricOffsetSamples, 2205);
    EXPECT_EQ (content.getOffsetLabel().getText(), "Offset: 50 ms");
    EXPECT_TRUE (content.findButton ("Undo")->isEnabled());
    test::click (*content.findButton ("-50ms"));
    test::click (*content.findButton ("-50ms"));
    // +50 then −50 twice gives −50 ms (−2205 samples), with three separate undo entries.
    EXPECT_EQ (document.getState().globalLyricOffsetSamples, -2205);
    EXPECT_EQ (content.getOffsetLabel().getText(), "Offset: -50 ms");
    EXPECT_EQ (document.getUndoStack().size(), 3u);

    // One undo reverts only the last −50 step, from −2205 back to 0. Redo then reapplies it and,
    // with nothing left to redo, is disabled.
    test::click (*content.findButton ("Undo"));
    EXPECT_EQ (document.getState().globalLyricOffsetSamples, 0);
    EXPECT_EQ (content.getOffsetLabel().getText(), "Offset: 0 ms");
    EXPECT_TRUE (content.findButton ("Redo")->isEnabled());
    test::click (*content.findButton ("Redo"));
    EXPECT_EQ (document.getState().globalLyricOffsetSamples, -2205);
    EXPECT_FALSE (content.findButton ("Redo")->isEnabled());
}

TEST_F (LyricView, ChosenFilesReachTheCallbacks)
{
    std::vector<juce::File> imported, exported;
    content.onImportFile = [&] (const juce::File& f) { imported.push_back (f); };
    content.onExportFile = [&] (const juce::File& f) { exported.push_back (f); };

    // A temp file name is used as a fresh folder for this test and is deleted recursively at the
    // end.
    const auto folder = juce::File::createTempFile ("lyricwindow");
    ASSERT_TRUE (folder.createDirectory());
    const auto existing = folder.getChildFile ("song.lrc");
    ASSERT_TRUE (existing.replaceWithText ("[00:01.00]hello"));
    const auto bundle = folder.getChildFile ("song.pages");  // a document that is a folder
    ASSERT_TRUE (bundle.createDirectory());

    // Import accepts an existing file, and also a directory like a bundle document. It skips a
    // path that does not exist and an empty File from a cancelled chooser.
    content.importChosenFile (existing);
    content.importChosenFile (bundle);
    content.importChosenFile (folder.getChildFile ("gone.lrc"));  // no such file
    content.importChosenFile (juce::File());                       // chooser cancelled
    EXPECT_EQ (imported, (std::vector<juce::File> { existing, bundle }));

    // Export only needs a non-empty File, since the target may not exist yet. An empty File is
    // skipped.
    content.exportChosenFile (folder.getChildFile ("new.srt"));  // need not exist yet
    content.exportChosenFile (juce::File());
    EXPECT_EQ (exported, std::vector<juce::File> { folder.getChildFile ("new.srt") });

    // Without callbacks nothing happens.
    content.onImportFile = nullptr;
    // With onImportFile cleared, importing does nothing and the count stays at two.
    content.importChosenFile (existing);
    EXPECT_EQ (imported.size(), 2u);
    folder.deleteRecursively();
}

// "Read as…" lists the encodings with the one the file was read in ticked; a
// pick reaches onReadAs. Without a lyric text file the items cannot be picked.
TEST_F (LyricView, ReadAsOffersTheEncodingsWithTheCurrentOneTicked)
{
    ASSERT_NE (content.findButton (juce::String::fromUTF8 ("Read as\xE2\x80\xA6")), nullptr);
    EXPECT_TRUE (content.findButton (juce::String::fromUTF8 ("Read as\xE2\x80\xA6"))->isVisible());

    // Encoding ids, their display names, the encoding the file was read in, and the file name that
    // the menu header shows.
    LyricWindowContent::EncodingMenu choices { { "UTF-8", "WINDOWS-1251", "KOI8-R" },
                                               { "Unicode (UTF-8)", "Cyrillic (Windows-1251)", "Cyrillic (KOI8-R)" },
                                               "WINDOWS-1251",
                                               "song.lrc" };
    // The menu is built from whatever this returns when makeReadAsMenu is called, so changing
    // choices later alters the next menu.
    content.getEncodingMenu = [&] { return choices; };
    std::vector<juce::String> picked;
    content.onReadAs = [&] (const juce::String& encoding) { picked.push_back (encoding); };

    struct Item
    {
        juce::String text;
        bool enabled, ticked, header;
    };
    // Reads each popup item's text, enabled, ticked and header flags in menu order.
    const auto itemsOf = [] (const juce::PopupMenu& menu) {
        std::vector<Item> items;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            items.push_back ({ item.text, item.isEnabled, item.isTicked, item.isSectionHeader });
        }
        return items;
    };
    const auto expectItems = [&] (const std::vector<Item>& expected) {
        const auto items = itemsOf (content.makeReadAsMenu());
        ASSERT_EQ (items.size(), expected.size());
        for (size_t i = 0; i < items.size(); ++i)
        {
            EXPECT_EQ (items[i].text, expected[i].text) << i;
            EXPECT_EQ (items[i].ticked, expected[i].ticked) << i;
            EXPECT_EQ (items[i].header, expected[i].header) << i;
            // Headers are compared without their enabled flag, since it does not matter for them.
            if (! expected[i].header)
            {
                EXPECT_EQ (items[i].enabled, expected[i].enabled) << i;
            }
        }
    };

    expectItems ({ { "Read \"song.lrc\" as", true, false, true },
                   { "Unicode (UTF-8)", true, false, false },
                   { "Cyrillic (Windows-1251)", true, true, false },
                   { "Cyrillic (KOI8-R)", true, false, false } });
    // The result numbers count the encodings from 1, so 3 picks KOI8-R. Zero, for a dismissed
    // menu, and 9, past the end, pick nothing.
    content.readAsMenuResult (3);
    content.readAsMenuResult (0); // dismissed
    content.readAsMenuResult (9);
    EXPECT_EQ (picked, std::vector<juce::String> { "KOI8-R" });

    // An encoding recognised in the file but not offered is shown first, ticked.
    choices.current = "IBM855";
    expectItems ({ { "Read \"song.lrc\" as", true, false, true },
                   { "IBM855", true, true, false },
                   { "Unicode (UTF-8)", true, false, false },
                   { "Cyrillic (Windows-1251)", true, false, false },
                   { "Cyrillic (KOI8-R)", true, false, false } });
    // An encoding not on offer is put in front of the list, which shifts the numbering: 1 now
    // picks IBM855 and 2 picks UTF-8.
    content.readAsMenuResult (1);
    content.readAsMenuResult (2);
    EXPECT_EQ (picked, (std::vector<juce::String> { "KOI8-R", "IBM855", "UTF-8" }));

    // With no file and no current encoding, the header turns into a prompt and every encoding item
    // is disabled.
    choices.current.clear();
    choices.fileName.clear();
    expectItems ({ { "Import a lyric text file to choose its encoding", true, false, true },
                   { "Unicode (UTF-8)", false, false, false },
                   { "Cyrillic (Windows-1251)", false, false, false },
                   { "Cyrillic (KOI8-R)", false, false, false } });
}

TEST_F (LyricView, ThemeColoursTheControls)
{
    // A palette with a custom accent. Every button listed below must take its primary accent with
    // white text.
    const auto palette = ThemePalette::withAccent (0.3f, 0.9f);
    content.setTheme (palette);
    EXPECT_EQ (content.getButtonLookAndFeel().getTheme(), palette);
    // The list box background is a fixed colour, whatever palette is set.
    EXPECT_EQ (content.getListBox().findColour (juce::ListBox::backgroundColourId), juce::Colour (0xc005070e));
    for (const char* text : { "Import...", "Export...", "Loop line", "A-", "A+", "Undo", "Redo", "Dock", "Player",
                              "Apply", "Tap Time", "+ Line", "Paste", "Delete", "Split", "Merge", "Re-align Line",
                              "Re-align A-B", "Re-align All", "-50ms", "+50ms" })
    {
        const auto* b = content.findButton (text);
        ASSERT_NE (b, nullptr) << text;
        EXPECT_EQ (b->findColour (juce::TextButton::buttonColourId), palette.primaryAccent()) << text;
        EXPECT_EQ (b->findColour (juce::TextButton::textColourOffId), juce::Colours::white) << text;
    }
    EXPECT_EQ (content.findButton ("Paste")->getTooltip(),
               "Paste lyrics from clipboard (plain text or timed LRC/SRT/VTT)");
    auto& editor = content.getTextEditor();
    EXPECT_EQ (editor.findColour (juce::TextEditor::backgroundColourId), juce::Colours::black);
    EXPECT_EQ (editor.findColour (juce::TextEditor::outlineColourId), palette.primaryAccent().withAlpha (0.85f));
    EXPECT_EQ (editor.getTextToShowWhenEmpty(), "Type lyric line text and press Enter / Apply (or click + Line)...");
    EXPECT_EQ (content.getOffsetLabel().findColour (juce::Label::textColourId), juce::Colours::white.withAlpha (0.88f));

    // The panel background is painted edge to edge, inside rounded corners.
    const auto image = test::paintedComponent (content, test::sentinel);
    // The top-left corner lies outside the rounded corner and keeps the sentinel, while a point 3
    // pixels down in the middle is painted.
    EXPECT_EQ (image.getPixelAt (0, 0), test::sentinel);
    EXPECT_NE (image.getPixelAt (content.getWidth() / 2, 3), test::sentinel);
}

} // namespace
} // namespace cvt::tunewright
