// AlignmentReviewComponent: the content of the alignment review dialog. When a
// lyric alignment could not be applied directly, the document keeps it as its
// alignment candidate; this component lists each proposed line with its
// current and proposed timing, lets the user tick the lines to take and
// applies them to the document in one undoable step, or keeps the current
// timings and drops the candidate. The main editor opens it in a dialog window
// (openAlignmentReviewDialog, EditorReview.cpp); tests build it directly.
#pragma once

#include "document/SongDocument.h"
#include "ui/review/AlignmentReviewDialogRows.h"
#include "ui/theme/NeonLookAndFeel.h"
#include "ui/theme/ThemePalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace cvt::tunewright
{

class AlignmentReviewComponent final : public juce::Component,
                                       private juce::ComponentListener
{
public:
    // message, isError: the editor shows it as an error or info banner.
    using DoneCallback = std::function<void (const juce::String& message, bool isError)>;

    static constexpr int defaultWidth = 680;
    static constexpr int defaultHeight = 420;
    static constexpr const char* windowTitle = "Review Re-aligned Lyrics (Current -> Proposed)";

    // Takes a copy of the document's candidate now; the rows show that copy.
    AlignmentReviewComponent (SongDocument& document, DoneCallback onDone, const ThemePalette& palette = {});
    ~AlignmentReviewComponent() override;

    // The dialog closes (without touching the document) when owner is deleted:
    // the editor watches over the document the dialog edits.
    void closeWhenDeleted (juce::Component& owner);

    // Called instead of closing the dialog window that holds the component,
    // when set (tests; a host that is not a dialog window).
    std::function<void()> onCloseRequested;

    // The buttons' actions.
    void selectAll();
    void selectNone();
    void applySelected();
    void keepCurrent();

    // Fills in the options of a dialog window that owns a new component:
    // title, size, background, native title bar, resizable, Escape closes,
    // centred on centreAround; launchAsync() on them shows it. Returns the
    // new component.
    static AlignmentReviewComponent& fillDialogOptions (juce::DialogWindow::LaunchOptions& options,
                                                        SongDocument& document, DoneCallback onDone,
                                                        const ThemePalette& palette, juce::Component* centreAround);

    void paint (juce::Graphics& g) override;
    void resized() override;

    // For tests.
    int getNumRows() const noexcept { return (int) rows.size(); }
    const AlignmentReviewRow& getRow (int index) const { return rows[(size_t) index].info; }
    juce::ToggleButton& getRowToggle (int index) { return *rows[(size_t) index].toggle; }
    const std::optional<AlignmentCandidate>& getCandidate() const noexcept { return candidate; }
    juce::Label& getHeaderLabel() noexcept { return headerLabel; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::Component& getRowHolder() noexcept { return rowHolder; }
    juce::TextButton& getSelectAllButton() noexcept { return selectAllButton; }
    juce::TextButton& getSelectNoneButton() noexcept { return selectNoneButton; }
    juce::TextButton& getApplyButton() noexcept { return applyButton; }
    juce::TextButton& getKeepCurrentButton() noexcept { return keepCurrentButton; }

private:
    struct RowEntry
    {
        AlignmentReviewRow info;
        std::unique_ptr<juce::ToggleButton> toggle;
    };

    void buildRows();
    void layoutRows();
    bool documentStillHoldsShownProposal (const juce::StringArray& ids) const;
    void finish (const juce::String& message, bool isError);
    void closeWindow();
    void componentBeingDeleted (juce::Component& component) override;

    // Declared first so that it outlives every child drawn with it.
    NeonButtonLookAndFeel lookAndFeel;
    ThemePalette palette;
    SongDocument& document;
    DoneCallback onDone;
    std::optional<AlignmentCandidate> candidate;
    juce::Component::SafePointer<juce::Component> owner;
    bool ownerGone = false;

    juce::Label headerLabel;
    juce::Viewport viewport;
    juce::Component rowHolder;
    std::vector<RowEntry> rows;
    juce::TextButton selectAllButton { "Select All" };
    juce::TextButton selectNoneButton { "Select None" };
    juce::TextButton applyButton { "Apply selected changes" };
    juce::TextButton keepCurrentButton { "Keep current" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlignmentReviewComponent)
};

} // namespace cvt::tunewright
