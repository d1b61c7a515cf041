// Turning the bytes of a lyric file into text the way a user expects from
// files other programs wrote: UTF-8 with or without a byte-order mark (a
// damaged byte becomes U+FFFD where it stands), UTF-16 little or big endian
// (with a byte-order mark, or recognised by its zero bytes), and Windows-1252
// for older files that are not UTF-8. Binary data is recognised and refused.
// Used by the lyric file import.
#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

namespace cvt::tunewright
{

enum class TextEncoding
{
    Utf8,
    Utf16LittleEndian,
    Utf16BigEndian,
    Windows1252
};

struct DecodedText
{
    bool isText = false;  // false: the bytes look like binary data
    TextEncoding encoding = TextEncoding::Utf8;
    juce::String text;  // without a byte-order mark; control characters other than line ends and tabs removed
};

DecodedText decodeTextBytes (std::string_view bytes);

} // namespace cvt::tunewright
