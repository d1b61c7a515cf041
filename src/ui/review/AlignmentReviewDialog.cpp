/*
 * Shows one ticking row per line of the document's alignment candidate and either applies the
 * ticked lines or drops the candidate. The constructor copies the candidate, and buildRows turns
 * that copy into toggles inside a scrolling holder. Apply and Keep both read the document's live
 * candidate again and compare its revisions with the copy before they touch anything. Every exit
 * goes through finish, which reports through onDone and then calls closeWindow. closeWindow either
 * calls onCloseRequested or ends the modal state of the enclosing DialogWindow.
 */
#include "ui/review/AlignmentReviewDialog.h"

#include <algorithm>

namespace cvt::tunewright
{
namespace
{
// Rows start every 28 pixels but are 26 tall, so there is a 2-pixel gap between them; row k starts
// at y = 28 * k.
constexpr int rowPitch = 28;
constexpr int rowHeight = 26;
// Floor on the width used for row layout: a viewport narrower than this still lays rows out as if
// it were 416 wide.
constexpr int minimumRowsWidth = 416;
} // namespace

// The copy in candidate is what the rows show, and applySelected and keepCurrent later compare the
// document against it.
AlignmentReviewComponent::AlignmentReviewComponent (SongDocument& doc, DoneCallback done, const ThemePalette& p)
    : lookAndFeel (p), palette (p), document (doc), onDone (std::move (done)), candidate (doc.getAlignmentCandidate())
{
    // Children added below inherit this look and feel; the destructor sets it back to nullptr
    // before the lookAndFeel member is destroyed.
    setLookAndFeel (&lookAndFeel);

    headerLabel.setFont (juce::FontOptions (13.5f, juce::Font::bold));
    headerLabel.setJustificationType (juce::Justification::centredLeft);
    // A scale of 1 means the header text is never squeezed horizontally to fit.
    headerLabel.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (headerLabel);

    // false: the viewport does not delete rowHolder, which is a member of this component.
    viewport.setViewedComponent (&rowHolder, false);
    // Vertical scroll bar only.
    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    for (auto* button : { &selectAllButton, &selectNoneButton, &applyButton, &keepCurrentButton })
        addAndMakeVisible (button);
    selectAllButton.onClick = [this] { selectAll(); };
    selectNoneButton.onClick = [this] { selectNone(); };
    applyButton.onClick = [this] { applySelected(); };
    keepCurrentButton.onClick = [this] { keepCurrent(); };

    // Must run before setSize, because setSize calls resized, and resized lays out only the rows
    // that exist at that moment.
    buildRows();
    setSize (defaultWidth, defaultHeight);
}

AlignmentReviewComponent::~AlignmentReviewComponent()
{
    // owner is a SafePointer, so it is already null if the owner was deleted first.
    if (owner != nullptr)
        owner->removeComponentListener (this);
    for (auto& row : rows)
        rowHolder.removeChildComponent (row.toggle.get());
    setLookAndFeel (nullptr);
}

// A second call moves the listener to the new owner, so only one owner is watched at a time.
void AlignmentReviewComponent::closeWhenDeleted (juce::Component& ownerComponent)
{
    if (owner != nullptr)
        owner->removeComponentListener (this);
    owner = &ownerComponent;
    ownerComponent.addComponentListener (this);
}

// Clearing onDone keeps messages from reaching the deleted owner; ownerGone makes later Apply and
// Keep presses only close the window.
void AlignmentReviewComponent::componentBeingDeleted (juce::Component& component)
{
    component.removeComponentListener (this);
    ownerGone = true;
    onDone = nullptr;
    closeWindow();
}

void AlignmentReviewComponent::buildRows()
{
    const auto header = describeAlignmentReviewHeader (candidate, document.getRevision());
    headerLabel.setText (header.text, juce::dontSendNotification);
    headerLabel.setColour (juce::Label::textColourId, header.stale ? juce::Colours::orange : juce::Colours::white);
    // With nothing to review, Apply is disabled and no rows are built, so Select All and Select
    // None do nothing.
    applyButton.setEnabled (! header.empty);
    if (header.empty)
        return;

    // Dereferencing is safe here because header.empty is false only when a candidate with lines is
    // present.
    for (auto& info : buildAlignmentReviewRows (document.getState(), *candidate))
    {
        RowEntry entry;
        entry.toggle = std::make_unique<juce::ToggleButton> (info.label);
        entry.toggle->setToggleState (info.startsTicked, juce::dontSendNotification);
        entry.toggle->setTooltip (info.detail);
        // rowHolder only points to the toggle; the RowEntry's unique_ptr owns it.
        rowHolder.addAndMakeVisible (entry.toggle.get());
        // info is moved only after its label, ticked state and detail have been read.
        entry.info = std::move (info);
        rows.push_back (std::move (entry));
    }
}

void AlignmentReviewComponent::selectAll()
{
    for (auto& row : rows)
        row.toggle->setToggleState (true, juce::dontSendNotification);
}

void AlignmentReviewComponent::selectNone()
{
    for (auto& row : rows)
        row.toggle->setToggleState (false, juce::dontSendNotification);
}

// Returns false when either candidate is missing or its song or text revision differs. Otherwise
// each ticked line still held must be the same proposal. Example: with "a" and "b" ticked, if "a"
// is unchanged and "b" is gone, the result is true; if "a" now has a different end sample, it is
// false.
bool AlignmentReviewComponent::documentStillHoldsShownProposal (const juce::StringArray& ids) const
{
    const auto now = document.getAlignmentCandidate();
    if (! now || ! candidate || now->songRevision != candidate->songRevision
        || now->textRevision != candidate->textRevision)
        return false;

    // A proposal the user has not seen must not be applied under a line they
    // ticked. Lines already taken elsewhere (gone from the candidate) are fine:
    // the document passes over them.
    for (const auto& shown : candidate->proposedLines)
    {
        // Unticked lines are not applied, so changes to them do not matter.
        if (! ids.contains (shown.id))
            continue;
        for (const auto& held : now->proposedLines)
            if (held.id == shown.id && ! isSameAlignmentProposal (held, shown))
                return false;
    }
    return true;
}

void AlignmentReviewComponent::applySelected()
{
    // After the owner is deleted, the document is left untouched.
    if (ownerGone)
        return closeWindow();

    juce::StringArray ids;
    for (const auto& row : rows)
        if (row.toggle->getToggleState())
            ids.add (row.info.lineId);

    // Nothing ticked counts as info, not an error, and the candidate stays in the document.
    if (ids.isEmpty())
        return finish ("No lines selected; kept current timings.", false);

    if (! documentStillHoldsShownProposal (ids))
        return finish ("The pending alignment changed while this dialog was open, so nothing was applied. "
                       "Open the review again to see the new proposal.",
                       true);

    // The count in the message is the number of ticked rows, including rows whose line is no
    // longer in the document.
    if (document.applySelectedAlignedLines (ids))
        finish ("Applied alignment to " + juce::String (ids.size()) + " line(s).", false);
    else
        finish ("Could not match selected alignment lines to current document.", true);
}

void AlignmentReviewComponent::keepCurrent()
{
    if (ownerGone)
        return closeWindow();

    // Only the candidate that was shown is dropped; a newer one that arrived
    // while the dialog was open stays for its own review.
    const auto now = document.getAlignmentCandidate();
    // Both revisions must match the shown copy; otherwise the document's candidate is left in
    // place.
    if (now && candidate && now->songRevision == candidate->songRevision
        && now->textRevision == candidate->textRevision)
        document.clearAlignmentCandidate();
    finish ("Kept current timings.", false);
}

// Each exit from the dialog ends here: it sends the message first, then closes.
void AlignmentReviewComponent::finish (const juce::String& message, bool isError)
{
    // The callback may lead to this component's deletion; keep what is needed.
    auto done = onDone;
    // The SafePointer becomes null if the callback deleted this component, so closeWindow is not
    // called on freed memory.
    juce::Component::SafePointer<AlignmentReviewComponent> self (this);
    if (done)
        done (message, isError);
    if (self != nullptr)
        self->closeWindow();
}

void AlignmentReviewComponent::closeWindow()
{
    // onCloseRequested takes precedence over the dialog window.
    if (onCloseRequested)
    {
        onCloseRequested();
        return;
    }
    // Without a DialogWindow ancestor and without onCloseRequested, nothing closes.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (0);
}

AlignmentReviewComponent& AlignmentReviewComponent::fillDialogOptions (juce::DialogWindow::LaunchOptions& options,
                                                                       SongDocument& document, DoneCallback onDone,
                                                                       const ThemePalette& palette,
                                                                       juce::Component* centreAround)
{
    auto content = std::make_unique<AlignmentReviewComponent> (document, std::move (onDone), palette);
    content->setSize (defaultWidth, defaultHeight);
    // The reference is taken before release hands ownership to the options. It stays valid only
    // while the dialog holds the component.
    auto& component = *content;

    options.dialogTitle = windowTitle;
    options.dialogBackgroundColour = palette.panelRaised;
    options.content.setOwned (content.release());
    options.componentToCentreAround = centreAround;
    options.useNativeTitleBar = true;
    options.resizable = true;
    options.escapeKeyTriggersCloseButton = true;
    return component;
}

void AlignmentReviewComponent::paint (juce::Graphics& g)
{
    g.fillAll (palette.panelRaised);
    g.setColour (palette.panel);
    // A panel-coloured rounded backing, 2 pixels larger than the viewport on each side, frames the
    // row list.
    g.fillRoundedRectangle (viewport.getBounds().toFloat().expanded (2.0f), 4.0f);
}

void AlignmentReviewComponent::resized()
{
    // At the default 680x420, the header spans y 12 to 54. The buttons span y 374 to 408. The
    // viewport is 656x306 at y 60.
    auto area = getLocalBounds().reduced (12);
    headerLabel.setBounds (area.removeFromTop (42));
    area.removeFromTop (6);

    auto buttonRow = area.removeFromBottom (34);
    area.removeFromBottom (8);
    viewport.setBounds (area);

    selectAllButton.setBounds (buttonRow.removeFromLeft (90));
    buttonRow.removeFromLeft (6);
    selectNoneButton.setBounds (buttonRow.removeFromLeft (96));
    // Apply and Keep are taken from the right edge. At the default size, Apply spans x 498 to 668
    // and Keep spans x 380 to 490.
    applyButton.setBounds (buttonRow.removeFromRight (170));
    buttonRow.removeFromRight (8);
    keepCurrentButton.setBounds (buttonRow.removeFromRight (110));

    layoutRows();
}

void AlignmentReviewComponent::layoutRows()
{
    // Each toggle starts at x 4 and is w - 24 wide, inside a holder w - 16 wide, which leaves 4
    // pixels on the right. At the default viewport width of 656, toggles are 632 wide.
    const int w = std::max (viewport.getWidth(), minimumRowsWidth);
    for (size_t k = 0; k < rows.size(); ++k)
        rows[k].toggle->setBounds (4, rowPitch * (int) k, w - 24, rowHeight);
    // The holder is at least 100 tall even with no rows; 10 rows make it 280.
    rowHolder.setSize (w - 16, std::max (100, rowPitch * (int) rows.size()));
}

} // namespace cvt::tunewright
