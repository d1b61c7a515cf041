// Paragraph collector and DOCX fallback; see LyricDocumentXml.h.
#include "lyricio/LyricDocumentXml.h"

#include "platform/DocumentTextArchive.h"

#include <filesystem>

namespace cvt::tunewright::LyricDocumentImporter
{

void appendXmlParagraphText (const juce::XmlElement& element, juce::String& out, const juce::String& paragraphTag,
                             const juce::String& breakTag)
{
    if (element.isTextElement())
    {
        out << element.getText();
        return;
    }
    const auto& tag = element.getTagName();
    if (tag == breakTag)
        out << "\n";
    for (auto* child : element.getChildIterator())
        appendXmlParagraphText (*child, out, paragraphTag, breakTag);
    if (tag == paragraphTag)
        out << "\n";
}

bool readDocxFallback (const juce::File& file, juce::String& text)
{
    text.clear();
    // Only a regular file: opening a pipe with a document's name would wait
    // for a writer forever.
    std::error_code ignored;
    if (! std::filesystem::is_regular_file (file.getFullPathName().toStdString(), ignored))
        return false;
    juce::ZipFile zip (file);
    const auto bytes = DocumentText::readArchiveEntry (zip, "word/document.xml", false);
    if (! bytes)
        return false;
    const auto xml = DocumentText::parseDocumentXml (*bytes);
    if (xml == nullptr)
        return false;
    juce::String collected;
    appendXmlParagraphText (*xml, collected, "w:p", "w:br");
    text = collected.trim();
    return text.isNotEmpty();
}

} // namespace cvt::tunewright::LyricDocumentImporter
