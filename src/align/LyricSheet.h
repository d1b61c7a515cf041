// The lyrics as the aligner sees them: sheet lines (sung lines and section
// labels) and the flat list of alignable words, each remembering its line.
// Built from plain text (parseSheet) or from the document's lines
// (planFromLines, the aligner pipeline's form).
#pragma once

#include "document/LyricLine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cvt::tunewright::align
{

struct SheetLine
{
    bool isSection = false;  // a label such as "[Chorus]"
    std::string text;
    std::string section;     // the section the line belongs to (a label's own name)
};

struct SheetWord
{
    std::string text;        // as written
    int lineIndex = 0;       // index into Sheet::lines
    std::string letters;     // never empty
};

struct Sheet
{
    std::vector<SheetLine> lines;
    std::vector<SheetWord> words;  // reading order
};

struct AlignPlan
{
    Sheet sheet;
    // For each sheet line, the index of the LyricLine it was built from.
    std::vector<int32_t> sourceLine;
};

// Plain lyric text with "[Section]" label lines.
Sheet parseSheet (const std::string& text);

// Document lines: instrumental lines, label lines and lines without tokens are
// left out; the rest become sheet lines in order.
AlignPlan planFromLines (const std::vector<LyricLine>& lines);

// True when at least a quarter of the words are over 17 letters long: the
// spaces between words were lost and no alignment can succeed.
bool sheetLooksUnspaced (const Sheet& sheet);

} // namespace cvt::tunewright::align
