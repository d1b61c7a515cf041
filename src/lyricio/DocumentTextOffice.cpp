// DOCX and ODT body text; see DocumentTextOffice.h.
#include "lyricio/DocumentTextOffice.h"

#include "lyricio/DocumentTextArchive.h"

#include <algorithm>
#include <string>

namespace cvt::tunewright::DocumentText
{

namespace
{
// Null when the entry cannot be read. Otherwise, whatever parseDocumentXml returns for its bytes.
std::unique_ptr<juce::XmlElement> archiveXml (juce::ZipFile& zip, const char* name)
{
    const auto bytes = readArchiveEntry (zip, name, false);
    return bytes ? parseDocumentXml (*bytes) : nullptr;
}

// Copies by the UTF-8 byte count rather than relying on a terminating zero.
void appendText (const juce::String& text, std::string& out)
{
    out.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// WordprocessingML: text lives in w:t runs; paragraph and run properties,
// deleted text, field instructions and the fallback copies of text boxes
// (mc:Fallback repeats mc:Choice) are not shown text. Text is gathered in a
// std::string: appending to a juce::String copies it every time.
void appendDocxText (const juce::XmlElement& element, std::string& out)
{
    // Tags are matched by their written, prefixed names.
    const auto& tag = element.getTagName();
    if (tag == "w:t")
    {
        appendText (element.getAllSubText(), out);
        return;
    }
    if (tag == "w:tab")
    {
        out += '\t';
        return;
    }
    if (tag == "w:br" || tag == "w:cr")
    {
        out += '\n';
        return;
    }
    if (tag == "w:noBreakHyphen")
    {
        out += '-';
        return;
    }
    // A skipped element is left out together with all of its children.
    if (tag == "w:pPr" || tag == "w:rPr" || tag == "w:sectPr" || tag == "w:del" || tag == "w:delText"
        || tag == "w:instrText" || tag == "w:delInstrText" || tag == "mc:Fallback" || tag == "w:commentReference")
        return;

    // Text nodes outside w:t, such as white space between elements, are not document text.
    for (auto* child : element.getChildIterator())
        if (! child->isTextElement())
            appendDocxText (*child, out);
    // The newline follows the paragraph's children, so every w:p ends a line, and an empty
    // paragraph gives an empty line.
    if (tag == "w:p")
        out += '\n';
}

// ODF collapses runs of white space in text to one space; spaces it means
// are written as text:s elements.
void appendCollapsed (const juce::String& text, std::string& out)
{
    // Multibyte characters are copied byte by byte. A space is added only when out does not
    // already end in a space or newline, so white space at a paragraph's start is dropped and runs
    // spread across text nodes still collapse. For example, "a \n b" gives "a b".
    const auto* bytes = text.toRawUTF8();
    for (size_t i = 0, n = text.getNumBytesAsUTF8(); i < n; ++i)
    {
        const char c = bytes[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
        {
            if (! out.empty() && out.back() != ' ' && out.back() != '\n')
                out += ' ';
        }
        else
            out += c;
    }
}

void appendOdtText (const juce::XmlElement& element, std::string& out, bool inParagraph)
{
    // Text outside text:p and text:h is white space between elements, not content.
    if (element.isTextElement())
    {
        if (inParagraph)
            appendCollapsed (element.getText(), out);
        return;
    }
    const auto& tag = element.getTagName();
    if (tag == "text:line-break")
    {
        out += '\n';
        return;
    }
    if (tag == "text:tab")
    {
        out += '\t';
        return;
    }
    if (tag == "text:s")
    {
        // A missing attribute means one space. For example, text:c="3" gives three spaces, and the
        // count is clamped to 1–1000.
        const int count = std::clamp (element.getIntAttribute ("text:c", 1), 1, 1000);
        out.append (static_cast<size_t> (count), ' ');
        return;
    }
    if (tag == "office:annotation" || tag == "text:note" || tag == "text:tracked-changes" || tag == "text:sequence-decls"
        || tag == "office:automatic-styles" || tag == "office:font-face-decls" || tag == "office:scripts")
        return;

    // inParagraph is passed down so that text in nested spans is kept. Each text:p or text:h ends
    // a line.
    const bool paragraph = tag == "text:p" || tag == "text:h";
    for (auto* child : element.getChildIterator())
        appendOdtText (*child, out, inParagraph || paragraph);
    if (paragraph)
        out += '\n';
}
} // namespace

// An existing but empty body gives an empty string, not nothing.
std::optional<juce::String> docxText (juce::ZipFile& zip)
{
    const auto xml = archiveXml (zip, "word/document.xml");
    if (xml == nullptr)
        return std::nullopt;
    std::string text;
    appendDocxText (*xml, text);
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}

std::optional<juce::String> odtText (juce::ZipFile& zip)
{
    const auto xml = archiveXml (zip, "content.xml");
    if (xml == nullptr)
        return std::nullopt;
    std::string text;
    // Without an office:body, the result is an empty string rather than nothing.
    if (auto* body = xml->getChildByName ("office:body"))
        appendOdtText (*body, text, false);
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}

} // namespace cvt::tunewright::DocumentText
