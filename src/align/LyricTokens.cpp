#include "align/LyricTokens.h"

#include <cstdint>

namespace cvt::tunewright::align
{
namespace
{
    uint8_t byteAt (const std::string& s, size_t i) noexcept
    {
        return i < s.size() ? static_cast<uint8_t> (s[i]) : uint8_t { 0 };
    }

    // Length of the UTF-8 sequence starting at i. Invalid input (a stray
    // continuation byte, a bad lead, a sequence cut short) counts as one byte,
    // so that scanning always moves on and never swallows a following space.
    size_t sequenceLength (const std::string& s, size_t i) noexcept
    {
        const auto lead = byteAt (s, i);
        size_t length = 1;
        if ((lead & 0xE0) == 0xC0) length = 2;
        else if ((lead & 0xF0) == 0xE0) length = 3;
        else if ((lead & 0xF8) == 0xF0) length = 4;

        for (size_t k = 1; k < length; ++k)
            if ((byteAt (s, i + k) & 0xC0) != 0x80)
                return 1;
        return length;
    }

    // Length of the white-space separator at i (ASCII 9-13, 32, or U+00A0), else 0.
    size_t separatorAt (const std::string& s, size_t i) noexcept
    {
        const auto b = byteAt (s, i);
        if (b == 32 || (b >= 9 && b <= 13))
            return 1;
        if (b == 0xC2 && byteAt (s, i + 1) == 0xA0)
            return 2;
        return 0;
    }

    bool isAsciiLetterOrDigit (uint8_t b) noexcept
    {
        return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9');
    }

    // Pieces made only of ASCII punctuation and General Punctuation (dashes,
    // curly quotes, ellipses) are not sung words.
    bool pieceHasContent (const std::string& piece) noexcept
    {
        for (size_t i = 0; i < piece.size();)
        {
            const auto b = byteAt (piece, i);
            if (b < 0x80)
            {
                if (isAsciiLetterOrDigit (b))
                    return true;
                ++i;
                continue;
            }

            const auto length = sequenceLength (piece, i);
            const bool generalPunctuation = length == 3 && b == 0xE2
                                            && (byteAt (piece, i + 1) == 0x80 || byteAt (piece, i + 1) == 0x81);
            if (! generalPunctuation)
                return true;
            i += length;
        }
        return false;
    }

    // Latin-1 letters U+00C0..U+00FF without their accents (second UTF-8 byte 0x80..0xBF).
    const char* latin1Letters (uint8_t secondByte) noexcept
    {
        static const char* const table[64] = {
            "A", "A", "A", "A", "A", "A", "AE", "C",   // C0-C7
            "E", "E", "E", "E", "I", "I", "I", "I",    // C8-CF
            "D", "N", "O", "O", "O", "O", "O", "",     // D0-D7 (D7 multiplication sign)
            "O", "U", "U", "U", "U", "Y", "TH", "SS",  // D8-DF
            "A", "A", "A", "A", "A", "A", "AE", "C",   // E0-E7
            "E", "E", "E", "E", "I", "I", "I", "I",    // E8-EF
            "D", "N", "O", "O", "O", "O", "O", "",     // F0-F7 (F7 division sign)
            "O", "U", "U", "U", "U", "Y", "TH", "Y"    // F8-FF
        };
        return table[secondByte - 0x80];
    }

    std::string lettersOf (const std::string& piece)
    {
        std::string letters;
        for (size_t i = 0; i < piece.size();)
        {
            const auto b = byteAt (piece, i);
            if (b < 0x80)
            {
                if (b >= 'a' && b <= 'z')
                    letters += static_cast<char> (b - 'a' + 'A');
                else if ((b >= 'A' && b <= 'Z') || b == '\'')
                    letters += static_cast<char> (b);
                ++i;
                continue;
            }

            const auto length = sequenceLength (piece, i);
            const auto second = byteAt (piece, i + 1);
            if (length == 2 && b == 0xC3)
                letters += latin1Letters (second);
            else if (length == 3 && b == 0xE2 && second == 0x80 && (byteAt (piece, i + 2) == 0x98 || byteAt (piece, i + 2) == 0x99))
                letters += '\'';
            i += length;
        }
        return letters;
    }
} // namespace

std::vector<Token> tokenizeLine (const std::string& line)
{
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < line.size())
    {
        if (const auto separator = separatorAt (line, i))
        {
            i += separator;
            continue;
        }

        const auto start = i;
        while (i < line.size() && separatorAt (line, i) == 0)
            i += sequenceLength (line, i);

        auto piece = line.substr (start, i - start);
        if (! pieceHasContent (piece))
            continue;

        auto letters = lettersOf (piece);
        tokens.push_back ({ std::move (piece), std::move (letters) });
    }
    return tokens;
}

} // namespace cvt::tunewright::align
