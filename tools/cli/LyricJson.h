// Lyric lines as the commands print them (lyrics show, transcribe, align):
// text; times in seconds rounded to the microsecond, with the exact sample
// beside them ("start" and "startSample"); timing level, provenance, review
// state, the instrumental flag and the section label when there is one; and
// the words with their times, score and character range.
#pragma once

#include "analysis/ILyricTranscriber.h"
#include "audio/AudioFileData.h"
#include "document/LyricLine.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace cvt::tunewright::cli
{

juce::Array<juce::var> lyricLinesToJson (const std::vector<LyricLine>& lines, double sampleRate);

// What transcribe and align print: the song (file name, rate, length), the
// model and the lines.
juce::var transcriptionToJson (const AudioFileData& song, const TranscriptionResult& result);

} // namespace cvt::tunewright::cli
