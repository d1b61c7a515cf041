#include "ui/EditorFileDrop.h"

#include "lyricio/LyricDocumentImporter.h"
#include "ui/PluginEditor.h"

namespace cvt::tunewright
{

bool hasAudioFileExtension (const juce::File& file)
{
    static const juce::StringArray extensions { ".wav", ".aif", ".aiff", ".flac", ".mp3", ".m4a", ".aac" };
    return extensions.contains (file.getFileExtension().toLowerCase());
}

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
        else if (file.existsAsFile() && hasAudioFileExtension (file))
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
        if (file.isDirectory() || hasAudioFileExtension (file)
            || (isLyricExtension && isLyricExtension (file.getFileExtension().toLowerCase())))
            return true;
    }
    return false;
}

bool TunewrightAudioProcessorEditor::isInterestedInFileDrag (const juce::StringArray& paths)
{
    return isInterestingDrop (paths, [] (const juce::String& extension)
                              { return LyricDocumentImporter::isSupportedExtension (extension); });
}

void TunewrightAudioProcessorEditor::filesDropped (const juce::StringArray& paths, int, int)
{
    const auto plan = planFileDrop (paths, [] (const juce::File& file) { return LyricDocumentImporter::isSupportedFile (file); });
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
    if (paths.size() == 1 && juce::File (paths[0]).hasFileExtension ("twsession"))
        openSessionFile (juce::File (paths[0]));
    else
        filesDropped (paths, 0, 0);
}

} // namespace cvt::tunewright
