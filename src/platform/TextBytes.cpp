// Encoding of text bytes; see TextBytes.h.
#include "platform/TextBytes.h"

namespace cvt::tunewright::DocumentText
{

namespace
{
bool isContinuation (unsigned char b) noexcept
{
    return (b & 0xC0) == 0x80;
}

// The length of the valid UTF-8 character at p, or 0 when the byte there does
// not start one; the rules of the document layer's decoder (no overlong
// forms, no surrogates, nothing above U+10FFFF).
size_t validCharacterLength (std::string_view bytes, size_t p) noexcept
{
    const auto size = bytes.size();
    const auto b0 = static_cast<unsigned char> (bytes[p]);
    if (b0 < 0x80)
        return 1;
    if (b0 >= 0xC2 && b0 <= 0xDF)
        return p + 1 < size && isContinuation (static_cast<unsigned char> (bytes[p + 1])) ? 2 : 0;
    if (b0 >= 0xE0 && b0 <= 0xEF)
    {
        if (p + 2 >= size)
            return 0;
        const auto b1 = static_cast<unsigned char> (bytes[p + 1]);
        const auto b2 = static_cast<unsigned char> (bytes[p + 2]);
        if (! isContinuation (b1) || ! isContinuation (b2))
            return 0;
        const uint32_t cp = (uint32_t (b0 & 0x0F) << 12) | (uint32_t (b1 & 0x3F) << 6) | uint32_t (b2 & 0x3F);
        return cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4)
    {
        if (p + 3 >= size)
            return 0;
        const auto b1 = static_cast<unsigned char> (bytes[p + 1]);
        const auto b2 = static_cast<unsigned char> (bytes[p + 2]);
        const auto b3 = static_cast<unsigned char> (bytes[p + 3]);
        if (! isContinuation (b1) || ! isContinuation (b2) || ! isContinuation (b3))
            return 0;
        const uint32_t cp = (uint32_t (b0 & 0x07) << 18) | (uint32_t (b1 & 0x3F) << 12) | (uint32_t (b2 & 0x3F) << 6)
                          | uint32_t (b3 & 0x3F);
        return cp >= 0x10000 && cp <= 0x10FFFF ? 4 : 0;
    }
    return 0;
}
} // namespace

std::optional<bool> utf16ByteOrderFromMark (std::string_view bytes) noexcept
{
    if (bytes.substr (0, 2) == "\xFF\xFE")
        return true;
    if (bytes.substr (0, 2) == "\xFE\xFF")
        return false;
    return std::nullopt;
}

std::optional<bool> guessUtf16ByteOrder (std::string_view bytes) noexcept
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

bool looksLikeUtf8 (std::string_view bytes) noexcept
{
    size_t multiByte = 0;
    size_t damaged = 0;
    for (size_t p = 0; p < bytes.size();)
    {
        const auto length = validCharacterLength (bytes, p);
        if (length == 0)
        {
            ++damaged;
            ++p;
            continue;
        }
        multiByte += length > 1 ? 1 : 0;
        p += length;
    }
    return damaged == 0 || (multiByte > 0 && multiByte >= damaged);
}

} // namespace cvt::tunewright::DocumentText
