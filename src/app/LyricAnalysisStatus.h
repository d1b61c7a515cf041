// What lyric analysis has done for the song's lines. Session files store it as
// a word; the words live here and nowhere else.
#pragma once

#include <juce_core/juce_core.h>

namespace cvt::tunewright
{

enum class LyricAnalysisStatus
{
    none,         // nothing analysed yet: automatic lyrics may start
    partial,      // some lines timed
    complete,     // every line timed
    failed,       // the last job failed
    sourceChanged // the audio the lines were timed on is no longer the source
};

juce::String toText (LyricAnalysisStatus status);
// An empty word is none. A word this build does not know (a newer program's)
// counts as complete, which is how such a word was treated before there were
// names for them: nothing restarts on its account.
LyricAnalysisStatus lyricAnalysisStatusFromText (const juce::String& text);

} // namespace cvt::tunewright
