// The code pages of older documents: RTF files name theirs (\ansicpg, font
// charsets) and web pages declare a charset. The document text readers of
// this folder turn such bytes into Unicode through iconv, with the code pages
// named as iconv names them ("WINDOWS-1252", "CP932", "KOI8-R", ...).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cvt::tunewright::DocumentText
{

// A Windows code page number (1252, 1251, 932, 10000 for Mac Roman, 20866 for
// KOI8-R, 28592 for ISO-8859-2, ...); nothing for numbers iconv cannot read.
// 28591 (ISO-8859-1) reads as Windows-1252, as it does on the web.
std::optional<std::string> codePageFromNumber (int number);

// An RTF font charset number (\fcharset): 0 ANSI, 77 Mac, 128 Shift_JIS, 134
// GB2312, 204 Russian, 238 Eastern European, ...; nothing for the symbol
// charset and numbers RTF does not define.
std::optional<std::string> codePageFromRtfCharset (int charset);

// A charset label as web pages write it ("windows-1252", "ISO-8859-1",
// "shift_jis", "koi8-r", any case), read the way browsers read it (the
// Windows supersets of the ISO and East Asian standards); nothing for
// Unicode labels and for labels iconv does not know.
std::optional<std::string> codePageFromLabel (std::string_view label);

// Bytes in the code page as UTF-8; bytes the code page does not assign become
// U+FFFD. Bytes below 0x80 stay ASCII in every code page these functions give.
std::string decodeCodePage (std::string_view bytes, const std::string& codePage);

// The Unicode code point of one byte in a single-byte code page (U+FFFD for
// the few unassigned bytes).
uint32_t decodeCodePageByte (const std::string& codePage, unsigned char byte);

} // namespace cvt::tunewright::DocumentText
