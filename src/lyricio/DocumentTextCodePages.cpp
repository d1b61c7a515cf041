// Document code pages through iconv; see DocumentTextCodePages.h.
#include "lyricio/DocumentTextCodePages.h"

#include "document/Utf8CodePoints.h"
#include "lyricio/TextEncoding.h"

#include <array>
#include <cctype>

namespace cvt::tunewright::DocumentText
{

namespace
{
// A code page iconv reads that keeps ASCII as it is: the readers find the
// markup in the bytes before decoding, so EBCDIC and UTF-7 are no use here.
std::optional<std::string> readable (std::string name)
{
    constexpr std::string_view markup = "{\\rtf1 <p class=\"Az09\">&amp;</p>}\n";
    if (convertToUtf8 (markup, name.c_str()) == std::string (markup))
        return name;
    return std::nullopt;
}
} // namespace

std::optional<std::string> codePageFromNumber (int number)
{
    switch (number)
    {
        case 1252:
        case 28591:
        case 20127: return "WINDOWS-1252";
        case 10000: return "MACINTOSH";
        case 10007: return "MAC-CYRILLIC";
        case 20866: return "KOI8-R";
        case 21866: return "KOI8-U";
        case 28603: return "ISO-8859-13";
        case 28605: return "ISO-8859-15";
        case 936: return "GB18030";
        case 65001: return "UTF-8";
        default: break;
    }
    if (number >= 28592 && number <= 28599)
        return "ISO-8859-" + std::to_string (number - 28590);
    if (number <= 0 || number > 65535)
        return std::nullopt;
    return readable ("CP" + std::to_string (number));
}

std::optional<std::string> codePageFromRtfCharset (int charset)
{
    switch (charset)
    {
        case 0:
        case 1: return "WINDOWS-1252"; // ANSI and "default"
        case 77: return "MACINTOSH";
        case 128: return "CP932";
        case 129: return "CP949";
        case 130: return "JOHAB";
        case 134: return "GB18030";
        case 136: return "CP950";
        case 161: return "WINDOWS-1253";
        case 162: return "WINDOWS-1254";
        case 163: return "WINDOWS-1258";
        case 177: return "WINDOWS-1255";
        case 178: return "WINDOWS-1256";
        case 186: return "WINDOWS-1257";
        case 204: return "WINDOWS-1251";
        case 222: return "CP874";
        case 238: return "WINDOWS-1250";
        case 255: return "CP437"; // OEM
        default: return std::nullopt;
    }
}

std::optional<std::string> codePageFromLabel (std::string_view label)
{
    std::string lower;
    for (char c : label)
        if (! std::isspace (static_cast<unsigned char> (c)))
            lower.push_back (static_cast<char> (std::tolower (static_cast<unsigned char> (c))));
    // Unicode pages are the web page reader's own business; a label that is
    // no charset name at all is not handed to iconv.
    if (lower.empty() || lower.size() > 40 || lower.rfind ("utf", 0) == 0 || lower.rfind ("unicode", 0) == 0
        || lower.find ('/') != std::string::npos)
        return std::nullopt;

    struct Alias
    {
        std::array<const char*, 12> labels;
        const char* codePage;
    };
    static const Alias aliases[] {
        { { "windows-1252", "cp1252", "x-cp1252", "iso-8859-1", "iso8859-1", "iso_8859-1", "latin1", "l1", "us-ascii", "ascii",
            "cp819", "ibm819" },
          "WINDOWS-1252" },
        { { "iso-8859-9", "iso8859-9", "latin5", "l5" }, "WINDOWS-1254" },
        { { "tis-620", "iso-8859-11", "windows-874", "dos-874" }, "CP874" },
        { { "macintosh", "mac", "x-mac-roman", "macroman", "csmacintosh" }, "MACINTOSH" },
        { { "x-mac-cyrillic", "x-mac-ukrainian" }, "MAC-CYRILLIC" },
        { { "gb2312", "gbk", "x-gbk", "chinese", "csgb2312", "gb_2312-80", "gb_2312", "cp936", "windows-936", "gb18030" }, "GB18030" },
        { { "shift_jis", "shift-jis", "sjis", "x-sjis", "ms_kanji", "csshiftjis", "windows-31j", "ms932", "cp932" }, "CP932" },
        { { "euc-kr", "ks_c_5601-1987", "ks_c_5601-1989", "ksc5601", "korean", "windows-949", "cp949", "csksc56011987" }, "CP949" },
        { { "big5", "big5-hkscs", "cn-big5", "x-x-big5", "csbig5" }, "BIG5-HKSCS" },
    };
    for (const auto& alias : aliases)
        for (const char* name : alias.labels)
            if (name != nullptr && lower == name)
                return alias.codePage;
    if (lower.rfind ("x-cp125", 0) == 0)
        lower = lower.substr (2);
    return readable (juce::String (lower).toUpperCase().toStdString());
}

std::string decodeCodePage (std::string_view bytes, const std::string& codePage)
{
    if (auto text = convertToUtf8 (bytes, codePage.c_str()))
        return std::move (*text);
    return convertToUtf8 (bytes, "WINDOWS-1252").value_or (toValidUtf8 (bytes));
}

uint32_t decodeCodePageByte (const std::string& codePage, unsigned char byte)
{
    if (byte < 0x80)
        return byte;
    const char single = static_cast<char> (byte);
    const auto text = decodeCodePage (std::string_view (&single, 1), codePage);
    const auto map = decodeUtf8CodePoints (std::string_view (text));
    return map.codePoints.size() == 1 ? map.codePoints.front() : replacementCharacter;
}

} // namespace cvt::tunewright::DocumentText
