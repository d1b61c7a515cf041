// Lyric text preparation; see LyricTextLines.h.
#include "lyricio/LyricTextLines.h"

#include "document/Utf8CodePoints.h"

namespace cvt::tunewright
{

std::string prepareLyricText (const juce::String& text)
{
    auto bytes = utf8Bytes (text);
    if (bytes.substr (0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix (3);

    // Strings from the framework are normally valid already; anything else is
    // cleaned once here so that every piece cut later is valid too.
    std::string valid = isValidUtf8 (bytes) ? std::string (bytes) : toValidUtf8 (bytes);

    std::string prepared;
    prepared.reserve (valid.size());
    for (size_t i = 0; i < valid.size(); ++i)
    {
        const char c = valid[i];
        if (c != '\r')
        {
            prepared.push_back (c);
            continue;
        }
        prepared.push_back ('\n');
        if (i + 1 < valid.size() && valid[i + 1] == '\n')
            ++i;
    }
    return prepared;
}

std::vector<std::string_view> splitLyricLines (std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (true)
    {
        const auto end = text.find ('\n', start);
        if (end == std::string_view::npos)
        {
            lines.push_back (text.substr (start));
            return lines;
        }
        lines.push_back (text.substr (start, end - start));
        start = end + 1;
    }
}

bool isAsciiSpace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trimAscii (std::string_view text) noexcept
{
    while (! text.empty() && isAsciiSpace (text.front()))
        text.remove_prefix (1);
    while (! text.empty() && isAsciiSpace (text.back()))
        text.remove_suffix (1);
    return text;
}

bool startsWithIgnoringCase (std::string_view text, std::string_view prefix) noexcept
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
    {
        auto a = text[i];
        auto b = prefix[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char> (a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char> (b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}

} // namespace cvt::tunewright
