// Importing lyrics into the document (a file the user chose, text the user
// pasted, the lyric file beside a song or the lyrics in the song's own tags)
// and exporting them. Where the lines came from is kept for the lyrics view.
#include "app/PluginProcessor.h"

#include "lyricio/ChordSheets.h"
#include "lyricio/EmbeddedLyrics.h"
#include "lyricio/LyricDocumentImporter.h"
#include "lyricio/LyricFormats.h"
#include "lyricio/LyricTextFile.h"
#include "lyricio/TextEncoding.h"

namespace cvt::tunewright
{

bool TunewrightAudioProcessor::importLyricsFile (const juce::File& file, juce::String& error, const juce::String& encoding)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! file.exists())
    {
        error = "Lyric or document file does not exist.";
        return false;
    }
    auto imported = LyricDocumentImporter::importFile (file, document.getState().sourceSampleRate, encoding);
    if (! imported.success)
    {
        error = imported.errorMessage;
        return false;
    }
    lyricTextFile = imported.encoding.isNotEmpty() ? file : juce::File();
    lyricTextEncoding = imported.encoding;
    takeImportedLyrics (std::move (imported.lines));
    lyricsSource = "Lyrics from " + file.getFileName();
    return true;
}

TunewrightAudioProcessor::LyricFileEncodings TunewrightAudioProcessor::getLyricFileEncodings() const
{
    LyricFileEncodings encodings;
    for (const auto& choice : commonEncodings())
    {
        encodings.names.add (choice.name);
        encodings.labels.add (choice.label);
    }
    encodings.file = lyricTextFile;
    encodings.current = lyricTextEncoding;
    return encodings;
}

bool TunewrightAudioProcessor::rereadLyricsFile (const juce::String& encoding, juce::String& error)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (lyricTextFile == juce::File())
    {
        error = "The lyrics did not come from a lyric text file, so there is no file to read again.";
        return false;
    }
    return importLyricsFile (lyricTextFile, error, encoding);
}

bool TunewrightAudioProcessor::importLyricsText (const juce::String& text, juce::String& error)
{
    JUCE_ASSERT_MESSAGE_THREAD
    // The lyric file's limits hold for pasted text too: every line is copied
    // into each undo step of the document.
    const auto bytes = text.getNumBytesAsUTF8();
    if (bytes > static_cast<size_t> (LyricTextFile::maxFileBytes))
    {
        error = "The pasted text is far longer than any song's lyrics ("
              + juce::String (static_cast<double> (bytes) / (1024.0 * 1024.0), 1) + " MB).";
        return false;
    }
    // No extension hint: the content decides between plain text and the timed
    // formats, so that pasted LRC, SRT or WebVTT keeps its timing.
    auto imported = LyricFormats::importFromText (text, document.getState().sourceSampleRate, LyricFileFormat::Detect, {});
    if (! imported.success)
    {
        error = imported.errorMessage.isNotEmpty() ? imported.errorMessage
                                                   : juce::String ("The pasted text could not be read as lyrics.");
        return false;
    }
    if (imported.lines.empty())
    {
        error = "The pasted text contained no lyric lines.";
        return false;
    }
    if (imported.lines.size() > LyricTextFile::maxLines)
    {
        error = "The pasted text has more than " + juce::String (static_cast<int> (LyricTextFile::maxLines))
              + " lines, which is far more than any song has.";
        return false;
    }
    for (auto& line : imported.lines)
        line.provenance = Provenance::Manual;
    lyricTextFile = juce::File();
    lyricTextEncoding.clear();
    takeImportedLyrics (std::move (imported.lines));
    lyricsSource = "Lyrics pasted in";
    return true;
}

void TunewrightAudioProcessor::takeImportedLyrics (std::vector<LyricLine> lines)
{
    document.setLines (std::move (lines), DocumentChangeKind::UserEdit);
    // Lines without timing are placed on the vocal at once when automatic
    // lyrics are on; timed lyrics have nothing to align.
    if (autoLyricsEnabled)
        startAutoAlignUntimedLinesIfReady (false);
}

bool TunewrightAudioProcessor::isLyricFile (const juce::File& file)
{
    return LyricDocumentImporter::isSupportedFile (file);
}

bool TunewrightAudioProcessor::isLyricFileExtension (const juce::String& extension)
{
    return LyricDocumentImporter::isSupportedExtension (extension);
}

void TunewrightAudioProcessor::importSideCarLyrics (const juce::File& songFile)
{
    // The first lyric file or document beside the song that yields lines wins;
    // timed formats come first, so a document only fills in when there is none.
    lyricsSource.clear();
    for (const char* extension : { ".lrc", ".srt", ".vtt", ".txt", ".rtf", ".docx", ".doc", ".pdf", ".pages" })
    {
        const auto candidate = songFile.withFileExtension (extension);
        if (! candidate.exists())
            continue;
        auto imported = LyricDocumentImporter::importFile (candidate, document.getState().sourceSampleRate);
        if (imported.success && ! imported.lines.empty())
        {
            lyricTextFile = imported.encoding.isNotEmpty() ? candidate : juce::File();
            lyricTextEncoding = imported.encoding;
            document.setLines (std::move (imported.lines), DocumentChangeKind::AnalysisResult);
            lyricAnalysis.status = LyricAnalysisStatus::complete;
            lyricsSource = "Lyrics from " + candidate.getFileName();
            return;
        }
    }

    // Lyrics in the song's own tags serve as its lyric file when it has none beside it.
    auto embedded = readEmbeddedLyrics (songFile, document.getState().sourceSampleRate);
    if (embedded.found())
    {
        document.setLines (std::move (embedded.result.lines), DocumentChangeKind::AnalysisResult);
        lyricAnalysis.status = LyricAnalysisStatus::complete;
        lyricsSource = "Lyrics from the song's tags (" + embedded.source + ")";
    }
}

bool TunewrightAudioProcessor::exportLyricsFile (const juce::File& file, juce::String& error)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto extension = file.getFileExtension().toLowerCase();
    const auto& state = document.getState();
    if (extension == ".cho" || extension == ".chordpro" || extension == ".chopro" || extension == ".crd")
    {
        const auto credits = readSongCredits (songPath.isNotEmpty() ? juce::File (songPath) : juce::File());
        const ChordSheetSong sheet { credits.title, credits.artist, state.sourceSampleRate, state.globalLyricOffsetSamples,
                                     state.lines, state.chords };
        return LyricTextFile::writeText (file, writeChordPro (sheet), error);
    }
    const auto format = extension == ".srt"   ? LyricFileFormat::Srt
                        : extension == ".vtt" ? LyricFileFormat::Vtt
                        : extension == ".txt" ? LyricFileFormat::PlainText
                                              : LyricFileFormat::Lrc;
    const auto text = LyricFormats::exportToText (state.lines, state.sourceSampleRate, format, state.globalLyricOffsetSamples);
    return LyricTextFile::writeText (file, text, error);
}

} // namespace cvt::tunewright
