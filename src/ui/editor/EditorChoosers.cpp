// The editor's file choosers and what happens with the files they return:
// songs (with relinking of a missing recording), stems, lyrics and sessions.
#include "app/OpenableFiles.h"
#include "ui/editor/PluginEditor.h"

namespace cvt::tunewright
{

namespace
{
juce::File musicFolder() { return juce::File::getSpecialLocation (juce::File::userMusicDirectory); }
juce::File documentsFolder() { return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory); }

constexpr int openOneFile = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
constexpr int firstButton = 1;
} // namespace

void TunewrightAudioProcessorEditor::openLoadSongChooser()
{
    SafeEditor safe (this);
    runChooser ({ "Select an audio file to practise", musicFolder(), openableAudioPatterns(), openOneFile },
                [safe] (const juce::Array<juce::File>& files)
                {
                    if (safe != nullptr && ! files.isEmpty())
                        safe->handleSelectedAudioFile (files.getFirst());
                });
}

void TunewrightAudioProcessorEditor::loadSongAfterGuard (const juce::File& file, bool editsResolved,
                                                         const juce::String& successPrefix)
{
    SafeEditor safe (this);
    readAudioAhead ({ file }, [safe, file, editsResolved, successPrefix]
    {
        if (safe == nullptr)
            return;
        juce::String error;
        if (safe->processor.loadSongFile (file, error, ! editsResolved))
            safe->showStatusBanner (successPrefix + file.getFileName(), false);
        else
            safe->showStatusBanner (error, true);
    });
}

void TunewrightAudioProcessorEditor::handleSelectedAudioFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return;

    SafeEditor safe (this);
    if (processor.getRelinkMessage().isNotEmpty())
    {
        readAudioAhead ({ file }, [safe, file]
        {
            if (safe != nullptr)
                safe->relinkOrOfferNewSong (file);
        });
        return;
    }

    confirmBeforeSessionReplacementWithPolicy ([safe, file] (bool editsResolved)
    {
        if (safe != nullptr)
            safe->loadSongAfterGuard (file, editsResolved, "Loaded: ");
    });
}

void TunewrightAudioProcessorEditor::relinkOrOfferNewSong (const juce::File& file)
{
    SafeEditor safe (this);
    juce::String error;
    const auto result = processor.relinkSongFileChecked (file, error);
    if (result == TunewrightAudioProcessor::relinked)
    {
        showStatusBanner ("Relinked: " + file.getFileName(), false);
        return;
    }
    if (result == TunewrightAudioProcessor::couldNotLoad)
    {
        showStatusBanner (error, true);
        return;
    }
    if (! dialogs.showMessageBox)
        return;
    dialogs.showMessageBox (juce::MessageBoxOptions::makeOptionsOkCancel (
                                juce::MessageBoxIconType::WarningIcon, "Different Audio Recording Detected",
                                error + "\n\nKeep session metadata as-is, or treat this file as a new song "
                                        "(clearing timed lyrics & chords)?",
                                "Treat as New Song", "Keep Metadata", this),
                            [safe, file] (int answer)
                            {
                                if (safe == nullptr || answer != firstButton)
                                    return;
                                safe->confirmBeforeSessionReplacementWithPolicy ([safe, file] (bool editsResolved)
                                {
                                    if (safe != nullptr)
                                        safe->loadSongAfterGuard (file, editsResolved, "Loaded as new song: ");
                                });
                            });
}

void TunewrightAudioProcessorEditor::openSingleStemChooser (int slot)
{
    const auto name = slot >= 0 && slot < stemSlotCount ? stemSlotDefaultName (slot) : juce::String ("STEM");
    SafeEditor safe (this);
    runChooser ({ "Load " + name + " Stem", musicFolder(), openableAudioPatterns(), openOneFile },
                [safe, slot] (const juce::Array<juce::File>& files)
                {
                    if (safe == nullptr || files.isEmpty() || ! files.getFirst().existsAsFile())
                        return;
                    const auto file = files.getFirst();
                    safe->readAudioAhead ({ file }, [safe, slot, file]
                    {
                        if (safe == nullptr)
                            return;
                        auto& e = *safe;
                        juce::String error;
                        if (! e.processor.loadStemFile (slot, file, error))
                        {
                            e.showStatusBanner (error, true);
                            return;
                        }
                        e.timeline.setShowStemsView (true);
                        e.syncPresentationToProcessor();
                        e.showStatusBanner ("Loaded stem: " + file.getFileNameWithoutExtension() + " (click S to Solo)", false);
                    });
                });
}

void TunewrightAudioProcessorEditor::openImportAllStemsChooser()
{
    SafeEditor safe (this);
    runChooser ({ "Import Stems (select 1 stem, Cmd+A to select all up to 16 stems, or pick a stems folder)", musicFolder(),
                  openableAudioPatterns(),
                  juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                      | juce::FileBrowserComponent::canSelectDirectories
                      | juce::FileBrowserComponent::canSelectMultipleItems },
                [safe] (const juce::Array<juce::File>& files)
                {
                    if (safe != nullptr && ! files.isEmpty())
                        safe->importMultipleStemFiles (files);
                });
}

void TunewrightAudioProcessorEditor::importMultipleStemFiles (const juce::Array<juce::File>& files)
{
    SafeEditor safe (this);
    auto toRead = TunewrightAudioProcessor::stemFilesToImport (files);
    toRead.removeRange (stemSlotCount, toRead.size());
    readAudioAhead (toRead, [safe, files]
    {
        if (safe != nullptr)
            safe->importReadStemFiles (files);
    });
}

void TunewrightAudioProcessorEditor::importReadStemFiles (const juce::Array<juce::File>& files)
{
    juce::String error;
    int count = 0;
    if (! processor.loadStemFiles (files, error, &count))
    {
        showStatusBanner (error, true);
        return;
    }
    timeline.setShowStemsView (true);
    syncPresentationToProcessor();
    showStatusBanner ("Imported " + juce::String (count)
                          + juce::String::fromUTF8 (" stem(s) in Stem Mix \xe2\x80\x94 click S on Guitar, Drums, Keys, or any stem to solo"),
                      false);
}

void TunewrightAudioProcessorEditor::openImportLyricsChooser()
{
    SafeEditor safe (this);
    runChooser ({ "Import lyrics or document (TXT, LRC, SRT, VTT, RTF, Word, PDF, Pages)", documentsFolder(),
                  "*.lrc;*.srt;*.vtt;*.txt;*.rtf;*.rtfd;*.doc;*.docx;*.pdf;*.pages;*.odt;*.html;*.htm", openOneFile },
                [safe] (const juce::Array<juce::File>& files)
                {
                    if (safe == nullptr || files.isEmpty() || ! files.getFirst().existsAsFile())
                        return;
                    const auto file = files.getFirst();
                    juce::String error;
                    if (safe->processor.importLyricsFile (file, error))
                        safe->showStatusBanner ("Imported lyrics: " + file.getFileName(), false);
                    else
                        safe->showStatusBanner (error, true);
                });
}

void TunewrightAudioProcessorEditor::openSaveSessionChooser (std::function<void()> then)
{
    SafeEditor safe (this);
    runChooser ({ "Save Practice Session", documentsFolder().getChildFile ("session.twsession"), "*.twsession",
                  juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                      | juce::FileBrowserComponent::warnAboutOverwriting },
                [safe, then] (const juce::Array<juce::File>& files)
                {
                    if (safe != nullptr && ! files.isEmpty() && files.getFirst() != juce::File())
                        safe->saveSessionTo (files.getFirst(), then);
                });
}

void TunewrightAudioProcessorEditor::openOpenSessionChooser()
{
    SafeEditor safe (this);
    runChooser ({ "Open Practice Session", documentsFolder(), "*.twsession", openOneFile },
                [safe] (const juce::Array<juce::File>& files)
                {
                    if (safe != nullptr && ! files.isEmpty() && files.getFirst().existsAsFile())
                        safe->openSessionFile (files.getFirst());
                });
}

void TunewrightAudioProcessorEditor::openSessionFile (const juce::File& file)
{
    // A file that cannot be read never gets as far as the save prompt.
    if (juce::String error; ! TunewrightAudioProcessor::canReadSessionFile (file, error))
    {
        showStatusBanner (error, true);
        return;
    }

    SafeEditor safe (this);
    confirmBeforeSessionReplacementWithPolicy ([safe, file] (bool editsResolved)
    {
        if (safe == nullptr)
            return;
        safe->readAudioAhead (TunewrightAudioProcessor::audioFilesNamedBy (file), [safe, file, editsResolved]
        {
            if (safe == nullptr)
                return;
            auto& ed = *safe;
            juce::String message;
            float hue = ed.palette.hue, brightness = ed.palette.brightness;
            if (! ed.processor.loadSessionFile (file, hue, brightness, message, ! editsResolved))
            {
                ed.showStatusBanner (message, true);
                return;
            }
            ed.palette.hue = hue;
            ed.palette.brightness = brightness;
            ed.applySettingsAndPresentationFromProcessor();
            if (message.isNotEmpty())
                ed.showStatusBanner (message, true);
            else
                ed.showStatusBanner ("Loaded session: " + file.getFileName(), false);
        });
    });
}

} // namespace cvt::tunewright
