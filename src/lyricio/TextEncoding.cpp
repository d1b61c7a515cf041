// Lyric file byte decoding; see TextEncoding.h.
#include "lyricio/TextEncoding.h"

#include "document/Utf8CodePoints.h"
#include "platform/TextBytes.h"

#include <uchardet.h>

#include <array>
#include <cerrno>
#include <iconv.h>
#include <initializer_list>
#include <memory>

namespace cvt::tunewright
{

namespace
{
bool isKeptControl (uint32_t cp) noexcept
{
    return cp == '\t' || cp == '\n' || cp == '\r' || cp == '\v' || cp == '\f';
}

bool isControl (uint32_t cp) noexcept
{
    return (cp < 0x20 && ! isKeptControl (cp)) || cp == 0x7F;
}

// Collects code points as UTF-8, dropping control characters and counting
// them to tell text from binary data.
struct TextBuilder
{
    std::string utf8;
    size_t characters = 0;
    size_t controls = 0;

    void add (uint32_t cp)
    {
        ++characters;
        if (isControl (cp))
        {
            ++controls;
            return;
        }
        appendUtf8 (utf8, cp);
    }

    // Text has next to no control characters; binary data has many (about one
    // byte in ten of random data).
    bool looksLikeText() const noexcept
    {
        return controls * 10 <= characters && (controls <= 8 || controls * 100 <= characters);
    }
};

void decodeUtf16 (std::string_view bytes, bool littleEndian, TextBuilder& out)
{
    DocumentText::forEachUtf16CodePoint (bytes, littleEndian, [&out] (uint32_t cp) { out.add (cp); });
}

// A byte-order mark that iconv passes through is not part of the text.
void decodeUtf8 (std::string_view bytes, TextBuilder& out)
{
    const auto map = decodeUtf8CodePoints (bytes);
    for (size_t i = 0; i < map.codePoints.size(); ++i)
        if (i != 0 || map.codePoints[i] != 0xFEFF)
            out.add (map.codePoints[i]);
}

// Control bytes are the same in every encoding this decoder is left to guess
// from (all keep ASCII as it is), so binary data is refused before any of
// them is tried.
bool bytesLookLikeText (std::string_view bytes)
{
    TextBuilder counter;
    for (char c : bytes)
    {
        ++counter.characters;
        counter.controls += isControl (static_cast<unsigned char> (c)) ? 1 : 0;
    }
    return counter.looksLikeText();
}

juce::String upperAscii (std::string_view name)
{
    return juce::String (std::string (name)).toUpperCase();
}

// uchardet 0.0.7 takes short Russian texts in Windows-1251 for Mac Cyrillic.
// The two share the small letters; the capitals are 0xC0..0xDE in Windows-1251
// and 0x80..0x9F in Mac Cyrillic, where 0xC0..0xDE are mostly symbols.
juce::String windowsOrMacCyrillic (std::string_view bytes)
{
    size_t windowsCapitals = 0;
    size_t macCapitals = 0;
    for (char c : bytes)
    {
        const auto b = static_cast<unsigned char> (c);
        windowsCapitals += (b >= 0xC0 && b <= 0xDE) ? 1 : 0;
        macCapitals += (b >= 0x80 && b <= 0x9F) ? 1 : 0;
    }
    return windowsCapitals >= macCapitals ? "WINDOWS-1251" : "MAC-CYRILLIC";
}

bool hasByteIn (std::string_view bytes, unsigned char low, unsigned char high) noexcept
{
    for (char c : bytes)
        if (const auto b = static_cast<unsigned char> (c); b >= low && b <= high)
            return true;
    return false;
}

bool hasAnyByte (std::string_view bytes, std::initializer_list<unsigned char> wanted) noexcept
{
    for (char c : bytes)
        for (auto w : wanted)
            if (static_cast<unsigned char> (c) == w)
                return true;
    return false;
}

// uchardet 0.0.7 also picks among the ISO and Windows code pages of one
// script on little evidence, and names rarely used ones (ISO-8859-3 for a line
// of German). The ISO code pages have control codes, which no text has, at
// 0x80..0x9F, where the Windows ones keep curly quotes, dashes and letters, so
// such bytes settle it. Otherwise Western text is read as Windows-1252, as it
// always was here, unless it has letters only ISO-8859-15 has (Š, Ž, Œ, Ÿ, €);
// and Central European text as ISO-8859-2 when it has ą or ś (and their
// capitals) where ISO-8859-2 keeps them, symbols in Windows-1250 (±, ¶, ˇ, ¦).
juce::String settleCodePageFamily (std::string_view bytes, juce::String name)
{
    static const std::array<std::pair<const char*, const char*>, 11> windowsCounterparts { {
        { "ISO-8859-1", "WINDOWS-1252" },
        { "ISO-8859-2", "WINDOWS-1250" },
        { "ISO-8859-3", "WINDOWS-1252" },
        { "ISO-8859-4", "WINDOWS-1257" },
        { "ISO-8859-5", "WINDOWS-1251" },
        { "ISO-8859-6", "WINDOWS-1256" },
        { "ISO-8859-7", "WINDOWS-1253" },
        { "ISO-8859-8", "WINDOWS-1255" },
        { "ISO-8859-9", "WINDOWS-1254" },
        { "ISO-8859-13", "WINDOWS-1257" },
        { "ISO-8859-15", "WINDOWS-1252" },
    } };
    if (hasByteIn (bytes, 0x80, 0x9F))
        for (const auto& [iso, windows] : windowsCounterparts)
            if (name == iso)
                return windows;

    if (name == "ISO-8859-3" || (name == "ISO-8859-15" && ! hasAnyByte (bytes, { 0xA4, 0xA6, 0xA8, 0xB4, 0xB8, 0xBC, 0xBD, 0xBE })))
        return "WINDOWS-1252";
    if (name == "WINDOWS-1250" && ! hasByteIn (bytes, 0x80, 0x9F) && hasAnyByte (bytes, { 0xA1, 0xA6, 0xB1, 0xB6 }))
        return "ISO-8859-2";
    return name;
}

struct IconvCloser
{
    void operator() (void* handle) const noexcept { iconv_close (static_cast<iconv_t> (handle)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

IconvHandle openToUtf8 (const char* encoding)
{
    const auto handle = iconv_open ("UTF-8", encoding);
    return IconvHandle (handle == reinterpret_cast<iconv_t> (-1) ? nullptr : handle);
}
} // namespace

std::optional<std::string> convertToUtf8 (std::string_view bytes, const char* encoding)
{
    const auto handle = openToUtf8 (encoding);
    if (handle == nullptr)
        return std::nullopt;
    const auto cd = static_cast<iconv_t> (handle.get());

    std::string out;
    out.reserve (bytes.size() + bytes.size() / 2);
    std::array<char, 4096> buffer;
    auto* in = const_cast<char*> (bytes.data()); // iconv's signature; it does not write the input
    size_t inLeft = bytes.size();
    for (;;)
    {
        auto* next = buffer.data();
        size_t room = buffer.size();
        const auto converted = iconv (cd, inLeft > 0 ? &in : nullptr, &inLeft, &next, &room);
        out.append (buffer.data(), static_cast<size_t> (next - buffer.data()));
        if (converted != static_cast<size_t> (-1) && inLeft == 0)
            break;
        if (converted != static_cast<size_t> (-1) || errno == E2BIG)
            continue;
        // EILSEQ, or EINVAL for a character cut off at the end: the byte is
        // lost, the text after it is not.
        appendUtf8 (out, replacementCharacter);
        ++in;
        --inLeft;
        iconv (cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

bool canReadEncoding (const juce::String& encoding)
{
    return encoding.isNotEmpty() && openToUtf8 (encoding.toRawUTF8()) != nullptr;
}

juce::String detectEncoding (std::string_view bytes)
{
    const auto detector = uchardet_new();
    if (detector == nullptr)
        return {};
    const bool handled = uchardet_handle_data (detector, bytes.data(), bytes.size()) == 0;
    uchardet_data_end (detector);
    const char* charset = handled ? uchardet_get_charset (detector) : nullptr;
    auto name = upperAscii (charset != nullptr ? std::string_view (charset) : std::string_view());
    uchardet_delete (detector);

    if (name.isEmpty() || name == "ASCII")
        return {};
    // Files are written on Windows in its supersets of the standards: curly
    // quotes in 0x80..0x9F, Shift_JIS keeping ASCII's backslash, Korean beyond
    // the 2350 syllables of EUC-KR.
    static const std::array<std::pair<const char*, const char*>, 8> windowsSupersets { {
        { "ISO-8859-1", "WINDOWS-1252" },
        { "ISO-8859-9", "WINDOWS-1254" },
        { "TIS-620", "CP874" },
        { "SHIFT_JIS", "CP932" },
        { "EUC-KR", "CP949" },
        { "UHC", "CP949" },
        { "GB2312", "GB18030" },
        { "GBK", "GB18030" },
    } };
    for (const auto& [standard, superset] : windowsSupersets)
        if (name == standard)
            name = superset;
    if (name == "MAC-CYRILLIC" || name == "MACCYRILLIC")
        name = windowsOrMacCyrillic (bytes);
    name = settleCodePageFamily (bytes, name);
    return canReadEncoding (name) ? name : juce::String();
}

DecodedText decodeTextBytes (std::string_view bytes, const juce::String& forcedEncoding)
{
    DecodedText result;
    TextBuilder builder;

    if (forcedEncoding.isNotEmpty())
    {
        const auto converted = convertToUtf8 (bytes, forcedEncoding.toRawUTF8());
        if (! converted)
        {
            result.error = "The encoding \"" + forcedEncoding + "\" cannot be read on this system.";
            return result;
        }
        result.encoding = forcedEncoding;
        decodeUtf8 (*converted, builder);
    }
    else if (bytes.substr (0, 3) == "\xEF\xBB\xBF")
    {
        result.encoding = "UTF-8";
        decodeUtf8 (bytes.substr (3), builder);
    }
    else if (const auto marked = DocumentText::utf16ByteOrderFromMark (bytes))
    {
        result.encoding = *marked ? "UTF-16LE" : "UTF-16BE";
        decodeUtf16 (bytes.substr (2), *marked, builder);
    }
    else if (const auto order = bytes.find ('\0') != std::string_view::npos ? DocumentText::guessUtf16ByteOrder (bytes)
                                                                            : std::nullopt)
    {
        result.encoding = *order ? "UTF-16LE" : "UTF-16BE";
        decodeUtf16 (bytes, *order, builder);
    }
    // Otherwise a zero byte is one more control character: a few (padding at
    // the end of a file) are dropped, many mean binary data. A damaged byte in
    // UTF-8 text becomes U+FFFD where it stands; reading the whole file in
    // another encoding for it would garble every accented letter.
    else if (DocumentText::looksLikeUtf8 (bytes))
    {
        result.encoding = "UTF-8";
        decodeUtf8 (bytes, builder);
    }
    else
    {
        if (! bytesLookLikeText (bytes))
            return result;
        result.encoding = detectEncoding (bytes);
        auto converted = result.encoding.isNotEmpty() ? convertToUtf8 (bytes, result.encoding.toRawUTF8()) : std::nullopt;
        if (! converted)
        {
            result.encoding = "WINDOWS-1252";
            converted = convertToUtf8 (bytes, "WINDOWS-1252");
        }
        decodeUtf8 (converted.value_or (std::string()), builder);
    }

    if (! builder.looksLikeText())
        return result;
    result.isText = true;
    result.text = stringFromValidUtf8 (builder.utf8);
    return result;
}

const std::vector<EncodingChoice>& commonEncodings()
{
    static const std::vector<EncodingChoice> choices {
        { "UTF-8", "Unicode (UTF-8)" },
        { "UTF-16LE", "Unicode (UTF-16 little endian)" },
        { "UTF-16BE", "Unicode (UTF-16 big endian)" },
        { "WINDOWS-1252", "Western (Windows-1252)" },
        { "ISO-8859-15", "Western (ISO-8859-15)" },
        { "MACINTOSH", "Western (Mac Roman)" },
        { "WINDOWS-1250", "Central European (Windows-1250)" },
        { "ISO-8859-2", "Central European (ISO-8859-2)" },
        { "WINDOWS-1251", "Cyrillic (Windows-1251)" },
        { "KOI8-R", "Cyrillic (KOI8-R)" },
        { "KOI8-U", "Cyrillic (KOI8-U)" },
        { "IBM866", "Cyrillic (DOS 866)" },
        { "WINDOWS-1253", "Greek (Windows-1253)" },
        { "WINDOWS-1254", "Turkish (Windows-1254)" },
        { "WINDOWS-1257", "Baltic (Windows-1257)" },
        { "WINDOWS-1255", "Hebrew (Windows-1255)" },
        { "WINDOWS-1256", "Arabic (Windows-1256)" },
        { "CP874", "Thai (Windows-874)" },
        { "WINDOWS-1258", "Vietnamese (Windows-1258)" },
        { "GB18030", "Chinese Simplified (GBK, GB18030)" },
        { "BIG5", "Chinese Traditional (Big5)" },
        { "CP932", "Japanese (Shift_JIS)" },
        { "EUC-JP", "Japanese (EUC-JP)" },
        { "CP949", "Korean (EUC-KR)" },
    };
    return choices;
}

juce::String encodingLabel (const juce::String& encoding)
{
    for (const auto& choice : commonEncodings())
        if (encoding.equalsIgnoreCase (choice.name))
            return choice.label;
    return encoding;
}

} // namespace cvt::tunewright
