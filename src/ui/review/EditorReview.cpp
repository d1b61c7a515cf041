// The main editor's way into the alignment review dialog: from the compact
// menu's "Review Pending Alignment..." and after a successful re-alignment.
#include "ui/review/AlignmentReviewDialog.h"
#include "ui/editor/PluginEditor.h"

namespace cvt::tunewright
{

void TunewrightAudioProcessorEditor::openAlignmentReviewDialog()
{
    auto& document = processor.getDocument();
    const auto candidate = document.getAlignmentCandidate();
    if (! candidate || candidate->proposedLines.empty())
    {
        showStatusBanner ("No pending alignment candidate to review.", false);
        return;
    }

    SafeEditor editor (this);
    juce::DialogWindow::LaunchOptions options;
    auto& content = AlignmentReviewComponent::fillDialogOptions (
        options, document,
        [editor] (const juce::String& message, bool isError)
        {
            if (editor != nullptr)
                editor->showStatusBanner (message, isError);
        },
        palette, this);

    // The dialog edits the processor's document; it must not outlive the
    // editor that opened it.
    content.closeWhenDeleted (*this);
    options.launchAsync();
}

} // namespace cvt::tunewright
