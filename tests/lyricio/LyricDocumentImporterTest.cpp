// LyricDocumentImporter on documents as people have them: a multi-page PDF
// with a title and verse and chorus labels, a scanned PDF, a DOCX and an ODT
// with paragraphs and line breaks, RTF with Unicode escapes and accents, a
// web page with markup, scripts and entities, Pages documents with a preview,
// with only index.xml and with neither; every route's message; extensions
// in any spelling.
#include "lyricio/LyricDocumentFixtures.h"
#include "lyricio/LyricDocumentImporter.h"
#include "lyricio/LyricTestSupport.h"

#include "support/TestAudio.h"

namespace cvt::tunewright
{
namespace
{
using test::utf8;

// Expected for a scanned PDF, a PDF whose only text is spaces and a Pages archive whose preview is
// scanned; the importer's message has no trailing newline.
const juce::String noSelectableText = "This PDF has no selectable text (it may be a scanned image). Try exporting text or "
                                      "letting Auto lyrics transcribe the song.";

// Builds the Pages failure around the name it is given, so each case checks that the sentence
// quotes the document actually imported.
juce::String pagesMessage (const char* name)
{
    return "Could not extract text from Pages document \"" + juce::String (name)
         + "\". Export from Pages with preview/PDF/Word/Text if saved without QuickLook preview.";
}

// Two pages. The empty string on page one is a blank line the import drops, so six lines are
// expected, not seven; the parentheses in the last line go through pdfString's escaping and must
// come back unescaped.
const std::string songPdf = test::makePdf ({ { { "Midnight Caf\xC3\xA9", "", "[Verse 1]", "Neon lights are glowing", "Down the empty street" } },
                                             { { "[Chorus]", "Sing it loud (sing it)" } } });

// Each test gets a fresh TempDir member; write and zip put files into it by name.
class LyricDocumentImport : public ::testing::Test
{
protected:
    juce::File write (const char* name, const std::string& bytes) { return test::writeBytes (dir.file (name), bytes); }
    juce::File zip (const char* name, const test::ArchiveEntries& entries) { return test::writeZip (dir.file (name), entries); }

    // Every import passes the shared test::rate, so all tests import at one sample rate.
    LyricImportResult import (const juce::File& file) { return LyricDocumentImporter::importFile (file, test::rate); }

    test::TempDir dir;
};

TEST (LyricDocumentExtensions, NormalisedAndSupported)
{
    struct Case
    {
        const char* extension;
        const char* normalised;
        bool supported;
    };
    // Spellings cover upper case, a missing dot and surrounding spaces: normaliseExtension
    // lower-cases, trims and prefixes a dot, so " .Docx " becomes ".docx" and "" becomes ".". A
    // compound ".pdf.zip" is kept whole and is not supported.
    const Case cases[] {
        { "PDF", ".pdf", true },         { " .Docx ", ".docx", true }, { "pages", ".pages", true }, { ".LRC", ".lrc", true },
        { ".srt", ".srt", true },        { "vtt", ".vtt", true },      { ".txt", ".txt", true },    { ".doc", ".doc", true },
        { ".rtf", ".rtf", true },        { ".RTFD", ".rtfd", true },   { ".odt", ".odt", true },    { ".html", ".html", true },
        { "htm", ".htm", true },         { ".webarchive", ".webarchive", true }, { ".xyz", ".xyz", false },
        { "", ".", false },              { ".pdf.zip", ".pdf.zip", false }, { ".md", ".md", false },
    };
    int supported = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.extension);
        EXPECT_EQ (LyricDocumentImporter::normaliseExtension (c.extension), c.normalised);
        EXPECT_EQ (LyricDocumentImporter::isSupportedExtension (c.extension), c.supported);
        supported += c.supported ? 1 : 0;
    }
    // 14 of the 18 cases are supported; the count fails if a case's flag is flipped.
    EXPECT_EQ (supported, 14);
    // The pattern lists 13 extensions in a fixed order; .webarchive passes isSupportedExtension
    // but is not offered in the chooser.
    EXPECT_EQ (LyricDocumentImporter::getFileChooserFilterPattern(),
               "*.lrc;*.srt;*.vtt;*.txt;*.rtf;*.rtfd;*.doc;*.docx;*.pdf;*.pages;*.odt;*.html;*.htm");
}

TEST_F (LyricDocumentImport, SupportedFilesExistAndHaveASupportedExtension)
{
    // An upper-case .PDF file passes, a missing path fails despite its extension, an unsupported
    // extension fails despite existing, and a directory named .pages counts as supported.
    EXPECT_TRUE (LyricDocumentImporter::isSupportedFile (write ("Song.PDF", songPdf)));
    EXPECT_FALSE (LyricDocumentImporter::isSupportedFile (dir.file ("missing.pdf")));
    EXPECT_FALSE (LyricDocumentImporter::isSupportedFile (write ("song.xyz", "words")));
    const auto package = dir.file ("Package.pages");
    package.createDirectory();
    EXPECT_TRUE (LyricDocumentImporter::isSupportedFile (package));
}

TEST_F (LyricDocumentImport, MultiPagePdfGivesOneUntimedLinePerTextLine)
{
    // Lines come from both pages in page order, and the format is PlainText even though the source
    // is a PDF.
    const auto result = import (write ("song.pdf", songPdf));
    ASSERT_TRUE (result.success) << result.errorMessage;
    EXPECT_EQ (result.format, LyricFileFormat::PlainText);
    EXPECT_EQ (test::textsOf (result.lines),
               (std::vector<juce::String> { utf8 ("Midnight Caf\xC3\xA9"), "[Verse 1]", "Neon lights are glowing", "Down the empty street",
                                             "[Chorus]", "Sing it loud (sing it)" }));
    // Every line taken from a document is untimed, has no start sample and is marked Imported.
    for (const auto& line : result.lines)
    {
        EXPECT_EQ (line.timingLevel, TimingLevel::Untimed);
        EXPECT_FALSE (line.startSample.has_value());
        EXPECT_EQ (line.provenance, Provenance::Imported);
    }
}

TEST_F (LyricDocumentImport, WordProcessorAndWebDocuments)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        std::vector<const char*> lines;
    };
    const std::vector<Case> cases {
        { "lyrics.docx",
          test::zipBytes (test::docxEntries ("<w:p><w:r><w:t>Midnight Caf\xC3\xA9</w:t></w:r></w:p><w:p/>"
                                             "<w:p><w:r><w:t>[Verse 1]</w:t></w:r></w:p>"
                                             "<w:p><w:r><w:t xml:space=\"preserve\">Neon </w:t></w:r><w:r><w:t>lights</w:t><w:br/><w:t>Down the street</w:t></w:r></w:p>")),
          { "Midnight Caf\xC3\xA9", "[Verse 1]", "Neon lights", "Down the street" } },
        { "lyrics.odt",
          test::zipBytes (test::odtEntries ("<text:h>Midnight Caf\xC3\xA9</text:h><text:p/><text:p>[Verse 1]</text:p>"
                                            "<text:p>Neon<text:s/>lights<text:line-break/>Down the street</text:p>")),
          { "Midnight Caf\xC3\xA9", "[Verse 1]", "Neon lights", "Down the street" } },
        { "lyrics.rtf",
          "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl\\f0\\fswiss Helvetica;}\\f0 [Verse 1]\\par Caf\\'e9 \\u8220\\'93na\\u239?ve\\u8221?\\line "
          "\\uc0\\u-10179\\u-8704  smile\\par\\par [Chorus]\\par}",
          { "[Verse 1]", "Caf\xC3\xA9 \xE2\x80\x9Cna\xC3\xAFve\xE2\x80\x9D", "\xF0\x9F\x98\x80 smile", "[Chorus]" } },
        { "lyrics.html",
          "<!DOCTYPE html><html><head><title>Lyrics site</title><script>var x = '<p>ad</p>';</script></head><body>"
          "<nav><a href=\"/\">Home</a></nav><div class=\"lyrics\"><b>[Verse 1]</b><br>Caf&eacute; &amp; bar<br>"
          "&ldquo;Quoted&rdquo;&nbsp;line</div><script>track();</script></body></html>",
          { "Home", "[Verse 1]", "Caf\xC3\xA9 & bar", "\xE2\x80\x9CQuoted\xE2\x80\x9D line" } },
        { "rtf-named.doc", "{\\rtf1 Saved by an old editor\\par}", { "Saved by an old editor" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = import (write (c.name, c.bytes));
        ASSERT_TRUE (result.success) << result.errorMessage;
        std::vector<juce::String> expected;
        for (const auto* line : c.lines)
            expected.push_back (utf8 (line));
        EXPECT_EQ (test::textsOf (result.lines), expected);
        // Beyond matching the text, every line must be valid UTF-8, which catches code-page bytes
        // passed through undecoded.
        test::expectValidUtf8 (result.lines);
    }
}

TEST_F (LyricDocumentImport, DocxFallsBackToItsDocumentXml)
{
    // A tool that writes text straight into its paragraphs: the reader finds
    // no w:t runs, only empty paragraphs; the fallback collects every text
    // node per paragraph.
    const auto file = zip ("generated.docx", test::docxEntries ("<w:p>First line</w:p><w:p>Second<w:br/>Third</w:p>"));
    juce::String text, error;
    // extractPlainTextFromFile gives the joined text, lines separated by \n with no trailing
    // newline, before import splits it into lines.
    EXPECT_TRUE (LyricDocumentImporter::extractPlainTextFromFile (file, text, error)) << error;
    EXPECT_EQ (text, "First line\nSecond\nThird");
    const auto result = import (file);
    ASSERT_TRUE (result.success) << result.errorMessage;
    EXPECT_EQ (test::textsOf (result.lines), (std::vector<juce::String> { "First line", "Second", "Third" }));
}

TEST_F (LyricDocumentImport, PagesPreviewIndexOrMessage)
{
    const auto indexXml = std::string ("<?xml version=\"1.0\"?><sl:document xmlns:sl=\"http://developer.apple.com/namespaces/sl\" "
                                       "xmlns:sf=\"http://developer.apple.com/namespaces/sf\"><sf:text-storage><sf:text-body>"
                                       "<sf:p>[Verse 1]</sf:p><sf:p>Neon lights<sf:br/>Down the street</sf:p><sf:p>[Chorus]</sf:p>"
                                       "</sf:text-body></sf:text-storage></sl:document>");
    struct Case
    {
        const char* name;
        test::ArchiveEntries entries;
        std::vector<juce::String> lines;
        juce::String error;
    };
    // The preview wins over index.xml when both exist, since the lines match songPdf; the preview
    // is also found in lower case; index.xml alone gives its sf:p paragraphs with sf:br splits; a
    // scanned preview reports the PDF sentence rather than the Pages one; only .iwa and a plist
    // gives the Pages sentence.
    const std::vector<Case> cases {
        { "preview.pages", { { "Index/Document.iwa", std::string (64, '\x01') }, { "QuickLook/Preview.pdf", songPdf }, { "index.xml", indexXml } },
          { utf8 ("Midnight Caf\xC3\xA9"), "[Verse 1]", "Neon lights are glowing", "Down the empty street", "[Chorus]", "Sing it loud (sing it)" },
          {} },
        { "lowercase.pages", { { "quicklook/preview.pdf", test::makePdf ({ { { "From the preview" } } }) } }, { "From the preview" }, {} },
        { "index.pages", { { "index.xml", indexXml } }, { "[Verse 1]", "Neon lights", "Down the street", "[Chorus]" }, {} },
        { "scanned-preview.pages", { { "QuickLook/Preview.pdf", test::makePdf ({ { {}, true } }) } }, {}, noSelectableText },
        { "Modern.pages", { { "Index/Document.iwa", std::string (64, '\x01') }, { "Metadata/Properties.plist", "bplist00" } }, {},
          pagesMessage ("Modern.pages") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = import (zip (c.name, c.entries));
        // Success is exactly the absence of an error, and failing cases expect no lines at all.
        EXPECT_EQ (result.success, c.error.isEmpty());
        EXPECT_EQ (result.errorMessage, c.error);
        EXPECT_EQ (test::textsOf (result.lines), c.lines);
    }

    // A package folder, as Pages saved documents before they were archives.
    const auto package = dir.file ("Package.pages");
    // writeBytes creates the QuickLook folder inside the package, so the directory holds nothing
    // but the preview.
    test::writeBytes (package.getChildFile ("QuickLook/Preview.pdf"), test::makePdf ({ { { "Package preview" } } }));
    auto result = import (package);
    ASSERT_TRUE (result.success) << result.errorMessage;
    EXPECT_EQ (test::textsOf (result.lines), std::vector<juce::String> { "Package preview" });

    const auto bare = dir.file ("Bare.pages");
    bare.createDirectory();
    // An empty package directory falls through to the Pages sentence, quoting its name.
    result = import (bare);
    EXPECT_EQ (result.errorMessage, pagesMessage ("Bare.pages"));
}

TEST_F (LyricDocumentImport, EveryRouteSaysWhyNothingWasImported)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        juce::String error;
    };
    const auto scanned = test::makePdf ({ { {}, true }, { {}, true } });
    // Whitespace-only text and RTF name the file, an empty text file and an empty PDF each have
    // their own sentence, and a PDF of spaces counts as no selectable text. A quarter of songPdf
    // and plain words named .pdf both fail to open. A ZIP without document parts is an archive but
    // not a word-processor document, and the .doc with its eight-byte header and zeros gets advice
    // to convert it.
    const std::vector<Case> cases {
        { "song.xyz", "words", "Unsupported document format: .xyz" },
        { "blank.txt", "  \n\t\n   ", "Document \"blank.txt\" contained no lyric lines." },
        { "empty.txt", "", "Text file is empty." },
        { "empty.pdf", "", "PDF data was empty." },
        { "scanned.pdf", scanned, noSelectableText },
        { "truncated.pdf", songPdf.substr (0, songPdf.size() / 4), "Could not open PDF document." },
        { "renamed.pdf", "Just some words, not a PDF.", "Could not open PDF document." },
        { "white.pdf", test::makePdf ({ { { "   " } } }), noSelectableText },
        { "script-only.html", "<html><script>var lyrics = 'none';</script></html>", "Document contained no readable text." },
        { "blank-paragraphs.rtf", "{\\rtf1\\ansi \\par \\par\\tab\\par}", "Document \"blank-paragraphs.rtf\" contained no lyric lines." },
        { "not-a-docx.docx", test::zipBytes ({ { "photo.jpg", "\xFF\xD8\xFF\xE0" }, { "notes.txt", "hello" } }),
          "The document \"not-a-docx.docx\" is a ZIP archive but not a word-processor document." },
        { "old.doc", std::string ("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string (1024, '\0'),
          "Word 97-2004 documents cannot be read on this system. Open \"old.doc\" in a word processor, save it as DOCX, RTF or plain "
          "text, and import that file." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = import (write (c.name, c.bytes));
        EXPECT_FALSE (result.success);
        EXPECT_EQ (result.errorMessage, c.error);
        // A failed import never leaves partial lines behind.
        EXPECT_TRUE (result.lines.empty());
    }

    // A missing file gets the same sentence from importFile and extractPlainTextFromFile, whatever
    // its extension.
    const auto missing = import (dir.file ("missing.docx"));
    EXPECT_EQ (missing.errorMessage, "Lyric file does not exist.");
    juce::String text, error;
    EXPECT_FALSE (LyricDocumentImporter::extractPlainTextFromFile (dir.file ("missing.pdf"), text, error));
    EXPECT_EQ (error, "Lyric file does not exist.");
}

TEST_F (LyricDocumentImport, TimedTextFilesKeepTheirFormat)
{
    // The upper-case .LRC still selects the LRC reader; the [ar:...] tag yields no line, so only
    // two starts remain, at 1.0 and 2.5 seconds.
    auto result = import (write ("song.LRC", "[ar:Someone]\n[00:01.00]First\n[00:02.50]Second\n"));
    ASSERT_TRUE (result.success) << result.errorMessage;
    EXPECT_EQ (result.format, LyricFileFormat::Lrc);
    EXPECT_EQ (test::startsOf (result.lines), (std::vector<std::optional<int64_t>> { test::at (1.0), test::at (2.5) }));

    // A document's lines are never read as timed text, whatever they look like.
    result = import (write ("timed-looking.rtf", "{\\rtf1 [00:01.00]Not a time tag\\par 00:00:01,000 --> 00:00:02,000\\par}"));
    ASSERT_TRUE (result.success) << result.errorMessage;
    EXPECT_EQ (result.format, LyricFileFormat::PlainText);
    // Both the LRC-style tag and the SRT-style cue stay literal text, and the first line has no
    // start sample.
    EXPECT_EQ (test::textsOf (result.lines), (std::vector<juce::String> { "[00:01.00]Not a time tag", "00:00:01,000 --> 00:00:02,000" }));
    EXPECT_FALSE (result.lines[0].startSample.has_value());
}

} // namespace
} // namespace cvt::tunewright
