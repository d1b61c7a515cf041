// The rich document reading the lyric document importer asks of the
// platform: the plain text of a word-processor file, RTF, RTFD package,
// OpenDocument text, web page or Safari web archive. The kind is told by the
// file's first bytes, so a ".doc" that is really RTF or a web page still
// reads; the extension only names what was expected when the bytes are
// none of these. Binary Word 97-2004 files are recognised but not read (no
// library on this system reads them well), with a sentence that says what to
// do instead.
#pragma once

#include <juce_core/juce_core.h>

namespace cvt::tunewright::DocumentText
{

// Documents this large are not lyric sheets (pictures and all).
inline constexpr int64_t maxRichDocumentBytes = 256LL * 1024 * 1024;

// True with the document's text (possibly empty) when it could be read;
// false when not, with a sentence for the user in errorDescription where
// there is something to say beyond "could not be read".
bool readRichDocumentText (const juce::File& file, juce::String& text, juce::String& errorDescription);

} // namespace cvt::tunewright::DocumentText
