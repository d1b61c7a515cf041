// Pages extraction chain; see LyricDocumentPages.h.
#include "lyricio/LyricDocumentPages.h"

#include "lyricio/LyricDocumentPdf.h"
#include "lyricio/LyricDocumentXml.h"
#include "platform/DocumentTextArchive.h"
#include "platform/DocumentTextIndexed.h"
#include "platform/DocumentTextRich.h"

#include <filesystem>

namespace cvt::tunewright::LyricDocumentImporter
{

namespace
{
constexpr const char* previewPath = "QuickLook/Preview.pdf";

bool isRegularFile (const juce::File& file)
{
    std::error_code ignored;
    return std::filesystem::is_regular_file (file.getFullPathName().toStdString(), ignored);
}

bool previewInPackage (const juce::File& package, juce::String& text, juce::String& error)
{
    const auto preview = package.getChildFile (previewPath);
    if (! package.isDirectory() || ! isRegularFile (preview) || preview.getSize() > DocumentText::maxRichDocumentBytes)
        return false;
    juce::MemoryBlock bytes;
    if (! preview.loadFileAsData (bytes))
        return false;
    return extractPdfText ({ static_cast<const char*> (bytes.getData()), bytes.getSize() }, text, error);
}

bool previewInArchive (juce::ZipFile& zip, juce::String& text, juce::String& error)
{
    const auto bytes = DocumentText::readArchiveEntry (zip, previewPath, true, DocumentText::maxRichDocumentBytes);
    return bytes && extractPdfText (*bytes, text, error);
}

bool indexXmlInArchive (juce::ZipFile& zip, juce::String& text)
{
    return readArchiveParagraphs (zip, "index.xml", true, "sf:p", "sf:br", text);
}
} // namespace

bool extractPagesText (const juce::File& file, juce::String& text, juce::String& error)
{
    text.clear();
    // Only a message from a step of this chain explains the failure.
    juce::String stepError;
    if (previewInPackage (file, text, stepError))
        return true;

    if (isRegularFile (file))
    {
        juce::ZipFile zip (file);
        if (previewInArchive (zip, text, stepError) || indexXmlInArchive (zip, text))
            return true;
    }

    if (const auto indexed = DocumentText::indexedTextContent (file); indexed && indexed->trim().isNotEmpty())
    {
        text = *indexed;
        return true;
    }

    text.clear();
    error = stepError.isNotEmpty()
              ? stepError
              : "Could not extract text from Pages document \"" + file.getFileName()
                    + "\". Export from Pages with preview/PDF/Word/Text if saved without QuickLook preview.";
    return false;
}

} // namespace cvt::tunewright::LyricDocumentImporter
