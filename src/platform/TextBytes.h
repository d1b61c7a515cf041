// Telling the encoding of a text file from its bytes, for the readers of
// files other programs wrote: UTF-16 by its byte-order mark or by the zero
// bytes of its Latin characters, and UTF-8 with a few damaged bytes apart from
// text in a single-byte code page. Used by the lyric file decoder and the web
// page reader.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace cvt::tunewright::DocumentText
{

// True for little endian, false for big endian, from a byte-order mark.
std::optional<bool> utf16ByteOrderFromMark (std::string_view bytes) noexcept;

// UTF-16 without a byte-order mark shows itself by zero bytes: the high byte
// of every Latin character, at odd offsets (little endian) or even ones (big
// endian). The byte order, or nothing when the zeros do not fit.
std::optional<bool> guessUtf16ByteOrder (std::string_view bytes) noexcept;

// Whether bytes are UTF-8 text, with perhaps a few damaged bytes (each of
// which a reader replaces by U+FFFD in place), rather than text in a
// single-byte code page: valid UTF-8, or at least as many valid multi-byte
// characters as bytes that do not decode. Text in a code page such as
// Windows-1252 has its accented letters as lone high bytes, which next to
// never form a valid multi-byte character. Pure ASCII counts as UTF-8.
bool looksLikeUtf8 (std::string_view bytes) noexcept;

// Calls add (codePoint) for every character of UTF-16 bytes (no byte-order
// mark); an unpaired surrogate and an odd last byte each give U+FFFD.
template <typename Add>
void forEachUtf16CodePoint (std::string_view bytes, bool littleEndian, Add&& add)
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
                add (0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++u;
                continue;
            }
        }
        add (unit >= 0xD800 && unit <= 0xDFFF ? uint32_t { 0xFFFD } : unit);
    }
    if (bytes.size() % 2 != 0)
        add (uint32_t { 0xFFFD });
}

} // namespace cvt::tunewright::DocumentText
