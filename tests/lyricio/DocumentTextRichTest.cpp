// The rich document reader tells the kind of a document by its bytes, not
// its name: a ".doc" that is really RTF or a web page reads, a Word 97-2004
// file is recognised with advice, a ZIP that is no word-processor document
// and a file that is none of the kinds get a sentence naming the file. Web
// pages saved as UTF-16 are web pages. RTFD packages read their TXT.rtf;
// names that are no regular file are refused without waiting.
#include "lyricio/LyricDocumentFixtures.h"
#include "lyricio/DocumentTextRich.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
// Text as Windows writes a "Unicode" file: UTF-16, little endian unless asked.
std::string utf16 (const juce::String& text, bool littleEndian, bool withMark)
{
    std::string bytes;
    const auto put = [&] (uint16_t unit)
    {
        const char low = (char) (unit & 0xFF), high = (char) (unit >> 8);
        bytes += littleEndian ? std::string { low, high } : std::string { high, low };
    };
    if (withMark)
        put (0xFEFF);
    for (auto p = text.toUTF16(); ! p.isEmpty(); ++p)
        put ((uint16_t) *p);  // every character here is in the basic plane
    return bytes;
}

struct RichCase
{
    const char* fileName;
    std::string bytes;
    bool readable;
    const char* expected;  // the text when readable, else the message
};

TEST (DocumentTextRich, KindComesFromTheBytes)
{
    const std::vector<RichCase> cases {
        { "letter.doc", "{\\rtf1\\ansi RTF saved as doc\\par}", true, "RTF saved as doc\n" },
        { "page.doc", "<html><body><p>Web page saved as doc</p></body></html>", true, "Web page saved as doc\n" },
        { "lyrics.rtf", "<!DOCTYPE html><p>Web page named rtf</p>", true, "Web page named rtf\n" },
        { "plain.htm", "Words without any markup", true, "Words without any markup" },
        { "old.doc", std::string ("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string (504, '\0'), false,
          "Word 97-2004 documents cannot be read on this system. Open \"old.doc\" in a word processor, save it as DOCX, RTF or plain "
          "text, and import that file." },
        { "notes.rtf", "Plain words in a file named rtf", false, "The file \"notes.rtf\" is not an RTF document." },
        { "binary.html", std::string ("\x01\x02\x03\x04\x00\x05\x06\x07", 8) + "<p>x</p>", false, "The file \"binary.html\" is not a web page." },
        { "archive.docx", test::zipBytes ({ { "readme.txt", "not a document" } }), false,
          "The document \"archive.docx\" is a ZIP archive but not a word-processor document." },
        { "cut.docx", test::zipBytes (test::docxEntries ("<w:p><w:r><w:t>x</w:t></w:r></w:p>")).substr (0, 200), false,
          "The document \"cut.docx\" is damaged: it is not a readable ZIP archive." },
        { "word.odt", test::zipBytes (test::docxEntries ("<w:p><w:r><w:t>DOCX named odt</w:t></w:r></w:p>")), true, "DOCX named odt\n" },
        { "saved.webarchive", "bplist00 no page in it", false, "The web archive \"saved.webarchive\" holds no web page." },
        // Web pages saved as UTF-16, with a byte-order mark or without one.
        { "unicode.html", utf16 (juce::String::fromUTF8 ("<html><body><p>Caf\xC3\xA9 \xE6\xAD\x8C</p></body></html>"), true, true), true,
          "Caf\xC3\xA9 \xE6\xAD\x8C\n" },
        { "big-endian.htm", utf16 ("<!DOCTYPE html><p>Big endian</p>", false, true), true, "Big endian\n" },
        { "no-mark.html", utf16 ("<html><p>No mark</p></html>", true, false), true, "No mark\n" },
        { "words.htm", utf16 ("Words without markup", true, true), true, "Words without markup" },
        { "page.doc", utf16 ("<html><p>Unicode page named doc</p></html>", true, true), true, "Unicode page named doc\n" },
    };

    test::TempDir dir;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        const auto file = test::writeBytes (dir.file (c.fileName), c.bytes);
        juce::String text, error;
        EXPECT_EQ (DocumentText::readRichDocumentText (file, text, error), c.readable);
        EXPECT_EQ (c.readable ? text : error, juce::String::fromUTF8 (c.expected));
    }
}

TEST (DocumentTextRich, RtfdPackagesAndFolders)
{
    test::TempDir dir;
    const auto package = dir.file ("Lyrics.rtfd");
    test::writeBytes (package.getChildFile ("TXT.rtf"), "{\\rtf1\\ansi Package text\\par}");
    test::writeBytes (package.getChildFile ("picture.png"), "\x89PNG");
    juce::String text, error;
    EXPECT_TRUE (DocumentText::readRichDocumentText (package, text, error)) << error;
    EXPECT_EQ (text, "Package text\n");

    const auto empty = dir.file ("Empty.rtfd");
    empty.createDirectory();
    EXPECT_FALSE (DocumentText::readRichDocumentText (empty, text, error));
    EXPECT_EQ (error, "The RTFD package \"Empty.rtfd\" has no readable text (TXT.rtf).");

    const auto folder = dir.file ("Folder.odt");
    folder.createDirectory();
    EXPECT_FALSE (DocumentText::readRichDocumentText (folder, text, error));
    EXPECT_EQ (error, "\"Folder.odt\" is a folder, not a document.");

    // /dev/zero would never end; a package whose text is a link to it has none.
    const auto linked = dir.file ("Linked.rtfd");
    linked.createDirectory();
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (linked.getChildFile ("TXT.rtf"), false));
    EXPECT_FALSE (DocumentText::readRichDocumentText (linked, text, error));
    EXPECT_EQ (error, "The RTFD package \"Linked.rtfd\" has no readable text (TXT.rtf).");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (dir.file ("zero.rtf"), false));
    EXPECT_FALSE (DocumentText::readRichDocumentText (dir.file ("zero.rtf"), text, error));
    EXPECT_EQ (error, "\"zero.rtf\" is a device, not a document.");
}

} // namespace
} // namespace cvt::tunewright
