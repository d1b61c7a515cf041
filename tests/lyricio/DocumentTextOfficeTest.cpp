// DOCX and ODT body text on documents as Word and LibreOffice save them:
// paragraphs and line breaks, runs split inside words, spaces kept in their
// own runs, tabs, and what is not body text (paragraph tab stops, deleted
// revisions, field codes, comments, notes, the fallback copy of a text box).
#include "lyricio/LyricDocumentFixtures.h"
#include "lyricio/DocumentTextOffice.h"
#include "support/TestAudio.h"

#include "DocumentTextTestSupport.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
using test::utf8;

// Each test gets a fresh temporary directory; the helpers write a ZIP archive into it from the
// entries that test::docxEntries or test::odtEntries build around the given markup, and hand that
// archive straight to the matching reader.
class DocumentTextOffice : public ::testing::Test
{
protected:
    // The returned optional is exactly what docxText gives, so an archive the reader refuses shows
    // up as an empty optional rather than an empty string.
    std::optional<juce::String> docx (const std::string& body)
    {
        juce::ZipFile zip (test::writeZip (dir.file ("lyrics.docx"), test::docxEntries (body)));
        return DocumentText::docxText (zip);
    }

    std::optional<juce::String> odt (const std::string& text)
    {
        juce::ZipFile zip (test::writeZip (dir.file ("lyrics.odt"), test::odtEntries (text)));
        return DocumentText::odtText (zip);
    }

    // Holds the lyrics.docx and lyrics.odt archives that the helpers write, and the archives of
    // the last test.
    test::TempDir dir;
};

TEST_F (DocumentTextOffice, WordDocumentParagraphsBreaksAndRuns)
{
    // The expected result is built as follows. The Title paragraph's tab stop in w:pPr adds no
    // tab. The runs "li" and "ghts" join into "lights", and the preserved-space runs keep their
    // spaces. w:br becomes a newline and w:tab becomes \t. w:delText is dropped and w:ins is kept.
    // The field's instrText is dropped but its result "Link text" is kept. The comment reference
    // adds nothing. The text box appears once, though both Choice and Fallback hold it. Three
    // newlines follow "Box text", before the table cell's "[Chorus]".
    const auto text = docx (
        "<w:p><w:pPr><w:pStyle w:val=\"Title\"/><w:tabs><w:tab w:val=\"left\" w:pos=\"720\"/></w:tabs></w:pPr>"
        "<w:r><w:t>Midnight Caf\xC3\xA9</w:t></w:r></w:p>"
        "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>[Verse 1]</w:t></w:r></w:p>"
        "<w:p><w:r><w:t xml:space=\"preserve\">Neon </w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t>li</w:t></w:r><w:r><w:t>ghts</w:t></w:r>"
        "<w:r><w:t xml:space=\"preserve\"> </w:t></w:r><w:r><w:t>glow</w:t></w:r><w:r><w:br/><w:t>Second</w:t><w:tab/><w:t>line</w:t></w:r></w:p>"
        "<w:p><w:del w:id=\"1\" w:author=\"A\"><w:r><w:delText>removed words</w:delText></w:r></w:del>"
        "<w:ins w:id=\"2\" w:author=\"A\"><w:r><w:t>Inserted line</w:t></w:r></w:ins></w:p>"
        "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> HYPERLINK \"https://x\" </w:instrText></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>Link text</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
        "<w:r><w:commentReference w:id=\"0\"/></w:r></w:p>"
        "<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><w:txbxContent><w:p><w:r><w:t>Box text</w:t></w:r></w:p></w:txbxContent></w:drawing></mc:Choice>"
        "<mc:Fallback><w:pict><w:txbxContent><w:p><w:r><w:t>Box text</w:t></w:r></w:p></w:txbxContent></w:pict></mc:Fallback></mc:AlternateContent></w:r></w:p>"
        "<w:p/><w:tbl><w:tr><w:tc><w:p><w:r><w:t>[Chorus]</w:t></w:r></w:p></w:tc></w:tr></w:tbl>");
    // ASSERT stops the test here, so the dereference below never runs on an empty optional.
    ASSERT_TRUE (text.has_value());
    EXPECT_EQ (*text, utf8 ("Midnight Caf\xC3\xA9\n[Verse 1]\nNeon lights glow\nSecond\tline\nInserted line\nLink text\nBox text\n\n\n[Chorus]\n"));
}

TEST_F (DocumentTextOffice, OpenDocumentParagraphsHeadingsSpacesAndLineBreaks)
{
    // Here text:s gives one space and text:c="3" gives three. The raw newline and the run of
    // spaces inside the XML collapse to single spaces ("next line wrapped"). text:line-break
    // becomes a newline and text:tab becomes \t. The annotation and the note body add nothing. The
    // list item's paragraph is kept, and the soft page break leaves its paragraph's text intact.
    const auto text = odt (
        "<text:h text:style-name=\"Heading_1\" text:outline-level=\"1\">Song <text:span text:style-name=\"T1\">Title</text:span></text:h>"
        "<text:p text:style-name=\"P1\">[Verse 1]</text:p>"
        "<text:p>Caf\xC3\xA9<text:s/>lights,<text:s text:c=\"3\"/>three<text:tab/>tab<text:line-break/>next   line\n  wrapped</text:p>"
        "<text:p>Noted<office:annotation><dc:creator>Ed</dc:creator><text:p>A comment</text:p></office:annotation> words"
        "<text:note text:note-class=\"footnote\"><text:note-citation>1</text:note-citation><text:note-body><text:p>Footnote</text:p></text:note-body></text:note></text:p>"
        "<text:list><text:list-item><text:p>[Chorus]</text:p></text:list-item></text:list>"
        "<text:p><text:soft-page-break/>After the page break</text:p>");
    ASSERT_TRUE (text.has_value());
    EXPECT_EQ (*text, utf8 ("Song Title\n[Verse 1]\nCaf\xC3\xA9 lights,   three\ttab\nnext line wrapped\nNoted words\n[Chorus]\nAfter the page break\n"));
}

TEST_F (DocumentTextOffice, ArchivesWithoutTheirXmlOrWithBrokenXmlGiveNothing)
{
    // An archive holding neither reader's XML entry gives an empty optional from both readers, not
    // an empty text.
    juce::ZipFile other (test::writeZip (dir.file ("other.zip"), { { "readme.txt", "hello" } }));
    EXPECT_FALSE (DocumentText::docxText (other).has_value());
    EXPECT_FALSE (DocumentText::odtText (other).has_value());

    // Unclosed markup yields nothing at all rather than the text read before the error.
    juce::ZipFile broken (test::writeZip (dir.file ("broken.docx"), { { "word/document.xml", "<w:document><w:body><w:p>unclosed" } }));
    EXPECT_FALSE (DocumentText::docxText (broken).has_value());

    // Nesting far deeper than any word processor writes is refused, not
    // parsed into a stack overflow.
    std::string deep;
    // Each "<w:r>" is 5 bytes, so the document is about 500000 bytes of open tags.
    for (int i = 0; i < 100000; ++i)
        deep += "<w:r>";
    juce::ZipFile nested (test::writeZip (dir.file ("nested.docx"), { { "word/document.xml", "<w:document>" + deep + "</w:document>" } }));
    EXPECT_FALSE (DocumentText::docxText (nested).has_value());
}

} // namespace
} // namespace cvt::tunewright
