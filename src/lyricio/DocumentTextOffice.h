// Word-processor documents that are ZIP archives of XML: the body text of a
// DOCX (word/document.xml) and of an ODT (content.xml), with paragraphs and
// line breaks as lines, tabs as tabs, and deleted revisions, field codes,
// comments and notes left out. Used by the rich document reader.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace cvt::tunewright::DocumentText
{

// Nothing when the archive has no readable word/document.xml.
std::optional<juce::String> docxText (juce::ZipFile& zip);

// Nothing when the archive has no readable content.xml.
std::optional<juce::String> odtText (juce::ZipFile& zip);

} // namespace cvt::tunewright::DocumentText
