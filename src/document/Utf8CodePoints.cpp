// The UTF-8 decoder behind word character ranges and lyric text cleaning.
#include "document/Utf8CodePoints.h"

namespace cvt::tunewright
{

namespace
{
bool isContinuation (unsigned char b) noexcept
{
    return (b & 0xC0) == 0x80;
}

// Decodes the character starting at p; returns its code point and length in
// bytes (1 for any invalid byte, which then stands for U+FFFD).
struct Decoded
{
    uint32_t codePoint;
    size_t length;
};

Decoded decodeOne (std::string_view bytes, size_t p) noexcept
{
    const auto size = bytes.size();
    const auto b0 = static_cast<unsigned char> (bytes[p]);
    if (b0 < 0x80)
        return { b0, 1 };

    if (b0 >= 0xC0 && b0 <= 0xDF && p + 1 < size)
    {
        const auto b1 = static_cast<unsigned char> (bytes[p + 1]);
        if (isContinuation (b1) && b0 >= 0xC2)
            return { (uint32_t (b0 & 0x1F) << 6) | uint32_t (b1 & 0x3F), 2 };
    }
    else if (b0 >= 0xE0 && b0 <= 0xEF && p + 2 < size)
    {
        const auto b1 = static_cast<unsigned char> (bytes[p + 1]);
        const auto b2 = static_cast<unsigned char> (bytes[p + 2]);
        if (isContinuation (b1) && isContinuation (b2))
        {
            const uint32_t cp = (uint32_t (b0 & 0x0F) << 12) | (uint32_t (b1 & 0x3F) << 6) | uint32_t (b2 & 0x3F);
            if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF))
                return { cp, 3 };
        }
    }
    else if (b0 >= 0xF0 && b0 <= 0xF7 && p + 3 < size)
    {
        const auto b1 = static_cast<unsigned char> (bytes[p + 1]);
        const auto b2 = static_cast<unsigned char> (bytes[p + 2]);
        const auto b3 = static_cast<unsigned char> (bytes[p + 3]);
        if (isContinuation (b1) && isContinuation (b2) && isContinuation (b3))
        {
            const uint32_t cp = (uint32_t (b0 & 0x07) << 18) | (uint32_t (b1 & 0x3F) << 12) | (uint32_t (b2 & 0x3F) << 6)
                              | uint32_t (b3 & 0x3F);
            if (cp >= 0x10000 && cp <= 0x10FFFF)
                return { cp, 4 };
        }
    }
    return { replacementCharacter, 1 };
}
} // namespace

Utf8CodePointMap decodeUtf8CodePoints (std::string_view bytes)
{
    Utf8CodePointMap map;
    map.codePoints.reserve (bytes.size());
    map.byteOffsets.reserve (bytes.size() + 1);
    for (size_t p = 0; p < bytes.size();)
    {
        map.byteOffsets.push_back (p);
        const auto decoded = decodeOne (bytes, p);
        map.codePoints.push_back (decoded.codePoint);
        p += decoded.length;
    }
    map.byteOffsets.push_back (bytes.size());
    return map;
}

Utf8CodePointMap decodeUtf8CodePoints (const juce::String& text)
{
    return decodeUtf8CodePoints (utf8Bytes (text));
}

size_t countCodePoints (std::string_view bytes) noexcept
{
    size_t count = 0;
    for (size_t p = 0; p < bytes.size(); ++count)
        p += decodeOne (bytes, p).length;
    return count;
}

bool isUnicodeWhiteSpace (uint32_t cp) noexcept
{
    if (cp == ' ' || (cp >= 0x09 && cp <= 0x0D))
        return true;
    if (cp < 0xA0)
        return false;
    return cp == 0x00A0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F
        || cp == 0x205F || cp == 0x3000;
}

bool isValidUtf8 (std::string_view bytes) noexcept
{
    for (size_t p = 0; p < bytes.size();)
    {
        const auto decoded = decodeOne (bytes, p);
        // A genuine U+FFFD in the text is three bytes long; the one-byte form
        // marks an invalid byte.
        if (decoded.codePoint == replacementCharacter && decoded.length == 1)
            return false;
        p += decoded.length;
    }
    return true;
}

void appendUtf8 (std::string& out, uint32_t cp)
{
    if (cp < 0x80)
    {
        out.push_back (static_cast<char> (cp));
    }
    else if (cp < 0x800)
    {
        out.push_back (static_cast<char> (0xC0 | (cp >> 6)));
        out.push_back (static_cast<char> (0x80 | (cp & 0x3F)));
    }
    else if (cp < 0x10000)
    {
        out.push_back (static_cast<char> (0xE0 | (cp >> 12)));
        out.push_back (static_cast<char> (0x80 | ((cp >> 6) & 0x3F)));
        out.push_back (static_cast<char> (0x80 | (cp & 0x3F)));
    }
    else
    {
        out.push_back (static_cast<char> (0xF0 | (cp >> 18)));
        out.push_back (static_cast<char> (0x80 | ((cp >> 12) & 0x3F)));
        out.push_back (static_cast<char> (0x80 | ((cp >> 6) & 0x3F)));
        out.push_back (static_cast<char> (0x80 | (cp & 0x3F)));
    }
}

std::string toValidUtf8 (std::string_view bytes)
{
    std::string out;
    out.reserve (bytes.size() + bytes.size() / 8);
    for (size_t p = 0; p < bytes.size();)
    {
        const auto decoded = decodeOne (bytes, p);
        if (decoded.length == 1 && decoded.codePoint == replacementCharacter)
            appendUtf8 (out, replacementCharacter);
        else
            out.append (bytes.substr (p, decoded.length));
        p += decoded.length;
    }
    return out;
}

} // namespace cvt::tunewright
