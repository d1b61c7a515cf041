// Lyric file byte decoding; see TextEncoding.h.
#include "lyricio/TextEncoding.h"

#include "document/Utf8CodePoints.h"
#include "platform/DocumentTextCodePages.h"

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
    auto unitAt = [&] (size_t i) -> uint32_t
    {
        const auto a = static_cast<unsigned char> (bytes[i]);
        const auto b = static_cast<unsigned char> (bytes[i + 1]);
        return littleEndian ? (uint32_t (b) << 8 | a) : (uint32_t (a) << 8 | b);
    };

    const size_t units = bytes.size() / 2;
    for (size_t u = 0; u < units; ++u)
    {
        const uint32_t unit = unitAt (u * 2);
        if (unit >= 0xD800 && unit <= 0xDBFF && u + 1 < units)
        {
            const uint32_t low = unitAt ((u + 1) * 2);
            if (low >= 0xDC00 && low <= 0xDFFF)
            {
                out.add (0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++u;
                continue;
            }
        }
        out.add (unit >= 0xD800 && unit <= 0xDFFF ? replacementCharacter : unit);
    }
    if (bytes.size() % 2 != 0)
        out.add (replacementCharacter);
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

// UTF-16 without a byte-order mark shows itself by zero bytes: the high byte
// of every Latin character, at odd offsets (little endian) or even ones (big
// endian). Returns the byte order, or nothing when the zeros do not fit.
std::optional<bool> guessUtf16ByteOrder (std::string_view bytes)
{
    size_t zerosEven = 0, zerosOdd = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == 0)
            ++(i % 2 == 0 ? zerosEven : zerosOdd);
    const size_t pairs = bytes.size() / 2;
    if (pairs == 0)
        return std::nullopt;
    if (zerosOdd * 10 >= pairs * 3 && zerosEven * 20 <= pairs)
        return true;
    if (zerosEven * 10 >= pairs * 3 && zerosOdd * 20 <= pairs)
        return false;
    return std::nullopt;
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
    else if (bytes.substr (0, 2) == "\xFF\xFE" || bytes.substr (0, 2) == "\xFE\xFF")
    {
        const bool little = bytes[0] == '\xFF';
        result.encoding = little ? TextEncoding::Utf16LittleEndian : TextEncoding::Utf16BigEndian;
        decodeUtf16 (bytes.substr (2), little, builder);
    }
    else if (const auto order = bytes.find ('\0') != std::string_view::npos ? guessUtf16ByteOrder (bytes) : std::nullopt)
    {
        result.encoding = *order ? TextEncoding::Utf16LittleEndian : TextEncoding::Utf16BigEndian;
        decodeUtf16 (bytes, *order, builder);
    }
    // Otherwise a zero byte is one more control character: a few (padding at
    // the end of a file) are dropped, many mean binary data.
    else if (isValidUtf8 (bytes))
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
