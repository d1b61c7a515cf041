// PDF extraction with its messages; see LyricDocumentPdf.h.
#include "lyricio/LyricDocumentPdf.h"

#include "lyricio/DocumentTextPdfPages.h"

namespace cvt::tunewright::LyricDocumentImporter
{

bool extractPdfText (std::string_view bytes, juce::String& text, juce::String& error)
{
    if (bytes.empty())
    {
        error = "PDF data was empty.";
        return false;
    }
    const auto pages = DocumentText::pdfPageTexts (bytes.data(), bytes.size());
    if (! pages)
    {
        error = "Could not open PDF document.";
        return false;
    }

    juce::StringArray collected;
    for (const auto& page : *pages)
        if (page.isNotEmpty())
            collected.add (page);
    if (collected.isEmpty())
    {
        error = "This PDF has no selectable text (it may be a scanned image). Try exporting text or letting Auto lyrics "
                "transcribe the song.";
        return false;
    }
    text = collected.joinIntoString ("\n");
    return text.trim().isNotEmpty();
}

} // namespace cvt::tunewright::LyricDocumentImporter
