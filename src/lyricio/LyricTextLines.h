// Text preparation shared by the lyric format readers: byte-order mark and
// line-end handling, splitting into lines and ASCII trimming. The readers work
// on byte views of the prepared text so that long files and very long lines
// stay linear.
#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>
#include <vector>

namespace cvt::tunewright
{

// The text as valid UTF-8 without a leading byte-order mark, every CR LF and
// lone CR turned into LF.
std::string prepareLyricText (const juce::String& text);

// The pieces between LF characters (a text ending in LF has an empty last piece).
std::vector<std::string_view> splitLyricLines (std::string_view text);

// Without ASCII white space (space, tab, LF, VT, FF, CR) at both ends.
std::string_view trimAscii (std::string_view text) noexcept;

bool isAsciiSpace (char c) noexcept;

bool startsWithIgnoringCase (std::string_view text, std::string_view prefix) noexcept;

} // namespace cvt::tunewright
