// PDF page text with poppler-cpp; see DocumentTextPdf.h.
#include "platform/DocumentTextPdf.h"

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

std::string pageUtf8 (const poppler::page& page)
{
    // Reading order without the column padding of the physical layout.
    const auto utf8 = page.text (poppler::rectf(), poppler::page::non_raw_non_physical_layout).to_utf8();
    return std::string (utf8.data(), utf8.size());
}
} // namespace

std::optional<std::vector<std::string>> pdfPageUtf8 (const void* data, size_t size)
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

        std::vector<std::string> pages;
        const int count = document->pages();
        for (int index = 0; index < count; ++index)
        {
            std::unique_ptr<poppler::page> page (document->create_page (index));
            pages.push_back (page != nullptr ? pageUtf8 (*page) : std::string());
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
