// Alignment review dialog: the rows' labels and starting ticks (fresh, stale,
// a line no longer in the lyrics, no candidate), the time texts, the layout,
// what it paints, and its buttons: apply one line, apply all, nothing ticked,
// keep current, a line that cannot be matched and a candidate replaced while
// the dialog was open. Every application is one undo step that undo reverts,
// and lines that were not ticked never change.
#include "ui/review/AlignmentReviewDialog.h"
#include "ThemeTestSupport.h"

#include <vector>

namespace cvt::tunewright
{
namespace
{
constexpr double rate = 44100.0;

LyricLine line (const char* id, const char* text, std::optional<int64_t> start = {}, std::optional<int64_t> end = {})
{
    LyricLine l;
    l.id = id;
    l.text = text;
    l.startSample = start;
    l.endSample = end;
    l.timingLevel = start ? TimingLevel::Line : TimingLevel::Untimed;
    return l;
}

LyricLine proposal (const char* id, const char* text, int64_t start, std::optional<int64_t> end,
                    ReviewState review = ReviewState::Unreviewed)
{
    auto l = line (id, text, start, end);
    l.timingLevel = TimingLevel::Word;
    l.provenance = Provenance::Auto;
    l.reviewState = review;
    LyricWord w;
    w.text = juce::String (text).upToFirstOccurrenceOf (" ", false, false);
    w.startSample = start;
    w.endSample = start + 10000;
    l.words.push_back (w);
    return l;
}

// Same timing, text and review state: what the dialog may change.
::testing::AssertionResult sameLine (const LyricLine& a, const LyricLine& b)
{
    if (a.id == b.id && a.text == b.text && a.startSample == b.startSample && a.endSample == b.endSample
        && a.timingLevel == b.timingLevel && a.words.size() == b.words.size() && a.reviewState == b.reviewState
        && a.provenance == b.provenance && a.revision == b.revision)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.id << " \"" << a.text << "\" changed";
}

class AlignmentReview : public ::testing::Test
{
protected:
    AlignmentReview()
    {
        document.reset (rate);
        document.setLines ({ line ("line_1", "Hello world", 0, 44100),
                             line ("line_2", "Second line", 88200, 132300),
                             line ("line_3", "Third"),
                             line ("line_4", "Not proposed", 300000, 310000) });
        proposed = { proposal ("line_1", "Hello world", 22050, 66150),
                     proposal ("line_2", "Second lime", 92610, 141120),
                     proposal ("line_3", "Third", 176400, 220500, ReviewState::NeedsReview),
                     proposal ("line_gone", "Lost line", 264600, std::nullopt) };
        document.storeAlignmentCandidate (7, document.getRevision(), proposed);
        linesBefore = document.getState().lines;
    }

    std::unique_ptr<AlignmentReviewComponent> open()
    {
        auto c = std::make_unique<AlignmentReviewComponent> (
            document, [this] (const juce::String& m, bool e) { messages.push_back ({ m, e }); });
        c->onCloseRequested = [this] { ++closes; };
        return c;
    }

    const LyricLine& docLine (size_t i) const { return document.getState().lines[i]; }

    SongDocument document;
    std::vector<LyricLine> proposed;
    std::vector<LyricLine> linesBefore;
    std::vector<std::pair<juce::String, bool>> messages;
    int closes = 0;
};

TEST (AlignmentReviewTime, FormatsStartAndEndInSecondsWithTwoDecimals)
{
    struct Case { std::optional<int64_t> start, end; double rate; const char* expected; };
    const Case cases[] {
        { std::nullopt, 44100, rate, "--" },
        { 66150, std::nullopt, rate, "1.50s" },
        { 551250, 672525, rate, "12.50s..15.25s" },
        { 0, 0, rate, "0.00s..0.00s" },
        { 150, std::nullopt, 0.0, "150.00s" },     // a rate below 1 counts as 1
        { 48000, 96000, 48000.0, "1.00s..2.00s" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (formatAlignmentReviewTime (line ("l", "t", c.start, c.end), c.rate), c.expected);
}

TEST_F (AlignmentReview, RowsShowCurrentBesideProposedTimingAndMarkWhatNeedsAttention)
{
    auto dialog = open();
    EXPECT_EQ (dialog->getHeaderLabel().getText(), "Compare current vs proposed timings and choose lines to update:");
    EXPECT_EQ (dialog->getHeaderLabel().findColour (juce::Label::textColourId), juce::Colours::white);
    EXPECT_TRUE (dialog->getApplyButton().isEnabled());

    struct Expected { const char* id; const char* label; bool ticked; };
    const Expected expected[] {
        { "line_1", "[0.00s..1.00s -> 0.50s..1.50s] Hello world", true },
        { "line_2", "[2.00s..3.00s -> 2.10s..3.20s] [NeedsReview] [Text changed] Second line", false },
        { "line_3", "[-- -> 4.00s..5.00s] [NeedsReview] Third", true },
        // No longer in the document: "--" and the proposed text stand in for the current ones.
        { "line_gone", "[-- -> 6.00s] Lost line", true },
    };
    ASSERT_EQ (dialog->getNumRows(), 4);
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (expected[i].id);
        EXPECT_EQ (dialog->getRow (i).lineId, expected[i].id);
        EXPECT_EQ (dialog->getRowToggle (i).getButtonText(), expected[i].label);
        EXPECT_EQ (dialog->getRowToggle (i).getToggleState(), expected[i].ticked);
        EXPECT_EQ (dialog->getRowToggle (i).getParentComponent(), &dialog->getRowHolder());
    }

    // The tooltip says how far the line moves and what differs.
    EXPECT_EQ (dialog->getRow (0).detail, "Start moves +0.50s, end moves +0.50s.\nProposed: 1 timed word.");
    EXPECT_TRUE (dialog->getRow (1).detail.contains ("Aligned text: \"Second lime\" (the current text is kept)."));
    EXPECT_TRUE (dialog->getRow (2).detail.startsWith ("The line has no timing yet; it would start at 4.00s."));
    EXPECT_TRUE (dialog->getRow (3).detail.startsWith ("This line is no longer in the lyrics"));
    EXPECT_EQ (dialog->getRowToggle (0).getTooltip(), dialog->getRow (0).detail);
}

TEST_F (AlignmentReview, StaleCandidateWarnsAndStartsWithEveryRowUnticked)
{
    document.updateLineText (3, "Not proposed either");   // any recorded edit makes it stale
    auto dialog = open();

    EXPECT_EQ (dialog->getHeaderLabel().getText(),
               "Stale candidate: lyric text changed since alignment started (rev "
                   + juce::String ((juce::uint64) dialog->getCandidate()->textRevision) + " vs current "
                   + juce::String ((juce::uint64) document.getRevision()) + "). Review each line carefully.");
    EXPECT_EQ (dialog->getHeaderLabel().findColour (juce::Label::textColourId), juce::Colours::orange);
    ASSERT_EQ (dialog->getNumRows(), 4);
    for (int i = 0; i < dialog->getNumRows(); ++i)
    {
        EXPECT_FALSE (dialog->getRowToggle (i).getToggleState()) << i;
        EXPECT_TRUE (dialog->getRowToggle (i).getButtonText().contains ("] [NeedsReview] ")) << i;
    }
    EXPECT_EQ (dialog->getRowToggle (0).getButtonText(), "[0.00s..1.00s -> 0.50s..1.50s] [NeedsReview] Hello world");
}

TEST_F (AlignmentReview, WithoutCandidateThereIsNothingToApply)
{
    for (bool emptyCandidate : { false, true })
    {
        if (emptyCandidate)
            document.storeAlignmentCandidate (1, document.getRevision(), {});
        else
            document.clearAlignmentCandidate();
        auto dialog = open();
        EXPECT_EQ (dialog->getHeaderLabel().getText(), "No pending alignment candidate to review.");
        EXPECT_EQ (dialog->getNumRows(), 0);
        EXPECT_FALSE (dialog->getApplyButton().isEnabled());
    }
}

TEST_F (AlignmentReview, ApplyingOneLineChangesOnlyThatLineInOneUndoStep)
{
    auto dialog = open();
    const auto undoDepth = document.getUndoStack().size();

    dialog->getSelectNoneButton().onClick();
    dialog->getRowToggle (0).setToggleState (true, juce::dontSendNotification);
    dialog->getApplyButton().onClick();

    ASSERT_EQ (messages.size(), 1u);
    EXPECT_EQ (messages[0].first, "Applied alignment to 1 line(s).");
    EXPECT_FALSE (messages[0].second);
    EXPECT_EQ (closes, 1);

    EXPECT_EQ (docLine (0).startSample, 22050);
    EXPECT_EQ (docLine (0).endSample, 66150);
    EXPECT_EQ (docLine (0).timingLevel, TimingLevel::Word);
    EXPECT_EQ (docLine (0).words.size(), 1u);
    EXPECT_EQ (docLine (0).provenance, Provenance::Auto);
    for (size_t i = 1; i < linesBefore.size(); ++i)
        EXPECT_TRUE (sameLine (docLine (i), linesBefore[i]));

    // The rest stays pending for a later review.
    ASSERT_TRUE (document.getAlignmentCandidate().has_value());
    EXPECT_EQ (document.getAlignmentCandidate()->proposedLines.size(), 3u);

    EXPECT_EQ (document.getUndoStack().size(), undoDepth + 1);
    ASSERT_TRUE (document.undo());
    for (size_t i = 0; i < linesBefore.size(); ++i)
        EXPECT_TRUE (sameLine (docLine (i), linesBefore[i]));
    ASSERT_TRUE (document.getAlignmentCandidate().has_value());
    EXPECT_EQ (document.getAlignmentCandidate()->proposedLines.size(), 4u);
}

TEST_F (AlignmentReview, ApplyingAllLinesTakesEveryTimingKeepsTheTextsAndIsOneUndoStep)
{
    auto dialog = open();
    const auto undoDepth = document.getUndoStack().size();

    dialog->getSelectAllButton().onClick();
    for (int i = 0; i < dialog->getNumRows(); ++i)
        EXPECT_TRUE (dialog->getRowToggle (i).getToggleState());
    dialog->getApplyButton().onClick();

    ASSERT_EQ (messages.size(), 1u);
    EXPECT_EQ (messages[0].first, "Applied alignment to 4 line(s).");
    EXPECT_EQ (closes, 1);
    EXPECT_EQ (docLine (0).startSample, 22050);
    EXPECT_EQ (docLine (1).startSample, 92610);
    EXPECT_EQ (docLine (1).text, "Second line");          // the user's text stays
    EXPECT_EQ (docLine (1).reviewState, ReviewState::NeedsReview);
    EXPECT_EQ (docLine (2).startSample, 176400);
    EXPECT_TRUE (sameLine (docLine (3), linesBefore[3]));   // never proposed
    EXPECT_FALSE (document.getAlignmentCandidate().has_value());

    EXPECT_EQ (document.getUndoStack().size(), undoDepth + 1);
    ASSERT_TRUE (document.undo());
    for (size_t i = 0; i < linesBefore.size(); ++i)
        EXPECT_TRUE (sameLine (docLine (i), linesBefore[i]));
    EXPECT_TRUE (document.getAlignmentCandidate().has_value());
}

TEST_F (AlignmentReview, NothingTickedKeepsTimingsAndTheCandidate)
{
    auto dialog = open();
    const auto revision = document.getRevision();
    dialog->getSelectNoneButton().onClick();
    dialog->getApplyButton().onClick();

    ASSERT_EQ (messages.size(), 1u);
    EXPECT_EQ (messages[0], std::make_pair (juce::String ("No lines selected; kept current timings."), false));
    EXPECT_EQ (closes, 1);
    EXPECT_EQ (document.getRevision(), revision);
    ASSERT_TRUE (document.getAlignmentCandidate().has_value());
    EXPECT_EQ (document.getAlignmentCandidate()->proposedLines.size(), 4u);
}

TEST_F (AlignmentReview, KeepCurrentDropsTheCandidateAndTouchesNoLine)
{
    auto dialog = open();
    const auto revision = document.getRevision();
    dialog->getKeepCurrentButton().onClick();

    ASSERT_EQ (messages.size(), 1u);
    EXPECT_EQ (messages[0], std::make_pair (juce::String ("Kept current timings."), false));
    EXPECT_EQ (closes, 1);
    EXPECT_FALSE (document.getAlignmentCandidate().has_value());
    EXPECT_EQ (document.getRevision(), revision);
    for (size_t i = 0; i < linesBefore.size(); ++i)
        EXPECT_TRUE (sameLine (docLine (i), linesBefore[i]));
}

TEST_F (AlignmentReview, LineNoLongerInTheDocumentCannotBeMatched)
{
    auto dialog = open();
    dialog->getSelectNoneButton().onClick();
    dialog->getRowToggle (3).setToggleState (true, juce::dontSendNotification);
    dialog->getApplyButton().onClick();

    ASSERT_EQ (messages.size(), 1u);
    EXPECT_EQ (messages[0],
               std::make_pair (juce::String ("Could not match selected alignment lines to current document."), true));
    EXPECT_EQ (closes, 1);
    EXPECT_FALSE (document.canRedo());
    for (size_t i = 0; i < linesBefore.size(); ++i)
        EXPECT_TRUE (sameLine (docLine (i), linesBefore[i]));
    EXPECT_EQ (document.getAlignmentCandidate()->proposedLines.size(), 4u);
}

// A new alignment replaced the candidate after the dialog opened: the user
// never saw its timings, so they are neither applied nor thrown away.
TEST_F (AlignmentReview, CandidateReplacedWhileOpenIsNeitherAppliedNorDropped)
{
    auto dialog = open();
    auto newer = proposed;
    newer[0].startSample = 30000;
    document.storeAlignmentCandidate (8, document.getRevision(), newer);

    dialog->getApplyButton().onClick();
    ASSERT_EQ (messages.size(), 1u);
    EXPECT_TRUE (messages[0].second);
    EXPECT_TRUE (messages[0].first.startsWith ("The pending alignment changed while this dialog was open"));
    for (size_t i = 0; i < linesBefore.size(); ++i)
        EXPECT_TRUE (sameLine (docLine (i), linesBefore[i]));

    auto another = open();
    document.storeAlignmentCandidate (9, document.getRevision(), proposed);
    another->getKeepCurrentButton().onClick();
    ASSERT_TRUE (document.getAlignmentCandidate().has_value());
    EXPECT_EQ (document.getAlignmentCandidate()->songRevision, 9u);
}

TEST_F (AlignmentReview, ClosesWithoutTouchingTheDocumentOnceItsOwnerIsGone)
{
    auto dialog = open();
    auto owner = std::make_unique<juce::Component>();
    dialog->closeWhenDeleted (*owner);
    owner.reset();
    EXPECT_EQ (closes, 1);

    dialog->getSelectAllButton().onClick();
    dialog->getApplyButton().onClick();
    dialog->getKeepCurrentButton().onClick();
    EXPECT_TRUE (messages.empty());
    EXPECT_TRUE (document.getAlignmentCandidate().has_value());
    for (size_t i = 0; i < linesBefore.size(); ++i)
        EXPECT_TRUE (sameLine (docLine (i), linesBefore[i]));
}

TEST_F (AlignmentReview, LaysOutHeaderRowsAndButtons)
{
    auto dialog = open();
    EXPECT_EQ (dialog->getBounds(), juce::Rectangle<int> (0, 0, 680, 420));
    EXPECT_EQ (dialog->getHeaderLabel().getBounds(), juce::Rectangle<int> (12, 12, 656, 42));
    EXPECT_EQ (dialog->getViewport().getBounds(), juce::Rectangle<int> (12, 60, 656, 306));
    EXPECT_EQ (dialog->getSelectAllButton().getBounds(), juce::Rectangle<int> (12, 374, 90, 34));
    EXPECT_EQ (dialog->getSelectNoneButton().getBounds(), juce::Rectangle<int> (108, 374, 96, 34));
    EXPECT_EQ (dialog->getApplyButton().getBounds(), juce::Rectangle<int> (498, 374, 170, 34));
    EXPECT_EQ (dialog->getKeepCurrentButton().getBounds(), juce::Rectangle<int> (380, 374, 110, 34));
    for (int k = 0; k < dialog->getNumRows(); ++k)
        EXPECT_EQ (dialog->getRowToggle (k).getBounds(), juce::Rectangle<int> (4, 28 * k, 632, 26));
    EXPECT_EQ (dialog->getRowHolder().getBounds().getWidth(), 640);
    EXPECT_EQ (dialog->getRowHolder().getHeight(), 112);

    // Narrow: the rows keep a usable width and the viewport scrolls sideways.
    dialog->setSize (300, 200);
    EXPECT_EQ (dialog->getRowToggle (0).getWidth(), 416 - 24);
    EXPECT_EQ (dialog->getRowHolder().getWidth(), 400);
    EXPECT_LE (dialog->getKeepCurrentButton().getRight(), dialog->getApplyButton().getX());
}

TEST_F (AlignmentReview, PaintsTheHeaderInItsWarningColourAndTheTicks)
{
    const auto countPixels = [] (const juce::Image& image, juce::Rectangle<int> area, auto&& predicate)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += predicate (image.getPixelAt (x, y)) ? 1 : 0;
        return n;
    };
    const auto orangeish = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 100 && c.getGreen() < 190 && c.getBlue() < 60; };
    const auto whiteish = [] (juce::Colour c) { return c.getRed() > 220 && c.getGreen() > 220 && c.getBlue() > 220; };

    auto fresh = open();
    const auto freshImage = test::paintedComponent (*fresh);
    const auto header = fresh->getHeaderLabel().getBounds();
    EXPECT_TRUE (test::coloursNear (freshImage.getPixelAt (2, 2), ThemePalette().panelRaised));
    EXPECT_GT (countPixels (freshImage, header, whiteish), 50);
    EXPECT_EQ (countPixels (freshImage, header, orangeish), 0);

    // Ticked rows draw a white tick in their box; an unticked row does not.
    const auto rowArea = [&] (int k)
    {
        const auto toggle = fresh->getRowToggle (k).getBounds().translated (fresh->getViewport().getX(),
                                                                           fresh->getViewport().getY());
        return toggle.withWidth (toggle.getHeight());
    };
    EXPECT_GT (countPixels (freshImage, rowArea (0), whiteish), 5);
    EXPECT_EQ (countPixels (freshImage, rowArea (1), whiteish), 0);

    document.setGlobalLyricOffsetSamples (100);
    auto stale = open();
    const auto staleImage = test::paintedComponent (*stale);
    EXPECT_GT (countPixels (staleImage, header, orangeish), 50);
}

TEST_F (AlignmentReview, DialogOptionsOwnTheComponentAndCanBeClosedWithEscape)
{
    ThemePalette palette;
    palette.panelRaised = juce::Colour (0xff223344);
    juce::DialogWindow::LaunchOptions options;
    auto& made = AlignmentReviewComponent::fillDialogOptions (options, document, {}, palette, nullptr);
    EXPECT_EQ (options.dialogTitle, "Review Re-aligned Lyrics (Current -> Proposed)");
    EXPECT_EQ (options.dialogBackgroundColour, palette.panelRaised);
    EXPECT_TRUE (options.useNativeTitleBar);
    EXPECT_TRUE (options.resizable);
    EXPECT_TRUE (options.escapeKeyTriggersCloseButton);
    EXPECT_TRUE (options.content.willDeleteObject());
    auto* content = dynamic_cast<AlignmentReviewComponent*> (options.content.get());
    ASSERT_EQ (content, &made);
    EXPECT_EQ (content->getWidth(), 680);
    EXPECT_EQ (content->getHeight(), 420);
    EXPECT_EQ (content->getNumRows(), 4);
}

} // namespace
} // namespace cvt::tunewright
