// The Pages chain of the lyric document importer: a Pages document's text
// from its QuickLook preview PDF (in a package folder or in the archive),
// else from the archive's index.xml (Pages '09), else from the system's
// search index; otherwise the sentence that tells the user how to export it.
#pragma once

#include <juce_core/juce_core.h>

namespace cvt::tunewright::LyricDocumentImporter
{

// True with the text from the first step that yields some; false with the
// last step's message (such as a preview PDF without selectable text) or
// the Pages export advice.
bool extractPagesText (const juce::File& file, juce::String& text, juce::String& error);

} // namespace cvt::tunewright::LyricDocumentImporter
