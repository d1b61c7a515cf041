// Paragraph collector and DOCX fallback; see LyricDocumentXml.h.
#include "lyricio/LyricDocumentXml.h"

#include "lyricio/DocumentTextArchive.h"
#include "platform/RegularFile.h"

#include <limits>
#include <string>

namespace cvt::tunewright::LyricDocumentImporter
{

namespace
{
// Gathered in a std::string: appending to a juce::String copies it every time.
void collectParagraphText (const juce::XmlElement& element, std::string& out, const juce::String& paragraphTag,
                           const juce::String& breakTag)
{
    if (element.isTextElement())
    {
        const auto& text = element.getText();
        out.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
        return;
    }
    const auto& tag = element.getTagName();
    if (tag == breakTag)
        out += '\n';
    for (auto* child : element.getChildIterator())
        collectParagraphText (*child, out, paragraphTag, breakTag);
    if (tag == paragraphTag)
        out += '\n';
}
} // namespace

void appendXmlParagraphText (const juce::XmlElement& element, juce::String& out, const juce::String& paragraphTag,
                             const juce::String& breakTag)
{
    std::string collected;
    collectParagraphText (element, collected, paragraphTag, breakTag);
    out << juce::String::fromUTF8 (collected.data(), static_cast<int> (collected.size()));
}

bool readArchiveParagraphs (juce::ZipFile& zip, const juce::String& entryName, bool ignoreCase,
                            const juce::String& paragraphTag, const juce::String& breakTag, juce::String& text)
{
    const auto bytes = DocumentText::readArchiveEntry (zip, entryName, ignoreCase);
    if (! bytes)
        return false;
    const auto xml = DocumentText::parseDocumentXml (*bytes);
    if (xml == nullptr)
        return false;
    juce::String collected;
    appendXmlParagraphText (*xml, collected, paragraphTag, breakTag);
    collected = collected.trim();
    if (collected.isEmpty())
        return false;
    text = collected;
    return true;
}

bool readDocxFallback (const juce::File& file, juce::String& text)
{
    text.clear();
    // Only a regular file: opening a pipe with a document's name would wait
    // for a writer forever.
    platform::RegularFileRead opened;
    auto stream = platform::openRegularFile (file, std::numeric_limits<int64_t>::max(), opened);
    if (stream == nullptr)
        return false;
    juce::ZipFile zip (stream.release(), true);
    return readArchiveParagraphs (zip, "word/document.xml", false, "w:p", "w:br", text);
}

} // namespace cvt::tunewright::LyricDocumentImporter
