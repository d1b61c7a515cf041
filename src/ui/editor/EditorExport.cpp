// "Export Audio…": the editor's part of an export. What the player plays now
// (speed, transpose, formants, the mix, the output gain) is taken when the
// user presses Export; the render runs on the export job's thread with its own
// copies of the files, so playback goes on undisturbed.
#include "ui/editor/PluginEditor.h"

namespace cvt::tunewright
{

void TunewrightAudioProcessorEditor::openExportAudioDialog()
{
    const auto snapshot = processor.getEngine().getSnapshot();
    const bool loopSet = snapshot.loopEndSample > snapshot.loopStartSample;
    auto dialog = std::make_unique<ExportAudioDialog> (loopSet, lastExportChoices);
    SafeEditor safe (this);
    juce::Component::SafePointer<ExportAudioDialog> self (dialog.get());
    dialog->onExport = [safe, self] (const ExportChoices& choices) {
        if (self != nullptr)
            if (auto* box = self->findParentComponentOfClass<juce::CallOutBox>())
                box->dismiss();
        if (safe != nullptr)
            safe->chooseExportDestination (choices);
    };
    juce::CallOutBox::launchAsynchronously (std::move (dialog), getLocalArea (&menuButton, menuButton.getLocalBounds()),
                                            this);
}

void TunewrightAudioProcessorEditor::chooseExportDestination (const ExportChoices& choices)
{
    lastExportChoices = choices;
    const auto song = processor.getEngine().getSong();
    const auto name = (song != nullptr ? juce::File (song->path).getFileNameWithoutExtension() : juce::String ("export"))
                      + (choices.loop ? " (loop)" : "") + exportFileExtension (choices.format);
    const auto folder = song != nullptr && juce::File (song->path).getParentDirectory().isDirectory()
                            ? juce::File (song->path).getParentDirectory()
                            : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    SafeEditor safe (this);
    runChooser ({ "Export Audio", folder.getChildFile (name), exportChooserPattern (choices.format),
                  juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                      | juce::FileBrowserComponent::warnAboutOverwriting },
                [safe, choices] (const juce::Array<juce::File>& files) {
                    if (safe != nullptr && ! files.isEmpty() && files.getFirst() != juce::File())
                        safe->startExport (choices, files.getFirst().withFileExtension (exportFileExtension (choices.format)));
                });
}

void TunewrightAudioProcessorEditor::startExport (const ExportChoices& choices, const juce::File& destination)
{
    auto& engine = processor.getEngine();
    ExportRequest request;
    request.settings = renderSettingsOf (engine);
    request.format = choices.format;
    request.destination = destination;
    if (request.settings.song == nullptr || request.settings.song->numSamples <= 0)
    {
        showStatusBanner ("Load a song before exporting.", true);
        return;
    }
    if (choices.loop)
    {
        const auto snapshot = engine.getSnapshot();
        request.settings.loop = true;
        request.settings.loopStart = snapshot.loopStartSample;
        request.settings.loopEnd = snapshot.loopEndSample;
        request.settings.repeats = choices.repeats;
    }
    if (! exportJob.start (std::move (request)))
    {
        showStatusBanner ("An export is already running.", true);
        return;
    }
    updateExportStrip();
}

void TunewrightAudioProcessorEditor::updateExportStrip()
{
    if (exportJob.isRunning())
    {
        exportStrip.show (exportJob.getDestination().getFileName(), exportJob.getProgress(), "Exporting");
        exportStrip.toFront (false);
        return;
    }
    if (exportStrip.isVisible())
        exportStrip.setVisible (false);
    if (const auto outcome = exportJob.takeOutcome())
    {
        if (outcome->ok)
            showStatusBanner ("Exported: " + exportJob.getDestination().getFileName(), false);
        else if (outcome->cancelled)
            showStatusBanner ("Export cancelled; no file was written.", false);
        else
            showStatusBanner ("Export failed: " + outcome->error, true);
    }
}

} // namespace cvt::tunewright
