// Lyric time stamp reading and writing; see LyricTimestamps.h.
#include "lyricio/LyricTimestamps.h"

#include "document/SampleMath.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace cvt::tunewright
{

namespace
{
bool isScanSpace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void skipSpace (std::string_view text, size_t& pos) noexcept
{
    while (pos < text.size() && isScanSpace (text[pos]))
        ++pos;
}

// "%d": white space, an optional sign and at least one digit. A value that
// does not fit an int counts as unreadable rather than wrapping.
std::optional<int> scanInt (std::string_view text, size_t& pos)
{
    skipSpace (text, pos);
    size_t p = pos;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-'))
        negative = text[p++] == '-';
    const size_t digitsStart = p;
    int64_t value = 0;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9')
    {
        value = value * 10 + (text[p] - '0');
        if (value > std::numeric_limits<int>::max())
            return std::nullopt;
        ++p;
    }
    if (p == digitsStart)
        return std::nullopt;
    pos = p;
    return static_cast<int> (negative ? -value : value);
}

// "%lf" for decimal numbers: white space, an optional sign, digits with an
// optional fraction and exponent.
std::optional<double> scanDouble (std::string_view text, size_t& pos)
{
    skipSpace (text, pos);
    size_t p = pos;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-'))
        negative = text[p++] == '-';
    // from_chars reads no sign of its own; a second sign is not a number.
    if (p >= text.size() || text[p] == '+' || text[p] == '-')
        return std::nullopt;
    double value = 0.0;
    const auto [end, error] = std::from_chars (text.data() + p, text.data() + text.size(), value, std::chars_format::general);
    if (error != std::errc())
        return std::nullopt;
    pos = static_cast<size_t> (end - text.data());
    return negative ? -value : value;
}

bool expect (std::string_view text, size_t& pos, char c) noexcept
{
    if (pos < text.size() && text[pos] == c)
    {
        ++pos;
        return true;
    }
    return false;
}

std::optional<double> usableSeconds (double seconds)
{
    if (! std::isfinite (seconds) || seconds < 0.0 || seconds > maxLyricSeconds)
        return std::nullopt;
    return seconds;
}

std::optional<double> scanMinutesSeconds (std::string_view text)
{
    size_t pos = 0;
    const auto minutes = scanInt (text, pos);
    if (! minutes || ! expect (text, pos, ':'))
        return std::nullopt;
    const auto seconds = scanDouble (text, pos);
    if (! seconds || *minutes < 0 || *seconds < 0.0)
        return std::nullopt;
    return usableSeconds (*minutes * 60.0 + *seconds);
}

// A non-negative count with at least `width` digits.
std::string padded (int64_t value, size_t width)
{
    auto digits = std::to_string (value);
    if (digits.size() < width)
        digits.insert (0, width - digits.size(), '0');
    return digits;
}
} // namespace

std::optional<double> parseLrcTime (std::string_view text)
{
    return scanMinutesSeconds (text);
}

std::optional<double> parseSrtOrVttTimestamp (std::string_view text)
{
    std::string normalised (text);
    for (auto& c : normalised)
        if (c == ',')
            c = '.';
    const std::string_view stamp (normalised);

    size_t pos = 0;
    const auto hours = scanInt (stamp, pos);
    if (hours && expect (stamp, pos, ':'))
    {
        const auto minutes = scanInt (stamp, pos);
        if (minutes && expect (stamp, pos, ':'))
        {
            const auto seconds = scanDouble (stamp, pos);
            if (seconds)
            {
                if (*hours < 0 || *minutes < 0 || *seconds < 0.0)
                    return std::nullopt;
                return usableSeconds (*hours * 3600.0 + *minutes * 60.0 + *seconds);
            }
        }
    }
    return scanMinutesSeconds (stamp);
}

int64_t parseLeadingInteger (std::string_view text) noexcept
{
    size_t p = 0;
    skipSpace (text, p);
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-'))
        negative = text[p++] == '-';
    int64_t value = 0;
    for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p)
    {
        const int digit = text[p] - '0';
        if (value > (std::numeric_limits<int64_t>::max() - digit) / 10)
            return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

std::string formatLrcStamp (double seconds)
{
    const int64_t c = roundToSampleIndex (std::max (0.0, seconds) * 100.0);
    std::string stamp = padded (c / 6000, 2);
    stamp += ':';
    stamp += padded (c / 100 - (c / 6000) * 60, 2);
    stamp += '.';
    stamp += padded (c % 100, 2);
    return stamp;
}

std::string formatSubtitleStamp (double seconds, char separator)
{
    const int64_t ms = roundToSampleIndex (std::max (0.0, seconds) * 1000.0);
    const int64_t hours = ms / 3600000;
    const int64_t minutes = ms / 60000 - hours * 60;
    const int64_t secs = ms / 1000 - (ms / 60000) * 60;
    std::string stamp = padded (hours, 2);
    stamp += ':';
    stamp += padded (minutes, 2);
    stamp += ':';
    stamp += padded (secs, 2);
    stamp += separator;
    stamp += padded (ms % 1000, 3);
    return stamp;
}

} // namespace cvt::tunewright
