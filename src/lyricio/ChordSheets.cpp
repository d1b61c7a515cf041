#include "lyricio/ChordSheets.h"

#include "document/ChordLabel.h"

#include <algorithm>
#include <limits>

namespace cvt::tunewright
{
namespace
{
constexpr int64_t never = std::numeric_limits<int64_t>::max();

// What the sheet writes for a chord: "N.C." where the band stops; nothing for
// a chord the analysis could not name.
juce::String sheetLabel (const juce::String& label)
{
    const auto trimmed = label.trim();
    if (! isNoChordLabel (trimmed))
        return trimmed;
    return trimmed == "N.C." || trimmed == "NC" || trimmed == "N" ? juce::String ("N.C.") : juce::String();
}

struct SheetChord
{
    int64_t at = 0;
    juce::String label;
};

std::vector<SheetChord> chordsInOrder (const std::vector<ChordSegment>& segments)
{
    std::vector<ChordSegment> sorted = segments;
    std::stable_sort (sorted.begin(), sorted.end(), [] (const auto& a, const auto& b) { return a.startSample < b.startSample; });
    std::vector<SheetChord> chords;
    for (const auto& segment : sorted)
    {
        const auto label = sheetLabel (segment.label);
        if (label.isEmpty() || (! chords.empty() && chords.back().label == label))
            continue;
        chords.push_back ({ segment.startSample, label });
    }
    return chords;
}

struct WordSpan
{
    int position = 0; // code points into the line
    int64_t start = 0;
    int64_t end = never;
};

// The line's timed words with where each begins in its text.
std::vector<WordSpan> timedWords (const LyricLine& line, int64_t offset)
{
    std::vector<WordSpan> spans;
    int searchFrom = 0;
    for (const auto& word : line.words)
    {
        int position = -1;
        if (word.charStart && *word.charStart <= (uint64_t) line.text.length())
            position = (int) *word.charStart;
        else if (const int found = line.text.indexOf (searchFrom, word.text); found >= 0)
            position = found;
        if (position >= 0)
            searchFrom = position + word.text.length();
        if (position < 0 || ! word.startSample)
            continue;
        spans.push_back ({ position, *word.startSample + offset, word.endSample ? *word.endSample + offset : never });
    }
    return spans;
}

// Where in a line a chord at `at` goes: before the word sung then, or the next
// one when it falls between words; at the end after the last word.
int positionInLine (const LyricLine& line, const std::vector<WordSpan>& words, int64_t lineStart, int64_t lineEnd, int64_t at)
{
    const int length = line.text.length();
    if (! words.empty())
    {
        for (size_t i = 0; i < words.size(); ++i)
        {
            const int64_t wordEnd = i + 1 < words.size() ? std::min (words[i].end, words[i + 1].start) : words[i].end;
            if (at < wordEnd || at < words[i].start)
                return words[i].position;
        }
        return length;
    }
    // No word times: the line's time shared out evenly over its text, snapped
    // back to the start of the word there.
    if (lineEnd == never || lineEnd <= lineStart || length == 0)
        return 0;
    int position = (int) ((double) (at - lineStart) / (double) (lineEnd - lineStart) * length);
    position = std::clamp (position, 0, length);
    while (position > 0 && position < length && ! juce::CharacterFunctions::isWhitespace (line.text[position - 1]))
        --position;
    return position;
}

void addChordOnlyLine (std::vector<ChordSheetLine>& sheet, std::vector<SheetChord>::const_iterator from,
                       std::vector<SheetChord>::const_iterator to)
{
    if (from == to)
        return;
    ChordSheetLine line;
    for (auto it = from; it != to; ++it)
        line.chords.push_back ({ 0, it->label });
    sheet.push_back (std::move (line));
}
} // namespace

std::vector<ChordSheetLine> placeChords (const ChordSheetSong& song)
{
    const auto chords = chordsInOrder (song.chords);
    std::vector<ChordSheetLine> sheet;
    auto next = chords.cbegin();
    const int64_t offset = song.lyricOffsetSamples;

    for (size_t i = 0; i < song.lines.size(); ++i)
    {
        const auto& line = song.lines[i];
        const bool sung = ! line.isInstrumental && line.text.trim().isNotEmpty();
        if (! line.startSample)
        {
            if (sung)
                sheet.push_back ({ line.text, {} });
            continue;
        }
        const int64_t start = *line.startSample + offset;
        int64_t nextStart = never;
        for (size_t j = i + 1; j < song.lines.size() && nextStart == never; ++j)
            if (song.lines[j].startSample)
                nextStart = *song.lines[j].startSample + offset;
        const int64_t end = line.endSample ? std::min (*line.endSample + offset, nextStart) : nextStart;

        // What plays before the line starts is a line of chords of its own.
        auto firstOfLine = std::find_if (next, chords.cend(), [start] (const SheetChord& c) { return c.at >= start; });
        // A chord just before the line (its upbeat) belongs to the line when
        // nothing else comes between.
        if (firstOfLine != next && std::prev (firstOfLine)->at >= start - (int64_t) (song.sampleRate * 0.25))
            --firstOfLine;
        addChordOnlyLine (sheet, next, firstOfLine);
        next = firstOfLine;

        const auto afterLine = std::find_if (next, chords.cend(), [end] (const SheetChord& c) { return c.at >= end; });
        if (! sung)
        {
            addChordOnlyLine (sheet, next, afterLine);
            next = afterLine;
            continue;
        }
        ChordSheetLine placed { line.text, {} };
        const auto words = timedWords (line, offset);
        for (auto it = next; it != afterLine; ++it)
            placed.chords.push_back ({ positionInLine (line, words, start, end, std::max (it->at, start)), it->label });
        sheet.push_back (std::move (placed));
        next = afterLine;
    }
    addChordOnlyLine (sheet, next, chords.cend());
    return sheet;
}

juce::String writeChordPro (const ChordSheetSong& song)
{
    juce::String text;
    if (song.title.isNotEmpty())
        text << "{title: " << song.title << "}\n";
    if (song.artist.isNotEmpty())
        text << "{artist: " << song.artist << "}\n";
    if (text.isNotEmpty())
        text << "\n";

    for (const auto& line : placeChords (song))
    {
        if (line.text.isEmpty())
        {
            juce::StringArray labels;
            for (const auto& chord : line.chords)
                labels.add ("[" + chord.label + "]");
            text << labels.joinIntoString (" ") << "\n";
            continue;
        }
        juce::String out;
        int copied = 0;
        for (const auto& chord : line.chords)
        {
            out << line.text.substring (copied, chord.position) << "[" << chord.label << "]";
            copied = std::max (copied, chord.position);
        }
        out << line.text.substring (copied);
        text << out << "\n";
    }
    return text;
}

juce::String writeChordChart (const ChordSheetSong& song)
{
    juce::String text;
    if (song.title.isNotEmpty())
        text << song.title << (song.artist.isNotEmpty() ? " - " + song.artist : juce::String()) << "\n\n";

    for (const auto& line : placeChords (song))
    {
        // Chords that would run into each other move right; the words make
        // room so that each chord still stands over its syllable.
        juce::String lyric = line.text;
        juce::String chordRow;
        int shift = 0;
        for (const auto& chord : line.chords)
        {
            int column = line.text.isEmpty() ? chordRow.length() + (chordRow.isEmpty() ? 0 : 2) : chord.position + shift;
            if (chordRow.isNotEmpty() && column < chordRow.length() + 1)
            {
                const int gap = chordRow.length() + 1 - column;
                if (line.text.isNotEmpty())
                {
                    lyric = lyric.substring (0, column) + juce::String::repeatedString (" ", gap) + lyric.substring (column);
                    shift += gap;
                }
                column += gap;
            }
            chordRow = chordRow.paddedRight (' ', column) + chord.label;
        }
        if (chordRow.isNotEmpty())
            text << chordRow << "\n";
        if (lyric.isNotEmpty())
            text << lyric << "\n";
    }
    return text;
}

} // namespace cvt::tunewright
