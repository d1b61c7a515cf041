// Pages extraction chain; see LyricDocumentPages.h.
#include "lyricio/LyricDocumentPages.h"

#include "lyricio/LyricDocumentPdf.h"
#include "lyricio/LyricDocumentXml.h"
#include "lyricio/DocumentTextArchive.h"
#include "lyricio/DocumentTextIndexed.h"
#include "lyricio/DocumentTextRich.h"
#include "platform/RegularFile.h"

#include <limits>

namespace cvt::tunewright::LyricDocumentImporter
{

namespace
{
constexpr const char* previewPath = "QuickLook/Preview.pdf";

bool previewInPackage (const juce::File& package, juce::String& text, juce::String& error)
{
    if (! package.isDirectory())
        return false;
    const auto preview = platform::readRegularFile (package.getChildFile (previewPath), DocumentText::maxRichDocumentBytes);
    return preview.status == platform::RegularFileStatus::ok && extractPdfText (preview.bytes, text, error);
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

    platform::RegularFileRead opened;
    if (auto stream = platform::openRegularFile (file, std::numeric_limits<int64_t>::max(), opened))
    {
        juce::ZipFile zip (stream.release(), true);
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
