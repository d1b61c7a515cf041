// Reading and writing the time stamps of the lyric formats: LRC
// "minutes:seconds" tags, SRT and WebVTT "h:m:s,ms" stamps, and the written
// forms with centisecond (LRC) and millisecond (SRT, WebVTT) resolution.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <string_view>

namespace cvt::tunewright
{

// Stamps beyond 100 hours are treated as malformed: no song is that long, and
// such values come from corrupt or hostile files.
inline constexpr double maxLyricSeconds = 100.0 * 3600.0;

// An integer, a colon and a decimal number, as a "%d:%lf" scan reads them
// (leading white space allowed, anything after the number ignored): minutes
// × 60 + seconds. None when a part is missing, negative, not finite or out of
// range.
std::optional<double> parseLrcTime (std::string_view text);

// "h:m:s" or "m:s" with a comma or a full stop before the fraction; none when
// it does not parse or a part is negative, not finite or out of range. Values
// are not otherwise range-checked (‘01:02.500’ is 62.5 s).
std::optional<double> parseSrtOrVttTimestamp (std::string_view text);

// The LRC signed decimal integer of an "[offset:" tag, read as far as it goes
// (0 when nothing parses), saturating instead of overflowing.
int64_t parseLeadingInteger (std::string_view text) noexcept;

// "mm:ss.cc" of seconds ≥ 0; minutes are not limited to two digits.
std::string formatLrcStamp (double seconds);

// "hh:mm:ss" + separator + "mmm" of seconds ≥ 0.
std::string formatSubtitleStamp (double seconds, char separator);

} // namespace cvt::tunewright
