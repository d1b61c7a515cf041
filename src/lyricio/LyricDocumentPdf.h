// PDF extraction of the lyric document importer: the selectable text of a
// PDF's pages, or the sentence that tells the user why there is none. Used
// for ".pdf" files and the preview PDF of Pages documents.
#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

namespace cvt::tunewright::LyricDocumentImporter
{

// Non-empty page texts joined with "\n". False with "PDF data was empty.",
// "Could not open PDF document." or the no-selectable-text sentence; false
// without a message when the text is only white space.
bool extractPdfText (std::string_view bytes, juce::String& text, juce::String& error);

} // namespace cvt::tunewright::LyricDocumentImporter
