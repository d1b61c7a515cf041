// Importing lyrics into the document and exporting them.
#include "app/PluginProcessor.h"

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
    auto imported = LyricTextFile::importFile (file, document.getState().sourceSampleRate);
    if (! imported.success)
    {
        error = imported.errorMessage;
        return false;
    }
    document.setLines (std::move (imported.lines), DocumentChangeKind::UserEdit);
    return true;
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
