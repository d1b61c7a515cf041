// The text of a PDF's pages through poppler, as poppler gives it: the layer
// over the library, nothing more. The document readers (lyricio) make lyric
// text of it.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

namespace cvt::tunewright::DocumentText
{

// Nothing when the bytes do not open as a PDF (or a password locks it);
// otherwise each page's UTF-8 text in page order, in reading order with one
// line per text line, ligatures and the page's closing form feed as poppler
// reports them.
std::optional<std::vector<std::string>> pdfPageUtf8 (const void* data, size_t size);

} // namespace cvt::tunewright::DocumentText
