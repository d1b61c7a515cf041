// Writing lyric lines as LRC, SRT, WebVTT or plain text, for LyricFormats.
// The texts use LF line ends; whoever writes the file chooses the final ones.
#pragma once

#include "document/LyricLine.h"

namespace cvt::tunewright
{

// Every line's text, timed or not.
juce::String writePlainText (const std::vector<LyricLine>& lines);

// Timed lines only; offsetSamples (the global lyric offset) is added to every
// position, which is then clamped at 0.
juce::String writeLrc (const std::vector<LyricLine>& lines, double sampleRate, int64_t offsetSamples);
juce::String writeSrt (const std::vector<LyricLine>& lines, double sampleRate, int64_t offsetSamples);
juce::String writeVtt (const std::vector<LyricLine>& lines, double sampleRate, int64_t offsetSamples);

} // namespace cvt::tunewright
