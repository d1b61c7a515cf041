// Word character ranges: which code points of its line a timed word covers, so
// that the lyric views highlight exactly those characters. Validation, repair
// after edits and imports, conversion of byte ranges from older session files,
// and the suggested split point of a line. SongDocument exposes these as its
// static members; the lyric file readers, the session reader and the analysis
// cache call them.
#pragma once

#include "document/LyricLine.h"
#include "document/Utf8CodePoints.h"

namespace cvt::tunewright
{

size_t countUnicodeCodePoints (const juce::String& text);

// Both bounds present, charStart < charEnd ≤ code points of the line, and the
// bytes of that range equal the word's text exactly (an empty word text only
// needs the bounds).
bool isValidWordCharRange (const juce::String& lineText, const LyricWord& word);
bool isValidWordCharRangeWithMap (std::string_view lineBytes, const Utf8CodePointMap& map, const LyricWord& word);

// Removes ranges that are invalid or not in increasing, non-overlapping order.
void sanitizeWordCharRanges (LyricLine& line);

// Keeps valid ranges, finds the missing ones in the line's text (preferring a
// match on word boundaries), then sanitises.
void populateAndValidateWordCharRanges (LyricLine& line);

// A byte range [byteStart, byteEnd) of the line as code point indices; false
// when the range does not fall on character boundaries or does not hold
// wordText (when wordText is not empty).
bool convertLegacyByteRangeToCodePoints (const juce::String& lineText, uint64_t byteStart, uint64_t byteEnd,
                                         const juce::String& wordText, uint64_t& outStart, uint64_t& outEnd);
// The same on the line's bytes already decoded, for a reader that converts
// many words of one line.
bool convertLegacyByteRangeToCodePoints (std::string_view lineBytes, const Utf8CodePointMap& decoded, uint64_t byteStart,
                                         uint64_t byteEnd, const juce::String& wordText, uint64_t& outStart,
                                         uint64_t& outEnd);

// The code point index where the line is best split: just after the first
// white space at or after the middle, else just after one before it, else the
// middle; 0 for lines shorter than two code points.
size_t findSuggestedSplitCharPos (const juce::String& text);

} // namespace cvt::tunewright
