// A PDF's pages as lyric text: poppler's page text (platform/DocumentTextPdf)
// with typeset ligatures spelled out and empty pages left empty. Used by the
// document importer for ".pdf" files and the preview PDF inside Pages documents.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace cvt::tunewright::DocumentText
{

// Nothing when the bytes do not open as a PDF (or a password locks it);
// otherwise each page's text in page order, in reading order with one line
// per text line ("" for a page without text, such as a scanned image).
std::optional<std::vector<juce::String>> pdfPageTexts (const void* data, size_t size);

} // namespace cvt::tunewright::DocumentText
