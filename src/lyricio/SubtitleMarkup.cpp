// Subtitle cue text cleaning; see SubtitleMarkup.h.
#include "lyricio/SubtitleMarkup.h"

#include "document/Utf8CodePoints.h"
#include "lyricio/LyricTextLines.h"

#include <algorithm>
#include <array>

namespace cvt::tunewright
{

namespace
{
bool isAsciiLetter (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit (char c) noexcept
{
    return c >= '0' && c <= '9';
}

char lower (char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<char> (c - 'A' + 'a') : c;
}

struct Tag
{
    size_t length = 0;     // bytes from '<' to '>' inclusive; 0 when not a tag
    bool isRubyText = false;
    bool closing = false;
    bool lineBreak = false;
};

// Recognises a formatting tag or an inline time stamp at text[at] == '<'.
// Tags are short; looking no further than this keeps a line full of stray
// "<" characters linear.
constexpr size_t maxTagLength = 256;

size_t findWithin (std::string_view text, char c, size_t from, size_t limit)
{
    const auto found = text.substr (0, std::min (text.size(), from + limit)).find (c, from);
    return found;
}

Tag readTag (std::string_view text, size_t at)
{
    const auto close = findWithin (text, '>', at + 1, maxTagLength);
    if (close == std::string_view::npos)
        return {};
    const auto inner = text.substr (at + 1, close - at - 1);
    if (inner.empty())
        return {};

    Tag tag;
    tag.length = close - at + 1;

    if (isDigit (inner.front()))
    {
        for (char c : inner)
            if (! isDigit (c) && c != ':' && c != '.' && c != ',')
                return {};
        return tag;  // an inline time stamp such as <00:00:01.500>
    }

    size_t p = 0;
    if (inner[p] == '/')
    {
        tag.closing = true;
        ++p;
    }
    const size_t nameStart = p;
    while (p < inner.size() && isAsciiLetter (inner[p]))
        ++p;
    if (p == nameStart)
        return {};
    std::string name;
    for (size_t i = nameStart; i < p; ++i)
        name.push_back (lower (inner[i]));
    // What may follow a name: classes (.loud), an annotation (v Singer),
    // attributes (font color=...), a self-closing slash.
    if (p < inner.size() && inner[p] != '.' && inner[p] != ' ' && inner[p] != '\t' && inner[p] != '/')
        return {};

    static constexpr std::array<std::string_view, 12> known { "b", "i", "u", "s", "c", "v", "lang", "ruby", "rt", "font", "span", "br" };
    bool isKnown = false;
    for (auto k : known)
        isKnown = isKnown || name == k;
    if (! isKnown)
        return {};
    tag.isRubyText = name == "rt";
    tag.lineBreak = name == "br";
    return tag;
}

// "{\an8}", "{\i1}" and similar blocks that subtitle editors leave in SRT.
size_t overrideBlockLength (std::string_view text, size_t at)
{
    if (at + 1 >= text.size() || text[at + 1] != '\\')
        return 0;
    const auto close = findWithin (text, '}', at + 2, maxTagLength);
    return close == std::string_view::npos ? 0 : close - at + 1;
}

// Decodes a character reference at text[at] == '&'; returns its length (0 when
// it is none) and appends the character.
size_t decodeReference (std::string_view text, size_t at, std::string& out)
{
    const auto semicolon = findWithin (text, ';', at + 1, 12);
    if (semicolon == std::string_view::npos)
        return 0;
    const auto name = text.substr (at + 1, semicolon - at - 1);
    const size_t length = semicolon - at + 1;

    struct Named
    {
        std::string_view name;
        uint32_t codePoint;
    };
    static constexpr std::array<Named, 8> named { { { "amp", '&' }, { "lt", '<' }, { "gt", '>' }, { "quot", '"' },
                                                     { "apos", '\'' }, { "nbsp", 0xA0 }, { "lrm", 0x200E }, { "rlm", 0x200F } } };
    for (const auto& n : named)
        if (name == n.name)
        {
            appendUtf8 (out, n.codePoint);
            return length;
        }

    if (name.size() >= 2 && name[0] == '#')
    {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        uint32_t value = 0;
        const size_t first = hex ? 2 : 1;
        if (first >= name.size())
            return 0;
        for (size_t i = first; i < name.size(); ++i)
        {
            const char c = lower (name[i]);
            uint32_t digit = 0;
            if (isDigit (c))
                digit = static_cast<uint32_t> (c - '0');
            else if (hex && c >= 'a' && c <= 'f')
                digit = static_cast<uint32_t> (c - 'a' + 10);
            else
                return 0;
            value = value * (hex ? 16u : 10u) + digit;
            if (value > 0x10FFFF)
                return 0;
        }
        if (value == 0 || (value >= 0xD800 && value <= 0xDFFF))
            value = replacementCharacter;
        appendUtf8 (out, value);
        return length;
    }
    return 0;
}

std::string collapseSpaces (std::string_view text)
{
    std::string out;
    out.reserve (text.size());
    for (char c : trimAscii (text))
    {
        const bool space = isAsciiSpace (c);
        if (space && ! out.empty() && out.back() == ' ')
            continue;
        out.push_back (space ? ' ' : c);
    }
    return out;
}
} // namespace

std::string cleanSubtitleText (std::string_view text, bool decodeReferences)
{
    std::string out;
    out.reserve (text.size());
    bool inRubyText = false;

    for (size_t i = 0; i < text.size();)
    {
        const char c = text[i];
        if (c == '<')
        {
            const auto tag = readTag (text, i);
            if (tag.length > 0)
            {
                if (tag.isRubyText)
                    inRubyText = ! tag.closing;
                if (tag.lineBreak)
                    out.push_back (' ');
                i += tag.length;
                continue;
            }
        }
        else if (c == '{')
        {
            if (const auto length = overrideBlockLength (text, i))
            {
                i += length;
                continue;
            }
        }

        if (inRubyText)
        {
            ++i;
            continue;
        }
        if (c == '&' && decodeReferences)
            if (const auto length = decodeReference (text, i, out))
            {
                i += length;
                continue;
            }
        out.push_back (c);
        ++i;
    }
    return collapseSpaces (out);
}

std::string escapeWebVttText (std::string_view text)
{
    std::string out;
    out.reserve (text.size());
    for (char c : text)
    {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out.push_back (c);
    }
    return out;
}

} // namespace cvt::tunewright
