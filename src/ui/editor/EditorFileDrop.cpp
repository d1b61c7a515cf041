#include "ui/editor/EditorFileDrop.h"

#include "app/OpenableFiles.h"
#include "ui/editor/PluginEditor.h"

#include <utility>

namespace cvt::tunewright
{

FileDropPlan planFileDrop (const juce::StringArray& paths, const std::function<bool (const juce::File&)>& isLyricFile)
{
    FileDropPlan plan;
    bool stemDrop = false;
    bool lyricChosen = false;
    for (const auto& path : paths)
    {
        const juce::File file (path);
        if (! lyricChosen && isLyricFile && isLyricFile (file))
        {
            plan.lyricFile = file;
            lyricChosen = true;
        }
        else if (file.isDirectory())
        {
            plan.audio.add (file);
            stemDrop = true;
        }
        else if (file.existsAsFile() && hasOpenableAudioExtension (file))
        {
            plan.audio.add (file);
        }
    }

    if (stemDrop || plan.audio.size() >= 2)
        plan.kind = FileDropPlan::Kind::stems;
    else if (lyricChosen && plan.lyricFile.existsAsFile())
        plan.kind = FileDropPlan::Kind::lyrics;
    else if (plan.audio.size() == 1)
        plan.kind = FileDropPlan::Kind::song;
    return plan;
}

bool isInterestingDrop (const juce::StringArray& paths, const std::function<bool (const juce::String&)>& isLyricExtension)
{
    for (const auto& path : paths)
    {
        const juce::File file (path);
        if (file.isDirectory() || hasOpenableAudioExtension (file)
            || (isLyricExtension && isLyricExtension (file.getFileExtension().toLowerCase())))
            return true;
    }
    return false;
}

bool TunewrightAudioProcessorEditor::isInterestedInFileDrag (const juce::StringArray& paths)
{
    return isInterestingDrop (paths, &TunewrightAudioProcessor::isLyricFileExtension);
}

void TunewrightAudioProcessorEditor::filesDropped (const juce::StringArray& paths, int, int)
{
    const auto plan = planFileDrop (paths, &TunewrightAudioProcessor::isLyricFile);
    switch (plan.kind)
    {
        case FileDropPlan::Kind::stems:
            importMultipleStemFiles (plan.audio);
            break;
        case FileDropPlan::Kind::lyrics:
        {
            juce::String error;
            if (processor.importLyricsFile (plan.lyricFile, error))
                showStatusBanner ("Imported lyrics: " + plan.lyricFile.getFileName(), false);
            else
                showStatusBanner (error, true);
            break;
        }
        case FileDropPlan::Kind::song:
            handleSelectedAudioFile (plan.audio.getFirst());
            break;
        case FileDropPlan::Kind::nothing:
            break;
    }
}

void TunewrightAudioProcessorEditor::openFiles (const juce::StringArray& paths)
{
    // Files given at start-up or handed over wait for the answer about the
    // previous session, then open through the usual questions.
    if (processor.isAutosaveHeldForStartupRecovery())
    {
        filesAwaitingRecovery.addArray (paths);
        return;
    }
    // Opening the song that is already open (double-clicked again, or given
    // again after its session was recovered) keeps the session as it is.
    const auto songPath = processor.getSongPath();
    if (paths.size() == 1 && songPath.isNotEmpty() && juce::File::isAbsolutePath (paths[0])
        && juce::File (paths[0]) == juce::File (songPath))
    {
        showStatusBanner (juce::File (songPath).getFileName() + " is already open.", false);
        return;
    }
    if (paths.size() == 1 && juce::File (paths[0]).hasFileExtension ("twsession"))
        openSessionFile (juce::File (paths[0]));
    else
        filesDropped (paths, 0, 0);
}

void TunewrightAudioProcessorEditor::readAudioAhead (const juce::Array<juce::File>& files, std::function<void()> then,
                                                     std::function<void()> onCancelled)
{
    if (files.isEmpty())
    {
        then();
        return;
    }
    SafeEditor safe (this);
    processor.getMediaPreloader().readAhead (files, [safe, then, onCancelled] (bool completed)
    {
        if (safe == nullptr)
            return;
        safe->loadingStrip.setVisible (false);
        if (! completed)
        {
            safe->showStatusBanner (AudioFileLoader::cancelledMessage, false);
            if (onCancelled)
                onCancelled();
            return;
        }
        then();
        if (safe != nullptr)
            safe->processor.getMediaPreloader().forgetUnused();
    });
    loadingStrip.show (files.getFirst().getFileName(), 0.0f);
    loadingStrip.toFront (false);
}

void TunewrightAudioProcessorEditor::openFilesAwaitingRecovery()
{
    const auto waiting = std::exchange (filesAwaitingRecovery, {});
    if (! waiting.isEmpty())
        openFiles (waiting);
}

} // namespace cvt::tunewright
