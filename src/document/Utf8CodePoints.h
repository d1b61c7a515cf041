// UTF-8 decoding into code points with their byte offsets. Word character
// ranges, line splitting and the lyric file readers count code points, not
// bytes, so that lyrics in any script (emoji and combining marks included)
// keep their ranges; invalid bytes become U+FFFD characters of their own.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cvt::tunewright
{

struct Utf8CodePointMap
{
    std::vector<uint32_t> codePoints;
    // Where each code point starts, followed by the text's byte length: one
    // entry more than codePoints.
    std::vector<size_t> byteOffsets;
};

inline constexpr uint32_t replacementCharacter = 0xFFFD;

Utf8CodePointMap decodeUtf8CodePoints (std::string_view bytes);
Utf8CodePointMap decodeUtf8CodePoints (const juce::String& text);

size_t countCodePoints (std::string_view bytes) noexcept;

// ASCII tab, LF, VT, FF, CR and space, and the Unicode spaces U+00A0, U+1680,
// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
bool isUnicodeWhiteSpace (uint32_t codePoint) noexcept;

// The bytes of a string held by the caller (never pass a temporary).
inline std::string_view utf8Bytes (const juce::String& text) noexcept
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

bool isValidUtf8 (std::string_view bytes) noexcept;

// The text with every byte that does not start a valid character replaced by
// U+FFFD, as the decoder reads it.
std::string toValidUtf8 (std::string_view bytes);

void appendUtf8 (std::string& out, uint32_t codePoint);

// Builds a juce::String from bytes the caller knows to be valid UTF-8.
inline juce::String stringFromValidUtf8 (std::string_view bytes)
{
    return bytes.empty() ? juce::String() : juce::String (juce::CharPointer_UTF8 (bytes.data()), juce::CharPointer_UTF8 (bytes.data() + bytes.size()));
}

} // namespace cvt::tunewright
