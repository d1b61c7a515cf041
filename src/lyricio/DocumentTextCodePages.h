// Single-byte code pages of older documents: RTF files name theirs
// (\ansicpg, font charsets) and web pages declare a charset. The document
// text readers of this folder turn such bytes into Unicode with these tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace cvt::tunewright::DocumentText
{

enum class CodePage
{
    Windows1252,  // Western European; also what "ISO-8859-1" means on the web
    Windows1250,  // Central European
    Windows1251,  // Cyrillic
    MacRoman
};

// A Windows code page number (1252, 1250, 1251, 10000 for Mac Roman, 28591
// for ISO-8859-1); nothing for code pages these tables do not hold.
std::optional<CodePage> codePageFromNumber (int number) noexcept;

// An RTF font charset number (\fcharset): 0 ANSI, 77 Mac, 204 Russian, 238
// Eastern European; nothing for others.
std::optional<CodePage> codePageFromRtfCharset (int charset) noexcept;

// A charset label as web pages write it ("windows-1252", "ISO-8859-1",
// "cp1251", any case); nothing for labels these tables do not hold.
std::optional<CodePage> codePageFromLabel (std::string_view label) noexcept;

// The Unicode code point of one byte (U+FFFD for the few unassigned bytes).
uint32_t decodeCodePageByte (CodePage codePage, unsigned char byte) noexcept;

} // namespace cvt::tunewright::DocumentText
