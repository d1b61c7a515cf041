// DOCX and ODT body text; see DocumentTextOffice.h.
#include "platform/DocumentTextOffice.h"

#include "platform/DocumentTextArchive.h"

#include <algorithm>

namespace cvt::tunewright::DocumentText
{

namespace
{
std::unique_ptr<juce::XmlElement> archiveXml (juce::ZipFile& zip, const char* name)
{
    const auto bytes = readArchiveEntry (zip, name, false);
    return bytes ? parseDocumentXml (*bytes) : nullptr;
}

// WordprocessingML: text lives in w:t runs; paragraph and run properties,
// deleted text, field instructions and the fallback copies of text boxes
// (mc:Fallback repeats mc:Choice) are not shown text.
void appendDocxText (const juce::XmlElement& element, juce::String& out)
{
    const auto tag = element.getTagName();
    if (tag == "w:t")
    {
        out << element.getAllSubText();
        return;
    }
    if (tag == "w:tab")
    {
        out << "\t";
        return;
    }
    if (tag == "w:br" || tag == "w:cr")
    {
        out << "\n";
        return;
    }
    if (tag == "w:noBreakHyphen")
    {
        out << "-";
        return;
    }
    if (tag == "w:pPr" || tag == "w:rPr" || tag == "w:sectPr" || tag == "w:del" || tag == "w:delText"
        || tag == "w:instrText" || tag == "w:delInstrText" || tag == "mc:Fallback" || tag == "w:commentReference")
        return;

    for (auto* child : element.getChildIterator())
        if (! child->isTextElement())
            appendDocxText (*child, out);
    if (tag == "w:p")
        out << "\n";
}

// ODF collapses runs of white space in text to one space; spaces it means
// are written as text:s elements.
void appendCollapsed (const juce::String& text, juce::String& out)
{
    for (auto c : text)
    {
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (space)
        {
            if (out.isNotEmpty() && ! out.endsWithChar (' ') && ! out.endsWithChar ('\n'))
                out << " ";
        }
        else
            out << juce::String::charToString (c);
    }
}

void appendOdtText (const juce::XmlElement& element, juce::String& out, bool inParagraph)
{
    if (element.isTextElement())
    {
        if (inParagraph)
            appendCollapsed (element.getText(), out);
        return;
    }
    const auto tag = element.getTagName();
    if (tag == "text:line-break")
    {
        out << "\n";
        return;
    }
    if (tag == "text:tab")
    {
        out << "\t";
        return;
    }
    if (tag == "text:s")
    {
        const int count = std::clamp (element.getIntAttribute ("text:c", 1), 1, 1000);
        out << juce::String::repeatedString (" ", count);
        return;
    }
    if (tag == "office:annotation" || tag == "text:note" || tag == "text:tracked-changes" || tag == "text:sequence-decls"
        || tag == "office:automatic-styles" || tag == "office:font-face-decls" || tag == "office:scripts")
        return;

    const bool paragraph = tag == "text:p" || tag == "text:h";
    for (auto* child : element.getChildIterator())
        appendOdtText (*child, out, inParagraph || paragraph);
    if (paragraph)
        out << "\n";
}
} // namespace

std::optional<juce::String> docxText (juce::ZipFile& zip)
{
    const auto xml = archiveXml (zip, "word/document.xml");
    if (xml == nullptr)
        return std::nullopt;
    juce::String text;
    appendDocxText (*xml, text);
    return text;
}

std::optional<juce::String> odtText (juce::ZipFile& zip)
{
    const auto xml = archiveXml (zip, "content.xml");
    if (xml == nullptr)
        return std::nullopt;
    juce::String text;
    if (auto* body = xml->getChildByName ("office:body"))
        appendOdtText (*body, text, false);
    return text;
}

} // namespace cvt::tunewright::DocumentText
