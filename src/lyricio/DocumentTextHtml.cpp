// HTML to plain text; see DocumentTextHtml.h.
#include "lyricio/DocumentTextHtml.h"

#include "document/Utf8CodePoints.h"
#include "lyricio/DocumentTextCodePages.h"
#include "lyricio/TextEncoding.h"
#include "platform/TextBytes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>

namespace cvt::tunewright::DocumentText
{

namespace
{
// One row of the entity table: the name as written between '&' and ';', and the character it
// stands for. namedEntity binary-searches these rows, so the table must stay sorted by name in
// plain byte order, where upper case sorts before lower case.
struct NamedEntity
{
    std::string_view name;
    uint32_t codePoint;
};

// The character entities of HTML 4, sorted by name (byte order).
constexpr std::array<NamedEntity, 252> namedEntities { {
    { "AElig", 0x00C6 }, { "Aacute", 0x00C1 }, { "Acirc", 0x00C2 }, { "Agrave", 0x00C0 },
    { "Alpha", 0x0391 }, { "Aring", 0x00C5 }, { "Atilde", 0x00C3 }, { "Auml", 0x00C4 },
    { "Beta", 0x0392 }, { "Ccedil", 0x00C7 }, { "Chi", 0x03A7 }, { "Dagger", 0x2021 },
    { "Delta", 0x0394 }, { "ETH", 0x00D0 }, { "Eacute", 0x00C9 }, { "Ecirc", 0x00CA },
    { "Egrave", 0x00C8 }, { "Epsilon", 0x0395 }, { "Eta", 0x0397 }, { "Euml", 0x00CB },
    { "Gamma", 0x0393 }, { "Iacute", 0x00CD }, { "Icirc", 0x00CE }, { "Igrave", 0x00CC },
    { "Iota", 0x0399 }, { "Iuml", 0x00CF }, { "Kappa", 0x039A }, { "Lambda", 0x039B },
    { "Mu", 0x039C }, { "Ntilde", 0x00D1 }, { "Nu", 0x039D }, { "OElig", 0x0152 },
    { "Oacute", 0x00D3 }, { "Ocirc", 0x00D4 }, { "Ograve", 0x00D2 }, { "Omega", 0x03A9 },
    { "Omicron", 0x039F }, { "Oslash", 0x00D8 }, { "Otilde", 0x00D5 }, { "Ouml", 0x00D6 },
    { "Phi", 0x03A6 }, { "Pi", 0x03A0 }, { "Prime", 0x2033 }, { "Psi", 0x03A8 },
    { "Rho", 0x03A1 }, { "Scaron", 0x0160 }, { "Sigma", 0x03A3 }, { "THORN", 0x00DE },
    { "Tau", 0x03A4 }, { "Theta", 0x0398 }, { "Uacute", 0x00DA }, { "Ucirc", 0x00DB },
    { "Ugrave", 0x00D9 }, { "Upsilon", 0x03A5 }, { "Uuml", 0x00DC }, { "Xi", 0x039E },
    { "Yacute", 0x00DD }, { "Yuml", 0x0178 }, { "Zeta", 0x0396 }, { "aacute", 0x00E1 },
    { "acirc", 0x00E2 }, { "acute", 0x00B4 }, { "aelig", 0x00E6 }, { "agrave", 0x00E0 },
    { "alefsym", 0x2135 }, { "alpha", 0x03B1 }, { "amp", 0x0026 }, { "and", 0x2227 },
    { "ang", 0x2220 }, { "aring", 0x00E5 }, { "asymp", 0x2248 }, { "atilde", 0x00E3 },
    { "auml", 0x00E4 }, { "bdquo", 0x201E }, { "beta", 0x03B2 }, { "brvbar", 0x00A6 },
    { "bull", 0x2022 }, { "cap", 0x2229 }, { "ccedil", 0x00E7 }, { "cedil", 0x00B8 },
    { "cent", 0x00A2 }, { "chi", 0x03C7 }, { "circ", 0x02C6 }, { "clubs", 0x2663 },
    { "cong", 0x2245 }, { "copy", 0x00A9 }, { "crarr", 0x21B5 }, { "cup", 0x222A },
    { "curren", 0x00A4 }, { "dArr", 0x21D3 }, { "dagger", 0x2020 }, { "darr", 0x2193 },
    { "deg", 0x00B0 }, { "delta", 0x03B4 }, { "diams", 0x2666 }, { "divide", 0x00F7 },
    { "eacute", 0x00E9 }, { "ecirc", 0x00EA }, { "egrave", 0x00E8 }, { "empty", 0x2205 },
    { "emsp", 0x2003 }, { "ensp", 0x2002 }, { "epsilon", 0x03B5 }, { "equiv", 0x2261 },
    { "eta", 0x03B7 }, { "eth", 0x00F0 }, { "euml", 0x00EB }, { "euro", 0x20AC },
    { "exist", 0x2203 }, { "fnof", 0x0192 }, { "forall", 0x2200 }, { "frac12", 0x00BD },
    { "frac14", 0x00BC }, { "frac34", 0x00BE }, { "frasl", 0x2044 }, { "gamma", 0x03B3 },
    { "ge", 0x2265 }, { "gt", 0x003E }, { "hArr", 0x21D4 }, { "harr", 0x2194 },
    { "hearts", 0x2665 }, { "hellip", 0x2026 }, { "iacute", 0x00ED }, { "icirc", 0x00EE },
    { "iexcl", 0x00A1 }, { "igrave", 0x00EC }, { "image", 0x2111 }, { "infin", 0x221E },
    { "int", 0x222B }, { "iota", 0x03B9 }, { "iquest", 0x00BF }, { "isin", 0x2208 },
    { "iuml", 0x00EF }, { "kappa", 0x03BA }, { "lArr", 0x21D0 }, { "lambda", 0x03BB },
    { "lang", 0x2329 }, { "laquo", 0x00AB }, { "larr", 0x2190 }, { "lceil", 0x2308 },
    { "ldquo", 0x201C }, { "le", 0x2264 }, { "lfloor", 0x230A }, { "lowast", 0x2217 },
    { "loz", 0x25CA }, { "lrm", 0x200E }, { "lsaquo", 0x2039 }, { "lsquo", 0x2018 },
    { "lt", 0x003C }, { "macr", 0x00AF }, { "mdash", 0x2014 }, { "micro", 0x00B5 },
    { "middot", 0x00B7 }, { "minus", 0x2212 }, { "mu", 0x03BC }, { "nabla", 0x2207 },
    { "nbsp", 0x00A0 }, { "ndash", 0x2013 }, { "ne", 0x2260 }, { "ni", 0x220B },
    { "not", 0x00AC }, { "notin", 0x2209 }, { "nsub", 0x2284 }, { "ntilde", 0x00F1 },
    { "nu", 0x03BD }, { "oacute", 0x00F3 }, { "ocirc", 0x00F4 }, { "oelig", 0x0153 },
    { "ograve", 0x00F2 }, { "oline", 0x203E }, { "omega", 0x03C9 }, { "omicron", 0x03BF },
    { "oplus", 0x2295 }, { "or", 0x2228 }, { "ordf", 0x00AA }, { "ordm", 0x00BA },
    { "oslash", 0x00F8 }, { "otilde", 0x00F5 }, { "otimes", 0x2297 }, { "ouml", 0x00F6 },
    { "para", 0x00B6 }, { "part", 0x2202 }, { "permil", 0x2030 }, { "perp", 0x22A5 },
    { "phi", 0x03C6 }, { "pi", 0x03C0 }, { "piv", 0x03D6 }, { "plusmn", 0x00B1 },
    { "pound", 0x00A3 }, { "prime", 0x2032 }, { "prod", 0x220F }, { "prop", 0x221D },
    { "psi", 0x03C8 }, { "quot", 0x0022 }, { "rArr", 0x21D2 }, { "radic", 0x221A },
    { "rang", 0x232A }, { "raquo", 0x00BB }, { "rarr", 0x2192 }, { "rceil", 0x2309 },
    { "rdquo", 0x201D }, { "real", 0x211C }, { "reg", 0x00AE }, { "rfloor", 0x230B },
    { "rho", 0x03C1 }, { "rlm", 0x200F }, { "rsaquo", 0x203A }, { "rsquo", 0x2019 },
    { "sbquo", 0x201A }, { "scaron", 0x0161 }, { "sdot", 0x22C5 }, { "sect", 0x00A7 },
    { "shy", 0x00AD }, { "sigma", 0x03C3 }, { "sigmaf", 0x03C2 }, { "sim", 0x223C },
    { "spades", 0x2660 }, { "sub", 0x2282 }, { "sube", 0x2286 }, { "sum", 0x2211 },
    { "sup", 0x2283 }, { "sup1", 0x00B9 }, { "sup2", 0x00B2 }, { "sup3", 0x00B3 },
    { "supe", 0x2287 }, { "szlig", 0x00DF }, { "tau", 0x03C4 }, { "there4", 0x2234 },
    { "theta", 0x03B8 }, { "thetasym", 0x03D1 }, { "thinsp", 0x2009 }, { "thorn", 0x00FE },
    { "tilde", 0x02DC }, { "times", 0x00D7 }, { "trade", 0x2122 }, { "uArr", 0x21D1 },
    { "uacute", 0x00FA }, { "uarr", 0x2191 }, { "ucirc", 0x00FB }, { "ugrave", 0x00F9 },
    { "uml", 0x00A8 }, { "upsih", 0x03D2 }, { "upsilon", 0x03C5 }, { "uuml", 0x00FC },
    { "weierp", 0x2118 }, { "xi", 0x03BE }, { "yacute", 0x00FD }, { "yen", 0x00A5 },
    { "yuml", 0x00FF }, { "zeta", 0x03B6 }, { "zwj", 0x200D }, { "zwnj", 0x200C }
} };

// The cast through unsigned char keeps bytes above 0x7F, such as UTF-8 continuation bytes, from
// reaching std::tolower as negative values.
char lowerAscii (char c)
{
    return static_cast<char> (std::tolower (static_cast<unsigned char> (c)));
}

// Compares only the first prefix.size() bytes of text, so an empty prefix always matches.
bool startsWithIgnoringCase (std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (lowerAscii (text[i]) != lowerAscii (prefix[i]))
            return false;
    return true;
}

// A linear scan that tests the first byte before the full comparison. An empty needle, a needle
// longer than the text, or a start at or past the end gives npos.
size_t findIgnoringCase (std::string_view text, std::string_view needle, size_t from)
{
    if (needle.empty() || text.size() < needle.size())
        return std::string_view::npos;
    for (size_t i = from; i + needle.size() <= text.size(); ++i)
        if (lowerAscii (text[i]) == lowerAscii (needle[0]) && startsWithIgnoringCase (text.substr (i), needle))
            return i;
    return std::string_view::npos;
}

// The ASCII white space HTML collapses. U+00A0 is handled separately in textCodePoint.
bool isHtmlSpace (char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The charset a page declares in its first few kilobytes
// (<meta charset="..."> or the http-equiv content type).
std::string_view declaredCharset (std::string_view bytes)
{
    // Only the first 4096 bytes are searched, and the first "charset=" found wins wherever it
    // stands. "charset =" with a space before '=' does not match.
    const auto head = bytes.substr (0, 4096);
    const auto at = findIgnoringCase (head, "charset=", 0);
    if (at == std::string_view::npos)
        return {};
    // 8 is the length of "charset=". Quotes and spaces after it are passed over, so
    // charset="utf-8" and charset= 'koi8-r' both work.
    size_t start = at + 8;
    while (start < head.size() && (head[start] == '"' || head[start] == '\'' || isHtmlSpace (head[start])))
        ++start;
    // The label runs to the first byte that is not a letter, digit, '-' or '_'. For example,
    // content="text/html; charset=windows-1251"> gives "windows-1251". If nothing follows, the
    // result is empty.
    size_t end = start;
    while (end < head.size() && (std::isalnum (static_cast<unsigned char> (head[end])) || head[end] == '-' || head[end] == '_'))
        ++end;
    return head.substr (start, end - start);
}

// A page saved as UTF-16 (Windows' "Unicode"), by its byte-order mark or, in
// its first kilobyte, by the zero bytes of its markup; the byte order and
// where the characters start.
struct Utf16Page
{
    // start is the byte offset of the first character: 2 past a byte-order mark, 0 when the order
    // was guessed.
    bool littleEndian = true;
    size_t start = 0;
};

// A byte-order mark is trusted first. Only without one are the first 1024 bytes examined for the
// zero bytes of UTF-16 markup.
std::optional<Utf16Page> utf16Page (std::string_view bytes)
{
    if (const auto marked = utf16ByteOrderFromMark (bytes))
        return Utf16Page { *marked, 2 };
    if (const auto guessed = guessUtf16ByteOrder (bytes.substr (0, 1024)))
        return Utf16Page { *guessed, 0 };
    return std::nullopt;
}

// The reservation is only a first estimate of the UTF-8 size, because characters outside ASCII
// take more bytes in UTF-8.
std::string utf16PageAsUtf8 (std::string_view bytes, const Utf16Page& page)
{
    std::string text;
    text.reserve (bytes.size());
    forEachUtf16CodePoint (bytes.substr (page.start), page.littleEndian, [&text] (uint32_t cp) { appendUtf8 (text, cp); });
    return text;
}

// The page as UTF-8.
std::string decodePage (std::string_view bytes)
{
    // UTF-16 is tested first because its zero bytes would defeat every test below.
    // codePageFromLabel gives nothing for Unicode labels, so a page that declares "utf-8" takes
    // the same path as a page that declares nothing. A declared legacy charset wins even over
    // bytes that look like UTF-8.
    if (const auto page = utf16Page (bytes))
        return utf16PageAsUtf8 (bytes, *page);
    if (bytes.substr (0, 3) == "\xEF\xBB\xBF")
        return toValidUtf8 (bytes.substr (3));

    // A damaged byte in a UTF-8 page becomes U+FFFD where it stands.
    const auto declared = codePageFromLabel (declaredCharset (bytes));
    if (! declared && looksLikeUtf8 (bytes))
        return toValidUtf8 (bytes);

    if (declared)
        return decodeCodePage (bytes, *declared);
    // A page that names no charset is in whatever its author's system used.
    const auto detected = detectEncoding (bytes);
    // When detection gives nothing, Windows-1252 is used.
    return decodeCodePage (bytes, detected.isNotEmpty() ? detected.toStdString() : std::string ("WINDOWS-1252"));
}

// Elements whose content a browser does not show as page text.
constexpr std::string_view hiddenElements[] { "script", "style", "title", "template", "noscript", "svg", "select", "object", "iframe", "textarea", "math" };

// Elements that begin and end a line of their own.
constexpr std::string_view blockElements[] {
    "address", "article", "aside", "blockquote", "body", "caption", "center", "dd", "details", "dialog", "dir", "div", "dl", "dt",
    "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3", "h4", "h5", "h6", "header", "hgroup", "hr", "html",
    "legend", "li", "main", "menu", "nav", "ol", "p", "pre", "section", "summary", "table", "tbody", "tfoot", "thead", "tr", "ul"
};

// A linear search with an exact comparison, so callers must pass names already lowercased, as
// readMarkup does.
template <size_t N>
bool isOneOf (const std::string_view (&names)[N], std::string_view name)
{
    return std::find (std::begin (names), std::end (names), name) != std::end (names);
}

// Reads the decoded page in a single pass and writes text into out. in is a view, so the page
// string must outlive the reader. read() moves out away, so it is meant to be called once.
class HtmlReader
{
public:
    explicit HtmlReader (std::string_view page) : in (page) {}

    std::string read()
    {
        // A '<' that readMarkup rejects falls through and is written as text. A '&' is always
        // consumed by readReference. UTF-8 bytes above 0x7F go through textCharacter one by one
        // and are copied unchanged.
        while (pos < in.size())
        {
            if (in[pos] == '<' && readMarkup())
                continue;
            if (in[pos] == '&')
            {
                readReference();
                continue;
            }
            textCharacter (in[pos]);
            ++pos;
        }
        return std::move (out);
    }

private:
    std::string_view in;
    size_t pos = 0;
    std::string out;
    // Nesting depth of pre-like elements. White space is kept while the depth is above zero.
    int preformatted = 0;
    // A collapsed run of white space not yet written. It becomes one space only before the next
    // visible character, and never at the start of a line.
    bool pendingSpace = false;

    // Outside preformatted text, a white space run such as " \n  " between "a" and "b" becomes a
    // single space: "a b". Inside it, '\r' is dropped so CRLF ends up as '\n'.
    void textCharacter (char c)
    {
        if (preformatted == 0 && isHtmlSpace (c))
        {
            pendingSpace = true;
            return;
        }
        if (c == '\r')
            return;
        if (pendingSpace && ! out.empty() && out.back() != '\n')
            out.push_back (' ');
        pendingSpace = false;
        out.push_back (c);
    }

    // A no-break space becomes an ordinary space and collapses like one. ASCII from references
    // goes through textCharacter, so &#10; outside preformatted text is also just a pending space.
    void textCodePoint (uint32_t cp)
    {
        if (cp == 0xA0)
            cp = ' ';
        if (cp < 0x80)
        {
            textCharacter (static_cast<char> (cp));
            return;
        }
        if (pendingSpace && ! out.empty() && out.back() != '\n')
            out.push_back (' ');
        pendingSpace = false;
        appendUtf8 (out, cp);
    }

    // Trailing spaces are trimmed before the newline, and the pending space is dropped so the next
    // line does not start with one. Consecutive <br> tags give empty lines.
    void lineBreak()
    {
        while (! out.empty() && out.back() == ' ')
            out.pop_back();
        out.push_back ('\n');
        pendingSpace = false;
    }

    // Comments, declarations and tags; false when the '<' is just text.
    bool readMarkup()
    {
        // A comment with no "-->" swallows the rest of the page. Declarations and processing
        // instructions end at the first '>'.
        const auto rest = in.substr (pos);
        if (rest.substr (0, 4) == "<!--")
        {
            const auto end = in.find ("-->", pos + 4);
            pos = end == std::string_view::npos ? in.size() : end + 3;
            return true;
        }
        if (rest.size() > 1 && (rest[1] == '!' || rest[1] == '?'))
        {
            const auto end = in.find ('>', pos);
            pos = end == std::string_view::npos ? in.size() : end + 1;
            return true;
        }

        // A '<' not followed by a letter, as in "a < b", is text, and read() writes it out.
        const bool closing = rest.size() > 1 && rest[1] == '/';
        size_t nameStart = pos + (closing ? 2 : 1);
        if (nameStart >= in.size() || ! std::isalpha (static_cast<unsigned char> (in[nameStart])))
            return false;
        size_t nameEnd = nameStart;
        while (nameEnd < in.size() && (std::isalnum (static_cast<unsigned char> (in[nameEnd])) || in[nameEnd] == '-' || in[nameEnd] == ':'))
            ++nameEnd;
        // The name is capped at 32 bytes only for matching. pos still moves from the real end of
        // the name.
        std::string name (in.substr (nameStart, std::min<size_t> (nameEnd - nameStart, 32)));
        std::transform (name.begin(), name.end(), name.begin(), lowerAscii);

        // Attributes are skipped over without being read.
        pos = tagEnd (nameEnd);
        element (name, closing);
        return true;
    }

    // Past the '>' that ends a tag, with '>' inside quoted attribute values
    // passed over.
    size_t tagEnd (size_t from) const
    {
        // A quote opens only right after '=', so an apostrophe elsewhere in a tag does not start
        // one. For example, <a href="x>y"> ends at its last '>'.
        char quote = 0;
        for (size_t i = from; i < in.size(); ++i)
        {
            const char c = in[i];
            if (quote != 0)
            {
                // A matching quote closes the value.
                if (c == quote)
                    quote = 0;
            }
            else if ((c == '"' || c == '\'') && i > from && in[i - 1] == '=')
                quote = c;
            else if (c == '>')
                return i + 1;
        }
        // An unclosed quote: the first '>' ends the tag after all.
        const auto end = in.find ('>', from);
        return end == std::string_view::npos ? in.size() : end + 1;
    }

    void element (const std::string& name, bool closing)
    {
        // The search for "</name" starts just after the opening tag. pos then moves past that end
        // tag's '>'. A stray closing tag of a hidden element falls through and writes nothing.
        if (! closing && isOneOf (hiddenElements, name))
        {
            // Everything up to the matching end tag (or the end of the page).
            const auto end = findIgnoringCase (in, "</" + name, pos);
            // end + 2 + name.size() is just past "</name".
            pos = end == std::string_view::npos ? in.size() : tagEnd (end + 2 + name.size());
            return;
        }
        // Both <br> and </br> break a line.
        if (name == "br")
        {
            lineBreak();
            return;
        }
        // The depth is clamped at zero, so a stray </pre> cannot make later <pre> content
        // collapse.
        if (name == "pre" || name == "textarea" || name == "listing" || name == "plaintext")
            preformatted = std::max (0, preformatted + (closing ? -1 : 1));
        // Opening and closing block tags both start a new line, but only when not already at one.
        // So <p>a</p><p>b</p> gives "a\nb\n", with no empty line between the paragraphs.
        if (isOneOf (blockElements, name))
        {
            if (! out.empty() && out.back() != '\n')
                lineBreak();
            pendingSpace = false;
        }
        else if (name == "td" || name == "th")
            pendingSpace = true;
    }

    // "&name;", "&#123;" or "&#x1F600;"; a lone '&' is text.
    void readReference()
    {
        // At most 40 bytes after the '&' are examined, so a longer reference is read only in part.
        const auto rest = in.substr (pos + 1, 40);
        if (! rest.empty() && rest[0] == '#')
        {
            const bool hex = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
            size_t i = hex ? 2 : 1;
            uint32_t value = 0;
            const size_t digitsStart = i;
            while (i < rest.size() && (hex ? std::isxdigit (static_cast<unsigned char> (rest[i])) : std::isdigit (static_cast<unsigned char> (rest[i]))))
            {
                // Once the value passes 0x10FFFF it stops growing, but digits are still consumed.
                // For example, &#99999999; stays above the limit and becomes U+FFFD, and the
                // product cannot overflow uint32_t.
                if (value <= 0x10FFFF)
                    value = value * (hex ? 16 : 10) + static_cast<uint32_t> (std::isdigit (static_cast<unsigned char> (rest[i])) ? rest[i] - '0' : lowerAscii (rest[i]) - 'a' + 10);
                ++i;
            }
            // "&#;" and "&#x;" write the '&' as text, and the rest is then read as ordinary text.
            if (i == digitsStart)
            {
                textCharacter ('&');
                ++pos;
                return;
            }
            // The ';' is optional for numeric references. i counts from the byte after '&', hence
            // 1 + i.
            if (i < rest.size() && rest[i] == ';')
                ++i;
            pos += 1 + i;
            numericReference (value);
            return;
        }

        // A named reference needs its ';'. "&amp" or an unknown "&foo;" leaves the '&' as text,
        // and the name follows as text.
        size_t i = 0;
        while (i < rest.size() && std::isalnum (static_cast<unsigned char> (rest[i])))
            ++i;
        if (i > 0 && i < rest.size() && rest[i] == ';')
            if (const auto cp = namedEntity (rest.substr (0, i)))
            {
                // i + 2 covers the '&' and the ';'.
                pos += i + 2;
                textCodePoint (*cp);
                return;
            }
        textCharacter ('&');
        ++pos;
    }

    // For example, &#150; becomes U+2013 through Windows-1252. NUL, values past U+10FFFF and
    // surrogates become U+FFFD. Other control characters below 0x20, apart from '\n' and '\t', are
    // dropped.
    void numericReference (uint32_t value)
    {
        // Browsers read the C1 range as Windows-1252, as old pages meant it.
        if (value >= 0x80 && value <= 0x9F)
            value = decodeCodePageByte ("WINDOWS-1252", static_cast<unsigned char> (value));
        if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            value = replacementCharacter;
        if (value == '\n' || value == '\t' || value >= 0x20)
            textCodePoint (value);
    }

    // "apos" is not among the HTML 4 entities, so it is handled separately. The lookup is
    // case-sensitive: "&AMP;" is not found.
    static std::optional<uint32_t> namedEntity (std::string_view name)
    {
        if (name == "apos")
            return uint32_t ('\'');
        const auto found = std::lower_bound (namedEntities.begin(), namedEntities.end(), name,
                                             [] (const NamedEntity& entity, std::string_view key) { return entity.name < key; });
        if (found == namedEntities.end() || found->name != name)
            return std::nullopt;
        return found->codePoint;
    }
};
} // namespace

// The page is decoded to UTF-8 before reading, so the reader deals only with ASCII markup and
// copies text as bytes.
juce::String htmlText (std::string_view bytes)
{
    const auto page = decodePage (bytes);
    return stringFromValidUtf8 (toValidUtf8 (HtmlReader (page).read()));
}

// For UTF-16, only the first 256 bytes past the mark are converted to UTF-8 and checked again as
// bytes.
bool looksLikeHtml (std::string_view bytes)
{
    if (const auto page = utf16Page (bytes))
    {
        const auto head = utf16PageAsUtf8 (bytes.substr (0, std::min<size_t> (bytes.size(), page->start + 256)), *page);
        return looksLikeHtml (head);
    }
    if (bytes.substr (0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix (3);
    // Leading white space is skipped, and only the next 64 bytes are tested. A page that starts
    // with, say, "<p>" is not recognized.
    const auto start = bytes.find_first_not_of (" \t\r\n\f");
    if (start == std::string_view::npos)
        return false;
    const auto head = bytes.substr (start, 64);
    return startsWithIgnoringCase (head, "<!doctype html") || startsWithIgnoringCase (head, "<html")
        || startsWithIgnoringCase (head, "<head") || startsWithIgnoringCase (head, "<body")
        || startsWithIgnoringCase (head, "<meta") || startsWithIgnoringCase (head, "<!--");
}

// The result is a view into bytes, so the caller must keep them alive.
std::optional<std::string_view> webArchiveHtml (std::string_view bytes)
{
    if (bytes.substr (0, 8) != "bplist00")
        return std::nullopt;
    // The main resource's data is stored as it was loaded: the page starts
    // with its doctype or html tag and ends with its closing html tag.
    auto start = findIgnoringCase (bytes, "<!doctype html", 8);
    const auto htmlTag = findIgnoringCase (bytes, "<html", 8);
    // Whichever of the doctype and the html tag comes first starts the page.
    if (start == std::string_view::npos || (htmlTag != std::string_view::npos && htmlTag < start))
        start = htmlTag;
    if (start == std::string_view::npos)
        return std::nullopt;
    const auto end = findIgnoringCase (bytes, "</html>", start);
    // 7 is the length of "</html>". For example, a start at 120 and "</html>" at 900 gives
    // substr(120, 787). Without the closing tag, the page runs to the end of the bytes.
    return bytes.substr (start, end == std::string_view::npos ? std::string_view::npos : end + 7 - start);
}

} // namespace cvt::tunewright::DocumentText
