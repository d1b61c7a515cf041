// The ZIP and XML fallbacks of the lyric document importer: the paragraph
// collector that turns word-processor XML into lines, and the DOCX fallback
// that reads word/document.xml straight from the archive when the rich
// document reader could not. Used by LyricDocumentImporter (DOCX) and the
// Pages chain (index.xml).
#pragma once

#include <juce_core/juce_core.h>

namespace cvt::tunewright::LyricDocumentImporter
{

// Text nodes append their text; an element tagged breakTag appends "\n"
// before its children, one tagged paragraphTag appends "\n" after them.
// Tags are compared exactly, namespace prefix included ("w:p", "sf:br").
void appendXmlParagraphText (const juce::XmlElement& element, juce::String& out, const juce::String& paragraphTag,
                             const juce::String& breakTag);

// The paragraphs of one XML entry of an open archive, trimmed; true when that
// is not empty (text is then set, and left alone otherwise).
bool readArchiveParagraphs (juce::ZipFile& zip, const juce::String& entryName, bool ignoreCase,
                            const juce::String& paragraphTag, const juce::String& breakTag, juce::String& text);

// The paragraphs ("w:p", breaks "w:br") of the file's word/document.xml,
// trimmed; true when that is not empty. Sets no message.
bool readDocxFallback (const juce::File& file, juce::String& text);

} // namespace cvt::tunewright::LyricDocumentImporter
