// PDF page text through poppler on PDFs made by the tests: pages in order
// with their lines, accents and typeset ligatures, a scanned page without
// text, and bytes that are not a PDF or only part of one.
#include "lyricio/LyricDocumentFixtures.h"
#include "lyricio/DocumentTextPdfPages.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
std::optional<std::vector<juce::String>> pagesOf (const std::string& pdf)
{
    return DocumentText::pdfPageTexts (pdf.data(), pdf.size());
}

std::vector<juce::String> linesOf (const juce::String& page)
{
    juce::StringArray lines;
    lines.addLines (page);
    lines.trim();
    lines.removeEmptyStrings();
    return { lines.begin(), lines.end() };
}

TEST (DocumentTextPdf, EachPageTextInOrderWithItsLines)
{
    const auto pdf = test::makePdf ({ { { "Song Title", "[Verse 1]", "Caf\xC3\xA9 at midnight" } },
                                      { {}, true },
                                      { { "[Chorus]", "Sing it (loud)" } } });
    const auto pages = pagesOf (pdf);
    ASSERT_TRUE (pages.has_value());
    ASSERT_EQ (pages->size(), 3u);
    EXPECT_EQ (linesOf ((*pages)[0]), std::vector<juce::String> ({ "Song Title", "[Verse 1]", juce::String::fromUTF8 ("Caf\xC3\xA9 at midnight") }));
    EXPECT_TRUE ((*pages)[1].trim().isEmpty());
    EXPECT_EQ (linesOf ((*pages)[2]), std::vector<juce::String> ({ "[Chorus]", "Sing it (loud)" }));
}

TEST (DocumentTextPdf, TypesetLigaturesBecomeLetters)
{
    // The font draws bytes 1 and 2 as the ligature glyphs; poppler reports
    // them as U+FB01 and U+FB02, which would hide the words from the aligner.
    const auto pages = pagesOf (test::makePdf ({ { { "\x01ne \x02owers" } } }));
    ASSERT_TRUE (pages.has_value());
    EXPECT_EQ ((*pages)[0].trim(), "fine flowers");
}

TEST (DocumentTextPdf, BytesThatAreNotAWholePdfGiveNothing)
{
    const auto pdf = test::makePdf ({ { { "Only page" } } });
    EXPECT_FALSE (pagesOf ("").has_value());
    EXPECT_FALSE (pagesOf ("%PDF-1.4\nnothing else").has_value());
    EXPECT_FALSE (pagesOf ("Plain text, not a PDF at all.").has_value());
    // Cut before the page tree: nothing that can be rebuilt.
    EXPECT_FALSE (pagesOf (pdf.substr (0, 40)).has_value());
}

} // namespace
} // namespace cvt::tunewright
