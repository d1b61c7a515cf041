// What the lyric file readers promise for any bytes a lyric file (or a web
// page) may hold: no crash or undefined behaviour (the fuzzer's sanitizers
// watch), text that is valid UTF-8, word ranges that name their words, and
// lines that survive export, import again and document edits. The first byte
// chooses the format, sample rate and extension; the rest is the file. Used
// by the lyric file fuzzer and by the replay of its regression corpus in the
// normal test run.
#pragma once

#include "document/SongDocument.h"
#include "document/Utf8CodePoints.h"
#include "document/WordCharRanges.h"
#include "lyricio/LyricFormats.h"
#include "lyricio/TextEncoding.h"
#include "lyricio/DocumentTextHtml.h"

#include <cstdint>
#include <string>

namespace cvt::tunewright::fuzz
{

namespace detail
{
inline std::string problemInLines (const std::vector<LyricLine>& lines)
{
    for (const auto& line : lines)
    {
        if (! isValidUtf8 (utf8Bytes (line.text)))
            return "a line's text is not UTF-8";
        uint64_t cursor = 0;
        for (const auto& word : line.words)
        {
            if (! isValidUtf8 (utf8Bytes (word.text)))
                return "a word's text is not UTF-8";
            if (word.charStart.has_value() != word.charEnd.has_value())
                return "a word range with one bound";
            if (! word.charStart)
                continue;
            if (! isValidWordCharRange (line.text, word))
                return "a word range that does not name its word";
            if (*word.charStart < cursor)
                return "word ranges out of order";
            cursor = *word.charEnd;
        }
    }
    return {};
}

inline std::string problemAfterEdits (const std::vector<LyricLine>& lines, uint8_t selector)
{
    SongDocument document;
    document.reset (selector % 2 == 0 ? 44100.0 : 48000.0);
    document.setLines (lines);
    const auto count = document.getState().lines.size();
    for (size_t i = 0; i < count && i < 8; ++i)
    {
        const auto text = document.getState().lines[i].text;  // a copy: the edits below move the lines
        document.splitLine (i, findSuggestedSplitCharPos (text));
        document.mergeWithNextLine (i);
        document.updateLineText (i, text + " x");
    }
    document.adoptSourceSampleRate (96000.0);
    if (auto problem = problemInLines (document.getState().lines); ! problem.empty())
        return "after edits, " + problem;
    while (document.undo())
    {
    }
    if (auto problem = problemInLines (document.getState().lines); ! problem.empty())
        return "after undoing the edits, " + problem;
    return {};
}
} // namespace detail

// Empty when every promise holds, else the one that broke.
inline std::string checkLyricFileBytes (const uint8_t* data, size_t size)
{
    if (size == 0)
        return {};
    const uint8_t selector = data[0];
    const std::string_view bytes (reinterpret_cast<const char*> (data + 1), size - 1);

    static const double rates[] { 44100.0, 48000.0, 1.0, 0.0, 1.0e12 };
    const double rate = rates[(selector >> 4) % 5];
    static const LyricFileFormat formats[] { LyricFileFormat::Detect, LyricFileFormat::PlainText, LyricFileFormat::Lrc,
                                             LyricFileFormat::Srt, LyricFileFormat::Vtt };
    const auto format = formats[selector % 5];

    // As a lyric file arrives (decoded from any encoding), and as the
    // framework turns outside bytes into a string (the paste path).
    const auto decoded = decodeTextBytes (bytes);
    if (! isValidUtf8 (utf8Bytes (decoded.text)))
        return "decoded text is not UTF-8";
    // Read as the encoding the user picks: any bytes in any of them.
    const auto& encodings = commonEncodings();
    const auto chosen = decodeTextBytes (bytes, encodings[(selector >> 3) % encodings.size()].name);
    if (! isValidUtf8 (utf8Bytes (chosen.text)))
        return "text read in a chosen encoding is not UTF-8";
    if (chosen.error.isNotEmpty())
        return "an offered encoding cannot be read";
    const juce::String texts[] { decoded.text, juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size())) };
    for (const auto& text : texts)
    {
        const auto imported = LyricFormats::importFromText (text, rate, format, (selector & 8) ? ".txt" : ".unknown");
        if (! imported.success)
            return "an import from text failed";
        if (auto problem = detail::problemInLines (imported.lines); ! problem.empty())
            return "imported: " + problem;

        for (auto target : { LyricFileFormat::Lrc, LyricFileFormat::Srt, LyricFileFormat::Vtt, LyricFileFormat::PlainText })
        {
            const auto exported = LyricFormats::exportToText (imported.lines, rate, target, imported.offsetSamples);
            if (! isValidUtf8 (utf8Bytes (exported)))
                return "an export is not UTF-8";
            const auto again = LyricFormats::importFromText (exported, rate, target, {});
            if (auto problem = detail::problemInLines (again.lines); ! problem.empty())
                return "imported again: " + problem;
        }
        if (auto problem = detail::problemAfterEdits (imported.lines, selector); ! problem.empty())
            return problem;
    }

    // The same bytes as a web page.
    DocumentText::looksLikeHtml (bytes);
    const auto page = DocumentText::htmlText (bytes);
    if (! isValidUtf8 (utf8Bytes (page)))
        return "a web page's text is not UTF-8";
    return {};
}

} // namespace cvt::tunewright::fuzz
