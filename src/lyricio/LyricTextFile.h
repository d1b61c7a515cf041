// Lyric text files on disk: reading a ".lrc", ".srt", ".vtt" or ".txt" file
// (any encoding TextEncoding knows) into lyric lines with a sentence for the
// user when that fails, and writing exported lyrics as UTF-8 without a
// byte-order mark with CR LF line ends. Used by the processor's lyric import
// and export, the document importer's text-file route and tunewright-cli.
#pragma once

#include "lyricio/LyricFileFormat.h"

namespace cvt::tunewright::LyricTextFile
{

// Real lyric files are a few hundred kilobytes at most; larger files, or
// files with more lines than any song, are refused before they are parsed
// (every line is copied into each undo step of the document).
inline constexpr int64_t maxFileBytes = 4 * 1024 * 1024;
inline constexpr size_t maxLines = 20000;

// The whole file as text; false with a sentence for the user when it is
// missing, not a regular file, unreadable, empty, too large or not text.
// encoding names the encoding to read the file in (empty: recognised from
// the bytes; see TextEncoding.h); encodingRead, when given, receives the
// encoding the text was read in.
bool readText (const juce::File& file, juce::String& text, juce::String& error, const juce::String& encoding = {},
               juce::String* encodingRead = nullptr);

// readText, then LyricFormats::importFromText with the file's extension.
// A file without any lyric line fails with "Document "<name>" contained no
// lyric lines.". On failure success is false and errorMessage says why.
LyricImportResult importFile (const juce::File& file, double sampleRate, LyricFileFormat format = LyricFileFormat::Detect,
                              const juce::String& encoding = {});

// Writes text (LF line ends) replacing the file, with CR LF line ends and no
// byte-order mark; false with "Could not write lyric file: <name>" on failure.
bool writeText (const juce::File& file, const juce::String& text, juce::String& error);

} // namespace cvt::tunewright::LyricTextFile
