// Turning the bytes of a lyric file into text the way a user expects from
// files other programs wrote: UTF-8 with or without a byte-order mark (a
// damaged byte becomes U+FFFD where it stands), UTF-16 little or big endian
// (with a byte-order mark, or recognised by its zero bytes), and for anything
// else the encoding uchardet recognises (GBK, Shift_JIS, Big5, EUC-KR,
// Windows-1251, KOI8-R, ISO-8859-2, ...), converted with iconv, Windows-1252
// when it recognises none. The user can name the encoding instead. Binary
// data is recognised and refused. Used by the lyric file import and by the
// document readers for the charsets their documents declare.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cvt::tunewright
{

// Encodings are named as iconv names them ("UTF-8", "UTF-16LE", "GB18030",
// "WINDOWS-1251", ...).
struct DecodedText
{
    bool isText = false;   // false: the bytes look like binary data, or error says why
    juce::String encoding; // the encoding the text was read in
    juce::String text;     // without a byte-order mark; control characters other than line ends and tabs removed
    juce::String error;    // for the user when a named encoding cannot be read on this system
};

// forcedEncoding empty: the encoding is recognised from the bytes.
DecodedText decodeTextBytes (std::string_view bytes, const juce::String& forcedEncoding = {});

// The bytes in encoding as UTF-8; a byte sequence that is not valid in the
// encoding becomes one U+FFFD per byte and the rest still converts. Nothing
// when iconv does not know the encoding.
std::optional<std::string> convertToUtf8 (std::string_view bytes, const char* encoding);

// Whether iconv can read text in this encoding.
bool canReadEncoding (const juce::String& encoding);

// What uchardet takes the bytes for, as an encoding iconv reads (Windows
// supersets of the ISO and Japanese and Korean standards, as files written
// on Windows use them); empty when it recognises nothing.
juce::String detectEncoding (std::string_view bytes);

struct EncodingChoice
{
    const char* name;  // as iconv names it
    const char* label; // for the user
};

// The encodings offered to read a file in, the Unicode ones first.
const std::vector<EncodingChoice>& commonEncodings();

// The label of a common encoding ("Cyrillic (Windows-1251)"), or the name itself.
juce::String encodingLabel (const juce::String& encoding);

} // namespace cvt::tunewright
