// LyricDocumentImporter: lyrics from whatever file the user has. Timed text
// files (".lrc", ".srt", ".vtt", ".txt") are read by LyricFormats; documents
// (PDF, DOC, DOCX, RTF, RTFD, ODT, Pages, HTML, web archives) have their
// plain text extracted (platform/DocumentText*) and every non-empty line
// becomes an untimed lyric line for the aligner to time. Used by the
// processor's lyric import and side-car lyrics, the main editor's file drops
// and chooser, and tunewright-cli lyrics import.
#pragma once

#include "lyricio/LyricFileFormat.h"

namespace cvt::tunewright::LyricDocumentImporter
{

// "*.lrc;*.srt;*.vtt;*.txt;*.rtf;*.rtfd;*.doc;*.docx;*.pdf;*.pages;*.odt;*.html;*.htm"
// (web archives are read but not offered).
juce::String getFileChooserFilterPattern();

// Trimmed, lower-cased, with a leading "." added when missing: "PDF" gives ".pdf".
juce::String normaliseExtension (const juce::String& extension);

// The 14 extensions this importer reads, in any spelling normaliseExtension accepts.
bool isSupportedExtension (const juce::String& extension);

// The file (or package folder) exists and has a supported extension.
bool isSupportedFile (const juce::File& file);

// The raw text of the file (text is cleared first); false with a sentence
// for the user in error (which a DOCX keeps from its first reader even when
// the fallback succeeds).
bool extractPlainTextFromFile (const juce::File& file, juce::String& text, juce::String& error);

// The file's lyric lines: text files with format detection, documents as
// plain text (one untimed line per non-empty line). No lines is a failure
// with "Document "<name>" contained no lyric lines.". A text file is read in
// encoding when one is named; documents say their own.
LyricImportResult importFile (const juce::File& file, double sampleRate, const juce::String& encoding = {});

} // namespace cvt::tunewright::LyricDocumentImporter
