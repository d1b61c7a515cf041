// Code points, word character ranges, legacy byte ranges and the suggested
// split point, with lyrics in several scripts, emoji and combining marks.
#include "document/SongDocument.h"
#include "document/Utf8CodePoints.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

LyricWord word (const char* text, std::optional<uint64_t> start = {}, std::optional<uint64_t> end = {})
{
    LyricWord w;
    w.text = utf8 (text);
    w.charStart = start;
    w.charEnd = end;
    return w;
}

LyricLine lineWithWords (const char* text, std::vector<LyricWord> words)
{
    LyricLine line;
    line.text = utf8 (text);
    line.words = std::move (words);
    return line;
}

using Range = std::pair<std::optional<uint64_t>, std::optional<uint64_t>>;

std::vector<Range> rangesOf (const LyricLine& line)
{
    std::vector<Range> ranges;
    for (const auto& w : line.words)
        ranges.emplace_back (w.charStart, w.charEnd);
    return ranges;
}

constexpr auto none = std::nullopt;

TEST (Utf8CodePoints, DecodesCharactersWithTheirByteOffsets)
{
    const auto map = decodeUtf8CodePoints (std::string_view ("a\xC3\xA9"));
    EXPECT_EQ (map.codePoints, (std::vector<uint32_t> { 'a', 0xE9 }));
    EXPECT_EQ (map.byteOffsets, (std::vector<size_t> { 0, 1, 3 }));

    // Emoji with a skin tone modifier, a combining accent, CJK: one entry per code point.
    const auto mixed = decodeUtf8CodePoints (std::string_view ("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD" "e\xCC\x81" "\xE6\xAD\x8C"));
    EXPECT_EQ (mixed.codePoints, (std::vector<uint32_t> { 0x1F44D, 0x1F3FD, 'e', 0x301, 0x6B4C }));
    EXPECT_EQ (mixed.byteOffsets, (std::vector<size_t> { 0, 4, 8, 9, 11, 14 }));

    const auto empty = decodeUtf8CodePoints (std::string_view());
    EXPECT_TRUE (empty.codePoints.empty());
    EXPECT_EQ (empty.byteOffsets, (std::vector<size_t> { 0 }));
}

TEST (Utf8CodePoints, EveryInvalidByteBecomesAReplacementCharacterOfItsOwn)
{
    struct Case
    {
        std::string_view bytes;
        size_t count;
    };
    for (const auto& c : { Case { "\xFF", 1 },                  // never valid
                           Case { "\xC0\x80", 2 },              // overlong NUL
                           Case { "\xED\xA0\x80", 3 },          // encoded surrogate
                           Case { "\xF0\x80\x80\x80", 4 },      // overlong four-byte form
                           Case { "\xF4\x90\x80\x80", 4 },      // beyond U+10FFFF
                           Case { "\xE2\x82", 2 },              // cut off by the end
                           Case { "\x80\xBF", 2 } })            // stray continuation bytes
    {
        const auto map = decodeUtf8CodePoints (c.bytes);
        ASSERT_EQ (map.codePoints.size(), c.count);
        for (size_t i = 0; i < c.count; ++i)
        {
            EXPECT_EQ (map.codePoints[i], replacementCharacter);
            EXPECT_EQ (map.byteOffsets[i], i);
        }
        EXPECT_EQ (map.byteOffsets.back(), c.bytes.size());
        EXPECT_FALSE (isValidUtf8 (c.bytes));
        EXPECT_TRUE (isValidUtf8 (toValidUtf8 (c.bytes)));
    }
    EXPECT_TRUE (isValidUtf8 ("caf\xC3\xA9 \xEF\xBF\xBD"));  // a real U+FFFD is valid text
}

TEST (Utf8CodePoints, WhiteSpaceIncludesUnicodeSpacesButNotZeroWidthCharacters)
{
    for (uint32_t cp : { 0x09u, 0x0Au, 0x0Bu, 0x0Cu, 0x0Du, 0x20u, 0xA0u, 0x1680u, 0x2000u, 0x200Au, 0x2028u, 0x2029u, 0x202Fu, 0x205Fu, 0x3000u })
        EXPECT_TRUE (isUnicodeWhiteSpace (cp)) << std::hex << cp;
    for (uint32_t cp : { 0x00u, 0x08u, 0x41u, 0x85u, 0x200Bu, 0x200Du, 0xFEFFu, 0x301u })
        EXPECT_FALSE (isUnicodeWhiteSpace (cp)) << std::hex << cp;
}

TEST (StableIds, PrefixUnderscoreAndDecimalNumber)
{
    EXPECT_EQ (SongDocument::makeStableId ("line", 12), "line_12");
    EXPECT_EQ (SongDocument::makeStableId ("word", 7), "word_7");
    EXPECT_EQ (SongDocument::makeStableId ("chord", 18446744073709551615ull), "chord_18446744073709551615");
}

TEST (WordCharRanges, AValidRangeNamesExactlyTheWordsBytes)
{
    const auto text = utf8 ("caf\xC3\xA9 ol\xC3\xA9");
    EXPECT_TRUE (SongDocument::isValidWordCharRange (text, word ("caf\xC3\xA9", 0, 4)));
    EXPECT_TRUE (SongDocument::isValidWordCharRange (text, word ("ol\xC3\xA9", 5, 8)));
    EXPECT_TRUE (SongDocument::isValidWordCharRange (text, word ("", 1, 2)));  // an empty word only needs bounds

    EXPECT_FALSE (SongDocument::isValidWordCharRange (text, word ("Caf\xC3\xA9", 0, 4)));  // no case folding
    EXPECT_FALSE (SongDocument::isValidWordCharRange (text, word ("caf\xC3\xA9", 0, 5)));
    EXPECT_FALSE (SongDocument::isValidWordCharRange (text, word ("ol\xC3\xA9", 5, 9)));   // beyond the line
    EXPECT_FALSE (SongDocument::isValidWordCharRange (text, word ("", 2, 2)));
    EXPECT_FALSE (SongDocument::isValidWordCharRange (text, word ("caf\xC3\xA9", 0, none)));
    // é as e + combining acute is a different text from the precomposed é.
    EXPECT_FALSE (SongDocument::isValidWordCharRange (text, word ("cafe\xCC\x81", 0, 4)));
}

TEST (WordCharRanges, PopulatingFindsWordsInOrderPreferringWholeWords)
{
    struct Case
    {
        const char* name;
        LyricLine line;
        std::vector<Range> expected;
    };
    const std::vector<Case> cases {
        { "repeated word", lineWithWords ("you and you", { word ("you"), word ("you") }), { { 0, 3 }, { 8, 11 } } },
        { "whole word beats a match inside a word", lineWithWords ("this is", { word ("is") }), { { 5, 7 } } },
        { "inside a word when nothing else fits", lineWithWords ("this", { word ("is") }), { { 2, 4 } } },
        { "a missing word leaves the cursor", lineWithWords ("one two", { word ("zzz"), word ("one"), word ("two") }),
          { { none, none }, { 0, 3 }, { 4, 7 } } },
        { "case-sensitive", lineWithWords ("Hello", { word ("hello") }), { { none, none } } },
        { "kept valid range", lineWithWords ("la la la", { word ("la", 3, 5), word ("la") }), { { 3, 5 }, { 6, 8 } } },
        { "emoji and skin tone count as two code points",
          lineWithWords ("I \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD you", { word ("I"), word ("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"), word ("you") }),
          { { 0, 1 }, { 2, 4 }, { 5, 8 } } },
        { "combining marks are code points of their own",
          lineWithWords ("nin\xCC\x83" "o y ni\xCC\x81" "a", { word ("nin\xCC\x83" "o"), word ("y"), word ("ni\xCC\x81" "a") }),
          { { 0, 5 }, { 6, 7 }, { 8, 12 } } },
        { "no-break and ideographic spaces are word boundaries",
          lineWithWords ("\xE5\xA4\x9C\xE3\x80\x80\xE5\xA4\x9C\xC2\xA0x", { word ("\xE5\xA4\x9C"), word ("\xE5\xA4\x9C") }),
          { { 0, 1 }, { 2, 3 } } },
        { "a word longer than the rest of the line", lineWithWords ("ab", { word ("abc") }), { { none, none } } },
        { "an empty word", lineWithWords ("ab", { word ("") }), { { none, none } } },
    };
    for (auto c : cases)
    {
        SongDocument::populateAndValidateWordCharRanges (c.line);
        EXPECT_EQ (rangesOf (c.line), c.expected) << c.name;
    }
}

TEST (WordCharRanges, PopulatingRepairsStaleRangesAfterTheTextChanged)
{
    // Ranges stored for "Hello world" no longer fit "Oh, hello world".
    auto line = lineWithWords ("Oh, hello world", { word ("hello", 0, 5), word ("world", 6, 11) });
    SongDocument::populateAndValidateWordCharRanges (line);
    EXPECT_EQ (rangesOf (line), (std::vector<Range> { { 4, 9 }, { 10, 15 } }));
}

TEST (WordCharRanges, SanitisingDropsInvalidAndOverlappingRangesOnly)
{
    auto line = lineWithWords ("aa bb cc dd", { word ("aa", 0, 2), word ("bb", 1, 5), word ("cc", 6, 8), word ("xx", 9, 11),
                                                 word ("dd", none, 11), word ("dd") });
    SongDocument::sanitizeWordCharRanges (line);
    EXPECT_EQ (rangesOf (line), (std::vector<Range> { { 0, 2 }, { none, none }, { 6, 8 }, { none, none }, { none, none }, { none, none } }));

    // Out of order: the second range lies before the first and goes.
    auto reversed = lineWithWords ("aa bb", { word ("bb", 3, 5), word ("aa", 0, 2) });
    SongDocument::sanitizeWordCharRanges (reversed);
    EXPECT_EQ (rangesOf (reversed), (std::vector<Range> { { 3, 5 }, { none, none } }));

    // Overlapping equal words: the second loses its range.
    auto overlapping = lineWithWords ("aaa", { word ("aa", 0, 2), word ("aa", 1, 3) });
    SongDocument::sanitizeWordCharRanges (overlapping);
    EXPECT_EQ (rangesOf (overlapping), (std::vector<Range> { { 0, 2 }, { none, none } }));
}

TEST (WordCharRanges, LegacyByteRangesConvertOnlyOnCharacterBoundaries)
{
    const auto text = utf8 ("a\xC3\xA9");
    uint64_t start = 99, end = 99;
    EXPECT_TRUE (SongDocument::convertLegacyByteRangeToCodePoints (text, 1, 3, {}, start, end));
    EXPECT_EQ (start, 1u);
    EXPECT_EQ (end, 2u);
    EXPECT_TRUE (SongDocument::convertLegacyByteRangeToCodePoints (text, 0, 3, utf8 ("a\xC3\xA9"), start, end));
    EXPECT_EQ (start, 0u);
    EXPECT_EQ (end, 2u);

    struct Case
    {
        uint64_t byteStart, byteEnd;
        const char* wordText;
    };
    for (const auto& c : { Case { 1, 2, "" },          // inside é
                           Case { 2, 3, "" },          // starts inside é
                           Case { 3, 3, "" },          // empty
                           Case { 2, 1, "" },          // reversed
                           Case { 0, 4, "" },          // beyond the text
                           Case { 0, 1, "b" },         // different word
                           Case { 0, ~0ull, "" } })    // absurd
    {
        start = end = 99;
        EXPECT_FALSE (SongDocument::convertLegacyByteRangeToCodePoints (text, c.byteStart, c.byteEnd, utf8 (c.wordText), start, end))
            << c.byteStart << ".." << c.byteEnd;
        EXPECT_EQ (start, 99u);
    }

    const auto emoji = utf8 ("\xF0\x9F\x8E\xB8 riff");
    EXPECT_TRUE (SongDocument::convertLegacyByteRangeToCodePoints (emoji, 5, 9, utf8 ("riff"), start, end));
    EXPECT_EQ (start, 2u);
    EXPECT_EQ (end, 6u);
}

TEST (WordCharRanges, SuggestedSplitPointIsAfterWhiteSpaceNearTheMiddle)
{
    struct Case
    {
        const char* text;
        size_t expected;
    };
    for (const auto& c : { Case { "abcdef", 3 },
                           Case { "one two three", 8 },
                           Case { "x", 0 },
                           Case { "", 0 },
                           Case { "ab", 1 },
                           Case { "hello wonderful", 6 },       // no space after the middle: the one before it
                           Case { "abc de", 4 },
                           Case { "\xE6\x84\x9B\xE3\x80\x80\xE3\x81\x97\xE3\x81\xA6\xE3\x82\x8B", 2 },  // after the ideographic space
                           Case { "\xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB5", 2 } })
        EXPECT_EQ (SongDocument::findSuggestedSplitCharPos (utf8 (c.text)), c.expected) << c.text;

    EXPECT_EQ (SongDocument::countUnicodeCodePoints (utf8 ("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD e\xCC\x81")), 5u);
}
} // namespace
} // namespace cvt::tunewright
