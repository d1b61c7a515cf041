// Lyric file byte decoding; see TextEncoding.h.
#include "lyricio/TextEncoding.h"

#include "document/Utf8CodePoints.h"
#include "lyricio/DocumentTextCodePages.h"
#include "platform/TextBytes.h"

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

void decodeUtf8 (std::string_view bytes, TextBuilder& out)
{
    const auto map = decodeUtf8CodePoints (bytes);
    for (auto cp : map.codePoints)
        out.add (cp);
}

void decodeWindows1252 (std::string_view bytes, TextBuilder& out)
{
    for (char c : bytes)
    {
        const auto b = static_cast<unsigned char> (c);
        out.add (DocumentText::decodeCodePageByte (DocumentText::CodePage::Windows1252, b));
    }
}

} // namespace

DecodedText decodeTextBytes (std::string_view bytes)
{
    DecodedText result;
    TextBuilder builder;

    if (bytes.substr (0, 3) == "\xEF\xBB\xBF")
    {
        result.encoding = TextEncoding::Utf8;
        decodeUtf8 (bytes.substr (3), builder);
    }
    else if (const auto marked = DocumentText::utf16ByteOrderFromMark (bytes))
    {
        result.encoding = *marked ? TextEncoding::Utf16LittleEndian : TextEncoding::Utf16BigEndian;
        decodeUtf16 (bytes.substr (2), *marked, builder);
    }
    else if (const auto order = bytes.find ('\0') != std::string_view::npos ? DocumentText::guessUtf16ByteOrder (bytes)
                                                                            : std::nullopt)
    {
        result.encoding = *order ? TextEncoding::Utf16LittleEndian : TextEncoding::Utf16BigEndian;
        decodeUtf16 (bytes, *order, builder);
    }
    // Otherwise a zero byte is one more control character: a few (padding at
    // the end of a file) are dropped, many mean binary data. A damaged byte in
    // UTF-8 text becomes U+FFFD where it stands; reading the whole file as
    // Windows-1252 for it would garble every accented letter.
    else if (DocumentText::looksLikeUtf8 (bytes))
    {
        result.encoding = TextEncoding::Utf8;
        decodeUtf8 (bytes, builder);
    }
    else
    {
        result.encoding = TextEncoding::Windows1252;
        decodeWindows1252 (bytes, builder);
    }

    if (! builder.looksLikeText())
        return result;
    result.isText = true;
    result.text = stringFromValidUtf8 (builder.utf8);
    return result;
}

} // namespace cvt::tunewright
