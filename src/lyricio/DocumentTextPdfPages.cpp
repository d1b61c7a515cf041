#include "lyricio/DocumentTextPdfPages.h"

#include "document/Utf8CodePoints.h"
#include "platform/DocumentTextPdf.h"

namespace cvt::tunewright::DocumentText
{
namespace
{
// Typeset lyrics often use the ligatures "fi", "fl", "ff"; as single
// characters they would hide words from the aligner and from searching.
void appendWithoutLigatures (std::string& out, uint32_t cp)
{
    switch (cp)
    {
        case 0xFB00: out += "ff"; return;
        case 0xFB01: out += "fi"; return;
        case 0xFB02: out += "fl"; return;
        case 0xFB03: out += "ffi"; return;
        case 0xFB04: out += "ffl"; return;
        case 0xFB05:
        case 0xFB06: out += "st"; return;
        case '\f': out += '\n'; return; // poppler ends a page with a form feed
        default: appendUtf8 (out, cp); return;
    }
}

juce::String lyricText (const std::string& utf8)
{
    const auto map = decodeUtf8CodePoints (std::string_view (utf8.data(), utf8.size()));
    std::string text;
    text.reserve (utf8.size());
    for (auto cp : map.codePoints)
        appendWithoutLigatures (text, cp);
    // A page without text gives at most a form feed and line ends: that is
    // an empty page, as the reader's caller counts them.
    if (text.find_first_not_of (" \t\r\n") == std::string::npos)
        return {};
    return stringFromValidUtf8 (text);
}
} // namespace

std::optional<std::vector<juce::String>> pdfPageTexts (const void* data, size_t size)
{
    const auto pages = pdfPageUtf8 (data, size);
    if (! pages)
        return std::nullopt;
    std::vector<juce::String> texts;
    texts.reserve (pages->size());
    for (const auto& page : *pages)
        texts.push_back (lyricText (page));
    return texts;
}

} // namespace cvt::tunewright::DocumentText
