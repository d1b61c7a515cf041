// LyricFormats: lyric text to lyric lines and back, for LRC, SRT, WebVTT and
// plain text, choosing the format from a file extension or the content. Pure
// text processing (no files, no state); used by the lyric file import, the
// document importer, the processor's lyric export, the lyric window's paste
// command and tunewright-cli lyrics.
#pragma once

#include "lyricio/LyricFileFormat.h"

#include <string_view>

namespace cvt::tunewright::LyricFormats
{

// text: a whole file as UTF-8 (a byte-order mark and CR LF line ends are
// fine); positions come out as samples at sampleRate (≤ 0 means 44100);
// extension with its dot (".lrc") or anything else. Every line comes out with
// provenance Imported and no id. The readers never fail: unreadable lines are
// passed over, and input without a usable line gives success with no lines.
LyricImportResult importFromText (const juce::String& text, double sampleRate, LyricFileFormat format,
                                  const juce::String& extension);

// offsetSamples: the document's global lyric offset, added to every position.
// Detect is not an export format and gives an empty text. Lines end in LF.
juce::String exportToText (const std::vector<LyricLine>& lines, double sampleRate, LyricFileFormat format,
                           int64_t offsetSamples);

// The format Detect chooses: a known extension (".lrc", ".srt", ".vtt",
// ".txt", any case) decides; otherwise the prepared text: "WEBVTT" first,
// then "-->" anywhere, then "[", "]" and ":" all present, else plain text.
LyricFileFormat detectFormat (std::string_view preparedText, const juce::String& extension);

} // namespace cvt::tunewright::LyricFormats
