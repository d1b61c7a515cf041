// Damaged and hostile files given to the document importer: 100 MB of
// random bytes under every supported name, cut-off PDFs and archives, an
// archive whose text part unpacks far beyond any document, and XML nested
// deeper than any editor writes. Each ends with a sentence for the user;
// none crashes, hangs or imports garbage as lyrics.
#include "lyricio/LyricDocumentFixtures.h"
#include "lyricio/LyricDocumentImporter.h"
#include "lyricio/LyricTestSupport.h"

#include "support/TestAudio.h"

#include <sys/stat.h>

namespace cvt::tunewright
{
namespace
{
TEST (LyricDocumentMalformed, HundredMegabytesOfJunkUnderEveryName)
{
    test::TempDir dir;
    auto junk = test::writeJunk (dir.file ("junk.bin"), 100LL * 1024 * 1024);
    ASSERT_EQ (junk.getSize(), 100LL * 1024 * 1024);

    struct Case
    {
        const char* extension;
        const char* error;
    };
    const Case cases[] {
        { ".pdf", "Could not open PDF document." },
        { ".docx", "The file \"junk.docx\" is not a Word document (it is not a ZIP archive)." },
        { ".odt", "The file \"junk.odt\" is not an OpenDocument text (it is not a ZIP archive)." },
        { ".doc", "The file \"junk.doc\" is not a Word document." },
        { ".rtf", "The file \"junk.rtf\" is not an RTF document." },
        { ".html", "The file \"junk.html\" is not a web page." },
        { ".htm", "The file \"junk.htm\" is not a web page." },
        { ".webarchive", "The file \"junk.webarchive\" is not a web archive." },
        { ".rtfd", "The file \"junk.rtfd\" is not a document this program can read." },
        { ".pages", "Could not extract text from Pages document \"junk.pages\". Export from Pages with preview/PDF/Word/Text if saved "
                    "without QuickLook preview." },
        { ".txt", "The lyric file \"junk.txt\" is too large (100.0 MB); lyric files of up to 4.0 MB can be imported." },
        { ".lrc", "The lyric file \"junk.lrc\" is too large (100.0 MB); lyric files of up to 4.0 MB can be imported." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.extension);
        const auto renamed = dir.file (juce::String ("junk") + c.extension);
        ASSERT_TRUE (junk.moveFileTo (renamed));
        junk = renamed;
        const auto result = LyricDocumentImporter::importFile (junk, test::rate);
        EXPECT_FALSE (result.success);
        EXPECT_EQ (result.errorMessage, c.error);
        EXPECT_TRUE (result.lines.empty());
    }
}

TEST (LyricDocumentMalformed, CutOffAndOversizedArchivesAndDeepXml)
{
    test::TempDir dir;
    const auto docx = test::zipBytes (test::docxEntries ("<w:p><w:r><w:t>Complete line</w:t></w:r></w:p>"));
    const auto pdf = test::makePdf ({ { { "First page" } }, { { "Second page" } } });

    // A document part of 80 MB of spaces packs into a small archive.
    const auto bomb = test::zipBytes (test::docxEntries ("<w:p><w:r><w:t>" + std::string (80 * 1024 * 1024, ' ') + "x</w:t></w:r></w:p>"));
    EXPECT_LT (bomb.size(), 1024u * 1024u);

    std::string deep, deepHtml;
    for (int i = 0; i < 50000; ++i)
    {
        deep += "<w:p>";
        deepHtml += "<span><i>";
    }

    // Entities that expand to a billion copies of one word.
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    for (int level = 1; level <= 9; ++level)
    {
        laughs += "<!ENTITY lol" + std::to_string (level) + " \"";
        for (int i = 0; i < 10; ++i)
            laughs += "&lol" + (level > 1 ? std::to_string (level - 1) : std::string()) + ";";
        laughs += "\">";
    }
    laughs += "]><office:document-content><office:body><text:p>&lol9;</text:p></office:body></office:document-content>";

    struct Case
    {
        const char* name;
        std::string bytes;
        const char* error;
    };
    const std::vector<Case> cases {
        { "cut.docx", docx.substr (0, docx.size() / 2), "The document \"cut.docx\" is damaged: it is not a readable ZIP archive." },
        { "cut.pdf", pdf.substr (0, 60), "Could not open PDF document." },
        { "bomb.docx", bomb, "The document \"bomb.docx\" is damaged: its text could not be read." },
        { "deep.docx", test::zipBytes (test::docxEntries (deep)), "The document \"deep.docx\" is damaged: its text could not be read." },
        { "laughs.odt", test::zipBytes ({ { "content.xml", laughs } }), "The document \"laughs.odt\" is damaged: its text could not be read." },
        { "deep.rtf", "{\\rtf1 " + std::string (500000, '{'), "Document contained no readable text." },
        { "deep.html", deepHtml, "Document contained no readable text." },
        { "cut.pages", test::zipBytes ({ { "QuickLook/Preview.pdf", pdf } }).substr (0, 300),
          "Could not extract text from Pages document \"cut.pages\". Export from Pages with preview/PDF/Word/Text if saved without "
          "QuickLook preview." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = LyricDocumentImporter::importFile (test::writeBytes (dir.file (c.name), c.bytes), test::rate);
        EXPECT_FALSE (result.success);
        EXPECT_EQ (result.errorMessage, c.error);
    }

    // Bytes inserted after the header (as some mail programs do) leave every
    // offset in the cross-reference table wrong; the reader rebuilds the
    // table and the text is still there.
    auto shifted = pdf;
    shifted.insert (shifted.find ('\n') + 1, "% a line that moves every object\n");
    const auto rebuilt = LyricDocumentImporter::importFile (test::writeBytes (dir.file ("shifted.pdf"), shifted), test::rate);
    ASSERT_TRUE (rebuilt.success) << rebuilt.errorMessage;
    EXPECT_EQ (test::textsOf (rebuilt.lines), (std::vector<juce::String> { "First page", "Second page" }));
}

// Opening a pipe for reading waits for a writer, and /dev/zero never ends;
// neither may hold up an import, whatever the name says the file is.
TEST (LyricDocumentMalformed, PipesAndDevicesWithADocumentsNameDoNotBlock)
{
    test::TempDir dir;
    struct Case
    {
        const char* extension;
        const char* notA;  // what the sentence says the name is not
    };
    const Case cases[] {
        { ".docx", "a document" }, { ".rtf", "a document" }, { ".html", "a document" },
        { ".pdf", "a PDF document" }, { ".txt", "a lyric file" }, { ".lrc", "a lyric file" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.extension);
        const auto pipe = dir.file (juce::String ("pipe") + c.extension);
        ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
        const auto device = dir.file (juce::String ("zero") + c.extension);
        ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (device, false));
        for (const auto& [file, kind] : { std::pair { pipe, "a pipe" }, std::pair { device, "a device" } })
        {
            const auto result = LyricDocumentImporter::importFile (file, test::rate);
            EXPECT_FALSE (result.success);
            EXPECT_EQ (result.errorMessage, "\"" + file.getFileName() + "\" is " + kind + ", not " + c.notA + ".");
        }
    }
    // The Pages chain tries a package, an archive and the indexer, and says what to do.
    const auto pages = dir.file ("pipe.pages");
    ASSERT_EQ (::mkfifo (pages.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (LyricDocumentImporter::importFile (pages, test::rate).errorMessage,
               "Could not extract text from Pages document \"pipe.pages\". Export from Pages with preview/PDF/Word/Text if saved "
               "without QuickLook preview.");
}

} // namespace
} // namespace cvt::tunewright
