// The lyric text formats and the result of reading one: shared by the format
// readers and writers, the lyric file import, the document importer, the
// processor's lyric import and export, and tunewright-cli lyrics.
#pragma once

#include "document/LyricLine.h"

namespace cvt::tunewright
{

enum class LyricFileFormat : int32_t
{
    Detect = 0,  // choose from the extension or the content; import only
    PlainText = 1,
    Lrc = 2,
    Srt = 3,
    Vtt = 4
};

struct LyricImportResult
{
    bool success = false;
    LyricFileFormat format = LyricFileFormat::PlainText;  // the format actually read
    std::vector<LyricLine> lines;
    // The shift the LRC "[offset:" tag in force for the last timed line applied
    // to the positions, in samples, positive = later (0 for other formats).
    // The lines already include it.
    int64_t offsetSamples = 0;
    // The encoding a lyric text file was read in, as iconv names it ("UTF-8",
    // "GB18030", ...; encodingLabel gives the user's name); empty for
    // documents and pasted text.
    juce::String encoding;
    juce::String errorMessage;  // for the user when success is false
};

// "txt", "lrc", "srt", "vtt" ("detect" for Detect).
juce::String formatName (LyricFileFormat format);

// The inverse of formatName for the four real formats; Detect for anything else.
LyricFileFormat formatFromName (const juce::String& name);

// The format an exported file gets from its extension: ".srt", ".vtt" and
// ".txt" (any case) name theirs, anything else is LRC.
LyricFileFormat exportFormatForExtension (const juce::String& extension);

} // namespace cvt::tunewright
