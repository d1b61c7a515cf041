// The HTML reader on web pages as people save them from lyric sites: the
// lyrics among navigation, scripts, styles, comments and entities; the
// page's encoding from its byte-order mark, its declared charset or its
// bytes; preformatted text; markup that is broken; and the page inside a
// Safari web archive.
#include "lyricio/DocumentTextHtml.h"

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

TEST (DocumentTextHtml, LyricPageWithMarkupScriptsAndEntities)
{
    const char* page = R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>Song Title Lyrics | Example Lyrics</title>
<style>.lyrics { color: red; } p > b { font-weight: bold }</style>
<script type="text/javascript">var ads = "<p>not lyrics</p>"; if (a < b && c > d) {}</script>
</head><body>
<!-- <p>commented out verse</p> -->
<div class="lyrics" data-note="a > b">
  <h2>[Verse&nbsp;1]</h2>
  <p>Caf&eacute; lights &amp; <i>neon</i>
     signs,<br>
  Rock &#39;n&#x27; roll &ndash; all&nbsp;night<br/>
  &lt;whispered&gt; &copy; &#x1F3B5; &bogus; AT&T</p>
  <p>[Chorus]</p><ul><li>One</li><li>Two</li></ul>
  <table><tr><td>left</td><td>right</td></tr></table>
</div>
<noscript>Please enable JavaScript</noscript>
<script>document.write("<p>late</p>")</script>
</body></html>)";
    EXPECT_EQ (nonEmptyLines (DocumentText::htmlText (page)),
               std::vector<juce::String> ({ "[Verse 1]", utf8 ("Caf\xC3\xA9 lights & neon signs,"),
                                    utf8 ("Rock 'n' roll \xE2\x80\x93 all night"),
                                    utf8 ("<whispered> \xC2\xA9 \xF0\x9F\x8E\xB5 &bogus; AT&T"), "[Chorus]", "One", "Two",
                                    "left right" }));
}

TEST (DocumentTextHtml, EncodingFromByteOrderMarkCharsetOrBytes)
{
    // Windows-1252 declared, and undeclared bytes that are not UTF-8.
    EXPECT_EQ (DocumentText::htmlText ("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\"></head>"
                                       "<body>\x93Na\xEFve\x94</body></html>").trim(),
               utf8 ("\xE2\x80\x9CNa\xC3\xAFve\xE2\x80\x9D"));
    EXPECT_EQ (DocumentText::htmlText ("<p>Gr\xFC\xDF" "e</p>").trim(), utf8 ("Gr\xC3\xBC\xC3\x9F" "e"));
    EXPECT_EQ (DocumentText::htmlText ("<meta charset=\"windows-1251\"><p>\xCF\xF0\xE8\xE2\xE5\xF2</p>").trim(),
               utf8 ("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"));
    // UTF-8 without a declaration; a damaged byte in it is U+FFFD where it
    // stands, not a reason to read the whole page as Windows-1252.
    EXPECT_EQ (DocumentText::htmlText ("<p>na\xC3\xAFve</p>").trim(), utf8 ("na\xC3\xAFve"));
    EXPECT_EQ (DocumentText::htmlText ("<p>na\xC3\xAFve \xFF caf\xC3\xA9</p>").trim(), utf8 ("na\xC3\xAFve \xEF\xBF\xBD caf\xC3\xA9"));
    // East Asian and other charsets as lyric sites declare them, and a page
    // that declares none in a legacy encoding.
    const std::string japanese = "夜明けの空に歌を乗せて\n遠い街まで届けたい";
    const std::string russian = "Тихо падает снег за окном\nМы с тобою вдвоём у огня";
    const std::string chinese = "春风吹过小河边\n我在等你回到我身边\n夜里的星星一闪一闪\n像你的眼睛看着我\n不管路有多远多长";
    const std::string polish = "Świeci księżyc nad łąką zieloną\nŹródło szumi, płyną łzy gorące";
    std::vector<std::pair<std::string, std::string>> pages {
        { "<meta charset=\"Shift_JIS\"><pre>" + inEncoding (japanese, "SHIFT_JIS") + "</pre>", japanese },
        { "<meta http-equiv=\"content-type\" content=\"text/html; charset=koi8-r\"><pre>" + inEncoding (russian, "KOI8-R") + "</pre>",
          russian },
        { "<meta charset=\"iso-8859-2\"><pre>" + inEncoding (polish, "ISO-8859-2") + "</pre>", polish },
        { "<meta charset=\"x-cp1250\"><pre>" + inEncoding (polish, "CP1250") + "</pre>", polish },
        { "<html><body><pre>" + inEncoding (chinese, "GBK") + "</pre></body></html>", chinese },
    };
    // A charset that does not keep ASCII (EBCDIC) cannot be what the markup
    // was written in: the bytes are read as if nothing were declared.
    pages.push_back ({ "<meta charset=\"cp037\"><pre>na\xC3\xAFve</pre>", "naïve" });
    for (const auto& [page, text] : pages)
        EXPECT_EQ (DocumentText::htmlText (page).trim(), utf8 (text.c_str())) << text;
    // UTF-16 with its byte-order mark.
    const std::string utf16 ("\xFF\xFE<\0p\0>\0\xE9\0t\0\xE9\0<\0/\0p\0>\0", 22);
    EXPECT_EQ (DocumentText::htmlText (utf16).trim(), utf8 ("\xC3\xA9t\xC3\xA9"));
}

TEST (DocumentTextHtml, PreformattedTextKeepsItsLinesAndBrokenMarkupEndsCleanly)
{
    EXPECT_EQ (nonEmptyLines (DocumentText::htmlText ("<pre>Line one\n  Line  two\n\nLine three</pre>")),
               std::vector<juce::String> ({ "Line one", "Line  two", "Line three" }));
    EXPECT_EQ (DocumentText::htmlText ("<p>open <b class=\"x").trim(), "open");
    EXPECT_EQ (DocumentText::htmlText ("<p>a < b and 3<4</p>").trim(), "a < b and 3<4");
    EXPECT_EQ (DocumentText::htmlText ("<p>text<script>never closed <p>hidden").trim(), "text");
    EXPECT_EQ (DocumentText::htmlText ("<!-- unclosed comment <p>hidden").trim(), "");
    EXPECT_EQ (DocumentText::htmlText ("&#0;&#xFFFFFFFFF;&#55357;").trim(), utf8 ("\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"));
}

TEST (DocumentTextHtml, RecognisesPagesAndFindsThePageInAWebArchive)
{
    EXPECT_TRUE (DocumentText::looksLikeHtml ("\xEF\xBB\xBF  <!DOCTYPE HTML><html>"));
    EXPECT_TRUE (DocumentText::looksLikeHtml ("\n<html>"));
    EXPECT_FALSE (DocumentText::looksLikeHtml ("Plain words <b>with</b> a tag"));

    // A binary property list holding the main resource's bytes as loaded.
    const std::string archive = std::string ("bplist00") + std::string ("\xD1\x01\x02_\x10\x0F", 6) + "WebMainResource"
                              + "<!DOCTYPE html><html><body><p>From the archive</p></body></html>"
                              + std::string ("\x00\x08\x0B\x5F", 4) + "text/htmlUTF-8";
    const auto page = DocumentText::webArchiveHtml (archive);
    ASSERT_TRUE (page.has_value());
    EXPECT_EQ (DocumentText::htmlText (*page).trim(), "From the archive");
    EXPECT_FALSE (DocumentText::webArchiveHtml ("bplist00 no page here").has_value());
    EXPECT_FALSE (DocumentText::webArchiveHtml ("<html></html>").has_value());
}

} // namespace
} // namespace cvt::tunewright
