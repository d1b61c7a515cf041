// Importing lyrics into the document (a file the user chose, or the lyric
// file beside a song) and exporting them.
#include "app/PluginProcessor.h"

#include "lyricio/LyricDocumentImporter.h"
#include "lyricio/LyricFormats.h"
#include "lyricio/LyricTextFile.h"

namespace cvt::tunewright
{

bool TunewrightAudioProcessor::importLyricsFile (const juce::File& file, juce::String& error)
{
    if (! file.exists())
    {
        error = "Lyric or document file does not exist.";
        return false;
    }
    auto imported = LyricDocumentImporter::importFile (file, document.getState().sourceSampleRate);
    if (! imported.success)
    {
        error = imported.errorMessage;
        return false;
    }
    document.setLines (std::move (imported.lines), DocumentChangeKind::UserEdit);
    // Lines without timing are placed on the vocal at once when automatic
    // lyrics are on; timed files have nothing to align.
    if (autoLyricsEnabled)
        startAutoAlignUntimedLinesIfReady (false);
    return true;
}

void TunewrightAudioProcessor::importSideCarLyrics (const juce::File& songFile)
{
    // The first lyric file or document beside the song that yields lines wins;
    // timed formats come first, so a document only fills in when there is none.
    for (const char* extension : { ".lrc", ".srt", ".vtt", ".txt", ".rtf", ".docx", ".doc", ".pdf", ".pages" })
    {
        const auto candidate = songFile.withFileExtension (extension);
        if (! candidate.exists())
            continue;
        auto imported = LyricDocumentImporter::importFile (candidate, document.getState().sourceSampleRate);
        if (imported.success && ! imported.lines.empty())
        {
            document.setLines (std::move (imported.lines), DocumentChangeKind::AnalysisResult);
            lyricAnalysis.status = "complete";
            return;
        }
    }
}

bool TunewrightAudioProcessor::exportLyricsFile (const juce::File& file, juce::String& error)
{
    const auto extension = file.getFileExtension().toLowerCase();
    const auto format = extension == ".srt"   ? LyricFileFormat::Srt
                        : extension == ".vtt" ? LyricFileFormat::Vtt
                        : extension == ".txt" ? LyricFileFormat::PlainText
                                              : LyricFileFormat::Lrc;
    const auto& state = document.getState();
    const auto text = LyricFormats::exportToText (state.lines, state.sourceSampleRate, format, state.globalLyricOffsetSamples);
    return LyricTextFile::writeText (file, text, error);
}

} // namespace cvt::tunewright
