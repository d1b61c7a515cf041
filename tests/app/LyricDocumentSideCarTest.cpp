// The processor's lyric import with documents: a lyric document beside a
// song is imported when the song loads (timed lyric files first, then the
// documents in their order, the first that yields lines winning), and the
// user's import of a document replaces the lyrics or leaves them untouched
// with the importer's sentence. Lyrics in the song's own tags serve when no
// file lies beside it.
#include "app/ProcessorSessionTestSupport.h"
#include "lyricio/EmbeddedLyricsFixtures.h"
#include "lyricio/LyricDocumentFixtures.h"

namespace cvt::tunewright
{
namespace
{
std::vector<juce::String> documentTexts (const TunewrightAudioProcessor& processor)
{
    std::vector<juce::String> texts;
    for (const auto& line : processor.getDocument().getState().lines)
        texts.push_back (line.text);
    return texts;
}

class LyricDocumentSideCar : public test::SessionFixture
{
protected:
    void SetUp() override { processor->setAutoLyricsEnabled (false); }

    juce::File song (const char* folder)
    {
        dir.file (folder).createDirectory();
        return wav (juce::String (folder) + "/Song.wav", 44100.0, 22050);
    }

    void load (const juce::File& songFile)
    {
        juce::String error;
        ASSERT_TRUE (processor->loadSongFile (songFile, error)) << error;
    }
};

TEST_F (LyricDocumentSideCar, DocumentsBesideTheSongInTheirOrder)
{
    // Only a Word document beside the song.
    auto songFile = song ("a");
    test::writeZip (songFile.withFileExtension (".docx"), test::docxEntries ("<w:p><w:r><w:t>From Word</w:t></w:r></w:p>"));
    load (songFile);
    EXPECT_EQ (documentTexts (*processor), std::vector<juce::String> { "From Word" });
    EXPECT_EQ (toText (processor->getLyricAnalysisRecord().status), "complete");

    // A timed file without lines, an RTF of blank paragraphs and a scanned
    // PDF are passed over; the Pages preview is the first that has lines.
    songFile = song ("b");
    test::writeBytes (songFile.withFileExtension (".lrc"), "[ar:Nobody]\n");
    test::writeBytes (songFile.withFileExtension (".rtf"), "{\\rtf1 \\par\\par}");
    test::writeBytes (songFile.withFileExtension (".pdf"), test::makePdf ({ { {}, true } }));
    test::writeZip (songFile.withFileExtension (".pages"), { { "QuickLook/Preview.pdf", test::makePdf ({ { { "From Pages" } } }) } });
    load (songFile);
    EXPECT_EQ (documentTexts (*processor), std::vector<juce::String> { "From Pages" });

    // Text files come before documents.
    songFile = song ("c");
    test::writeBytes (songFile.withFileExtension (".txt"), "From text\n");
    test::writeBytes (songFile.withFileExtension (".pdf"), test::makePdf ({ { { "From PDF" } } }));
    load (songFile);
    EXPECT_EQ (documentTexts (*processor), std::vector<juce::String> { "From text" });
}

TEST_F (LyricDocumentSideCar, UserImportOfDocuments)
{
    load (song ("a"));
    juce::String error;
    const auto odt = test::writeZip (dir.file ("lyrics.odt"), test::odtEntries ("<text:p>First</text:p><text:p>Second</text:p>"));
    ASSERT_TRUE (processor->importLyricsFile (odt, error)) << error;
    EXPECT_EQ (documentTexts (*processor), (std::vector<juce::String> { "First", "Second" }));

    const auto scanned = test::writeBytes (dir.file ("scan.pdf"), test::makePdf ({ { {}, true } }));
    EXPECT_FALSE (processor->importLyricsFile (scanned, error));
    EXPECT_EQ (error, "This PDF has no selectable text (it may be a scanned image). Try exporting text or letting Auto lyrics "
                      "transcribe the song.");
    EXPECT_EQ (documentTexts (*processor), (std::vector<juce::String> { "First", "Second" }));

    EXPECT_FALSE (processor->importLyricsFile (dir.file ("gone.docx"), error));
    EXPECT_EQ (error, "Lyric or document file does not exist.");
}

TEST_F (LyricDocumentSideCar, TheSongsOwnLyricsServeWhenNoFileLiesBesideIt)
{
    dir.file ("tags").createDirectory();
    const auto songFile = test::makeSongFile (dir, "tags/Song.flac");
    test::addXiphField (songFile, "LYRICS", "[00:01.00]Sung from the tags\n");
    load (songFile);
    ASSERT_EQ (documentTexts (*processor), std::vector<juce::String> { "Sung from the tags" });
    EXPECT_EQ (processor->getDocument().getState().lines[0].startSample, 44100);
    EXPECT_EQ (toText (processor->getLyricAnalysisRecord().status), "complete");
    EXPECT_EQ (processor->getLyricsSource(), "Lyrics from the song's tags (Vorbis comment LYRICS)");
    EXPECT_FALSE (processor->hasUnsavedUserEditsFlag()) << "found with the song, as a side-car file is";

    // A side-car file wins over the tags.
    test::writeBytes (songFile.withFileExtension (".lrc"), "[00:02.00]From the file\n");
    load (songFile);
    EXPECT_EQ (documentTexts (*processor), std::vector<juce::String> { "From the file" });
    EXPECT_EQ (processor->getLyricsSource(), "Lyrics from Song.lrc");

    // A song with neither has no lyrics and names no source.
    load (song ("none"));
    EXPECT_TRUE (documentTexts (*processor).empty());
    EXPECT_EQ (processor->getLyricsSource(), "");
}

} // namespace
} // namespace cvt::tunewright
