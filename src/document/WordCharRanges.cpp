// Word character range rules; see WordCharRanges.h.
#include "document/WordCharRanges.h"

#include <algorithm>

namespace cvt::tunewright
{

namespace
{
void clearRange (LyricWord& word)
{
    word.charStart.reset();
    word.charEnd.reset();
}

bool hasNoBounds (const LyricWord& word)
{
    return ! word.charStart.has_value() && ! word.charEnd.has_value();
}

void sanitizeWithMap (LyricLine& line, std::string_view lineBytes, const Utf8CodePointMap& map)
{
    uint64_t cursor = 0;
    for (auto& word : line.words)
    {
        if (hasNoBounds (word))
            continue;
        if (isValidWordCharRangeWithMap (lineBytes, map, word) && *word.charStart >= cursor)
            cursor = *word.charEnd;
        else
            clearRange (word);
    }
}

bool matchesAt (const std::vector<uint32_t>& line, size_t at, const std::vector<uint32_t>& word)
{
    return std::equal (word.begin(), word.end(), line.begin() + static_cast<std::ptrdiff_t> (at));
}

bool standsOnBoundaries (const std::vector<uint32_t>& line, size_t at, size_t length)
{
    const bool before = at == 0 || isUnicodeWhiteSpace (line[at - 1]);
    const bool after = at + length == line.size() || isUnicodeWhiteSpace (line[at + length]);
    return before && after;
}
} // namespace

size_t countUnicodeCodePoints (const juce::String& text)
{
    return countCodePoints (utf8Bytes (text));
}

bool isValidWordCharRangeWithMap (std::string_view lineBytes, const Utf8CodePointMap& map, const LyricWord& word)
{
    if (! word.charStart.has_value() || ! word.charEnd.has_value())
        return false;
    const uint64_t start = *word.charStart;
    const uint64_t end = *word.charEnd;
    if (start >= end || end > map.codePoints.size())
        return false;
    if (word.text.isEmpty())
        return true;
    const size_t from = map.byteOffsets[start];
    const size_t to = map.byteOffsets[end];
    return lineBytes.substr (from, to - from) == utf8Bytes (word.text);
}

bool isValidWordCharRange (const juce::String& lineText, const LyricWord& word)
{
    const auto bytes = utf8Bytes (lineText);
    return isValidWordCharRangeWithMap (bytes, decodeUtf8CodePoints (bytes), word);
}

void sanitizeWordCharRanges (LyricLine& line)
{
    const auto bytes = utf8Bytes (line.text);
    sanitizeWithMap (line, bytes, decodeUtf8CodePoints (bytes));
}

void populateAndValidateWordCharRanges (LyricLine& line)
{
    const auto bytes = utf8Bytes (line.text);
    const auto map = decodeUtf8CodePoints (bytes);
    const auto& cps = map.codePoints;
    const size_t total = cps.size();
    size_t cursor = 0;

    for (auto& word : line.words)
    {
        if (isValidWordCharRangeWithMap (bytes, map, word) && *word.charStart >= cursor)
        {
            cursor = static_cast<size_t> (*word.charEnd);
            continue;
        }

        const auto wordCps = decodeUtf8CodePoints (word.text).codePoints;
        const size_t n = wordCps.size();
        if (n == 0 || cursor + n > total)
        {
            clearRange (word);
            continue;
        }

        std::optional<size_t> firstMatch;
        std::optional<size_t> accepted;
        for (size_t i = cursor; i + n <= total; ++i)
        {
            if (cps[i] != wordCps[0] || ! matchesAt (cps, i, wordCps))
                continue;
            if (! firstMatch)
                firstMatch = i;
            if (standsOnBoundaries (cps, i, n))
            {
                accepted = i;
                break;
            }
        }

        const auto chosen = accepted ? accepted : firstMatch;
        if (! chosen)
        {
            clearRange (word);
            continue;
        }
        word.charStart = static_cast<uint64_t> (*chosen);
        word.charEnd = static_cast<uint64_t> (*chosen + n);
        cursor = *chosen + n;
    }

    sanitizeWithMap (line, bytes, map);
}

bool convertLegacyByteRangeToCodePoints (const juce::String& lineText, uint64_t byteStart, uint64_t byteEnd,
                                         const juce::String& wordText, uint64_t& outStart, uint64_t& outEnd)
{
    const auto bytes = utf8Bytes (lineText);
    if (byteStart >= byteEnd || byteEnd > bytes.size())
        return false;
    return convertLegacyByteRangeToCodePoints (bytes, decodeUtf8CodePoints (bytes), byteStart, byteEnd, wordText,
                                               outStart, outEnd);
}

bool convertLegacyByteRangeToCodePoints (std::string_view bytes, const Utf8CodePointMap& map, uint64_t byteStart,
                                         uint64_t byteEnd, const juce::String& wordText, uint64_t& outStart,
                                         uint64_t& outEnd)
{
    if (byteStart >= byteEnd || byteEnd > bytes.size())
        return false;
    const auto& offsets = map.byteOffsets;
    const auto startIt = std::lower_bound (offsets.begin(), offsets.end(), static_cast<size_t> (byteStart));
    const auto endIt = std::lower_bound (offsets.begin(), offsets.end(), static_cast<size_t> (byteEnd));
    if (startIt == offsets.end() || *startIt != byteStart || endIt == offsets.end() || *endIt != byteEnd)
        return false;

    const auto i = static_cast<uint64_t> (startIt - offsets.begin());
    const auto j = static_cast<uint64_t> (endIt - offsets.begin());
    if (i >= j || j > map.codePoints.size())
        return false;

    if (wordText.isNotEmpty() && bytes.substr (byteStart, byteEnd - byteStart) != utf8Bytes (wordText))
        return false;

    outStart = i;
    outEnd = j;
    return true;
}

size_t findSuggestedSplitCharPos (const juce::String& text)
{
    const auto cps = decodeUtf8CodePoints (text).codePoints;
    const size_t n = cps.size();
    if (n < 2)
        return 0;
    const size_t mid = n / 2;

    for (size_t p = mid; p + 1 < n; ++p)
        if (isUnicodeWhiteSpace (cps[p]))
            return p + 1;

    for (size_t q = mid; q >= 1; --q)
        if (isUnicodeWhiteSpace (cps[q - 1]))
            return q;

    return mid;
}

} // namespace cvt::tunewright
