// The RTF reader on documents as TextEdit, WordPad and Word write them:
// accents in code-page escapes, Unicode escapes with their fallbacks
// (surrogate pairs included), the special characters, fonts in another
// code page, and the groups that are not body text (font and colour tables,
// document info, headers, pictures, field instructions). Damaged input ends
// without a crash.
#include "lyricio/DocumentTextRtf.h"

#include "DocumentTextTestSupport.h"
#include "EncodedTextSupport.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
using test::inEncoding;
using test::nonEmptyLines;
using test::utf8;

TEST (DocumentTextRtf, TextEditDocumentWithAccentsUnicodeAndAnotherCodePage)
{
    // As TextEdit saves it: line breaks are a backslash at the end of a line.
    const char* rtf = "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2709\n"
                      "\\cocoatextscaling0\\cocoaplatform0{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;\\f1\\fnil\\fcharset204 Arial;}\n"
                      "{\\colortbl;\\red255\\green255\\blue255;}\n"
                      "{\\*\\expandedcolortbl;;}\n"
                      "\\paperw11900\\paperh16840\\margl1440\\margr1440\\vieww11520\\viewh8400\\viewkind0\n"
                      "\\pard\\tx566\\tx1133\\pardirnatural\\partightenfactor0\n\n"
                      "\\f0\\fs24 \\cf0 [Verse 1]\\\n"
                      "Caf\\'e9 au lait, na\\'efve \\'93dreams\\'94\\\n"
                      "Smile \\uc0\\u55357 \\u-8704  and \\u8364 5\\\n"
                      "\\\n"
                      "[Chorus]\\\n"
                      "\\f1 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 \\f0 world}";
    const auto text = DocumentText::rtfText (rtf);
    ASSERT_TRUE (text.has_value());
    EXPECT_EQ (*text, utf8 ("[Verse 1]\n"
                            "Caf\xC3\xA9 au lait, na\xC3\xAFve \xE2\x80\x9C" "dreams\xE2\x80\x9D\n"
                            "Smile \xF0\x9F\x98\x80 and \xE2\x82\xAC" "5\n"
                            "\n"
                            "[Chorus]\n"
                            "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 world"));
}

TEST (DocumentTextRtf, WordDocumentKeepsBodyTextOnly)
{
    const char* rtf = "{\\rtf1\\adeflang1025\\ansi\\ansicpg1252\\uc1\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
                      "{\\f1\\fswiss\\fcharset238 Arial CE;}}{\\stylesheet{\\ql \\snext0 Normal;}{\\s1 heading 1;}}"
                      "{\\info{\\title Secret Title}{\\author Someone}{\\creatim\\yr2024}}"
                      "{\\header \\pard\\plain Page header\\par}{\\footer \\pard Page footer\\par}"
                      "{\\*\\rsidtbl \\rsid123}{\\*\\generator Microsoft Word 16;}"
                      "\\pard\\plain \\ltrpar\\ql It\\u8217\\'92s a {\\b bold}\\~line\\tab with tab\\par"
                      "{\\*\\bkmkstart chorus}{\\*\\bkmkend chorus}"
                      "{\\field{\\*\\fldinst {HYPERLINK \"https://example.com\"}}{\\fldrslt {Linked words}}}\\line"
                      "{\\pict\\pngblip\\picw10\\pich10 89504e470d0a1a0a0000000d49484452}after picture\\par"
                      "{\\object\\objemb{\\*\\objclass Paint}{\\*\\objdata 0105000002000000}{\\result shown result}}\\par"
                      "\\f1 Za\\'bf\\'f3\\'b3\\'e6 g\\'ea\\'9cl\\'b9 ja\\'9f\\'f1\\par"
                      "{\\*\\unknowndestination ignored text}Dash\\emdash and \\endash\\bin4 {}\\' end\\par}";
    const auto text = DocumentText::rtfText (rtf);
    ASSERT_TRUE (text.has_value());
    EXPECT_EQ (nonEmptyLines (*text), std::vector<juce::String> ({ utf8 ("It\xE2\x80\x99s a bold line\twith tab"), "Linked words",
                                                           "after picture", "shown result",
                                                           utf8 ("Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85 ja\xC5\xBA\xC5\x84"),
                                                           utf8 ("Dash\xE2\x80\x94" "and \xE2\x80\x93" " end") }));
}

// Word writes the bytes of a Japanese or Chinese character as two \'hh
// escapes; the code page comes from the font's charset or the document's
// \ansicpg.
TEST (DocumentTextRtf, DoubleByteAndOtherCodePagesOfDocumentsAndFonts)
{
    const auto escaped = [] (const std::string& text, const char* encoding) {
        std::string rtf;
        for (char c : inEncoding (text, encoding))
            rtf += juce::String::formatted ("\\'%02x", static_cast<unsigned char> (c)).toStdString();
        return rtf;
    };
    const std::string words = "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil\\fcharset128 MS Mincho;}"
                              "{\\f1\\fswiss\\fcharset0 Arial;}{\\f2\\fnil\\fcharset134 SimSun;}}\n"
                              + std::string ("\\pard\\f0 ") + escaped ("夜明けの空に歌を", "SHIFT_JIS") + "\\par\n"
                              + "\\f1 caf\\'e9 \\u8364 ?\\par\n\\f2 " + escaped ("春风吹过小河边", "GBK") + "\\par\n}";
    EXPECT_EQ (nonEmptyLines (DocumentText::rtfText (words).value_or ("")),
               std::vector<juce::String> ({ utf8 ("夜明けの空に歌を"), utf8 ("café €"), utf8 ("春风吹过小河边") }));

    const std::string koi8 = "{\\rtf1\\ansi\\ansicpg20866 " + escaped ("Тихо падает снег", "KOI8-R") + "}";
    EXPECT_EQ (DocumentText::rtfText (koi8).value_or (""), utf8 ("Тихо падает снег"));
    // An EBCDIC code page would turn the markup itself into other letters.
    EXPECT_EQ (DocumentText::rtfText ("{\\rtf1\\ansi\\ansicpg37 caf\\'e9}").value_or (""), utf8 ("café"));
    // A lead byte without its second byte is one U+FFFD, and the text goes on.
    EXPECT_EQ (DocumentText::rtfText ("{\\rtf1\\ansi\\ansicpg932 \\'82\\par ok}").value_or (""), utf8 ("\xEF\xBF\xBD\nok"));
}

TEST (DocumentTextRtf, NotRtfIsNothingAndDamagedRtfEndsCleanly)
{
    EXPECT_FALSE (DocumentText::rtfText ("Just text").has_value());
    EXPECT_FALSE (DocumentText::rtfText ("").has_value());
    EXPECT_FALSE (DocumentText::rtfText ("{\\rt").has_value());

    // Cut in the middle of escapes, a group never closed, a \bin longer
    // than the file, nesting far deeper than any editor writes.
    EXPECT_EQ (*DocumentText::rtfText ("{\\rtf1 Hello \\'e"), "Hello ");
    EXPECT_EQ (*DocumentText::rtfText ("{\\rtf1 {\\b open\\par"), "open\n");
    EXPECT_EQ (*DocumentText::rtfText ("{\\rtf1 before\\bin999999 after}"), "before");
    EXPECT_EQ (*DocumentText::rtfText ("{\\rtf1\\uc0 lone \\u55357 end}"), utf8 ("lone \xEF\xBF\xBD" "end"));
    const std::string deep = "{\\rtf1 " + std::string (200000, '{') + "deep" + std::string (200000, '}') + " text}";
    EXPECT_EQ (*DocumentText::rtfText (deep), "deep text");
}

} // namespace
} // namespace cvt::tunewright
