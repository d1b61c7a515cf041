// PDF page text with poppler-cpp; see DocumentTextPdf.h.
#include "platform/DocumentTextPdf.h"

#include "document/Utf8CodePoints.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <climits>
#include <memory>

namespace cvt::tunewright::DocumentText
{

namespace
{
// poppler reports every damaged object of a broken file on stderr; the
// importer has its own sentence for the user.
void silencePopplerOnce()
{
    static const bool silenced = []
    {
        poppler::set_debug_error_function ([] (const std::string&, void*) {}, nullptr);
        return true;
    }();
    (void) silenced;
}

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
        case 0xFB05: case 0xFB06: out += "st"; return;
        case '\f': out += '\n'; return;  // poppler ends a page with a form feed
        default: appendUtf8 (out, cp); return;
    }
}

juce::String pageText (const poppler::page& page)
{
    // Reading order without the column padding of the physical layout.
    const auto utf8 = page.text (poppler::rectf(), poppler::page::non_raw_non_physical_layout).to_utf8();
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
    if (data == nullptr || size == 0 || size > static_cast<size_t> (INT_MAX))
        return std::nullopt;
    silencePopplerOnce();

    try
    {
        // poppler reads the bytes in place; they outlive the document.
        std::unique_ptr<poppler::document> document (
            poppler::document::load_from_raw_data (static_cast<const char*> (data), static_cast<int> (size)));
        if (document == nullptr || document->is_locked())
            return std::nullopt;

        std::vector<juce::String> pages;
        const int count = document->pages();
        for (int index = 0; index < count; ++index)
        {
            std::unique_ptr<poppler::page> page (document->create_page (index));
            pages.push_back (page != nullptr ? pageText (*page) : juce::String());
        }
        return pages;
    }
    catch (...)
    {
        // A damaged file is "not a PDF" to the caller; nothing leaves this layer.
        return std::nullopt;
    }
}

} // namespace cvt::tunewright::DocumentText
