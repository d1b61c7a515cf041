// libFuzzer target for the lyric text importer: arbitrary bytes go through
// the file decoder and every format reader, then through export, re-import
// and document edits. Any crash, sanitizer report or broken invariant (text
// that is not UTF-8, a word range that does not name its word) is a fault.
// Built and run by build_and_run.sh, outside the normal build and test run.
#include "document/SongDocument.h"
#include "document/Utf8CodePoints.h"
#include "document/WordCharRanges.h"
#include "lyricio/LyricFormats.h"
#include "lyricio/TextEncoding.h"

#include <cstdint>
#include <cstdlib>

using namespace cvt::tunewright;

namespace
{
void require (bool condition)
{
    if (! condition)
        std::abort();
}

void checkLines (const std::vector<LyricLine>& lines)
{
    for (const auto& line : lines)
    {
        require (isValidUtf8 (utf8Bytes (line.text)));
        uint64_t cursor = 0;
        for (const auto& word : line.words)
        {
            require (isValidUtf8 (utf8Bytes (word.text)));
            require (word.charStart.has_value() == word.charEnd.has_value());
            if (! word.charStart)
                continue;
            require (isValidWordCharRange (line.text, word));
            require (*word.charStart >= cursor);
            cursor = *word.charEnd;
        }
    }
}

void exerciseDocument (const std::vector<LyricLine>& lines, uint8_t selector)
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
    checkLines (document.getState().lines);
    while (document.undo())
    {
    }
    checkLines (document.getState().lines);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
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
    const juce::String texts[] { decoded.text, juce::String::fromUTF8 (bytes.data(), static_cast<int> (bytes.size())) };

    for (const auto& text : texts)
    {
        const auto imported = LyricFormats::importFromText (text, rate, format, (selector & 8) ? ".txt" : ".unknown");
        require (imported.success);
        checkLines (imported.lines);

        for (auto target : { LyricFileFormat::Lrc, LyricFileFormat::Srt, LyricFileFormat::Vtt, LyricFileFormat::PlainText })
        {
            const auto exported = LyricFormats::exportToText (imported.lines, rate, target, imported.offsetSamples);
            require (isValidUtf8 (utf8Bytes (exported)));
            const auto again = LyricFormats::importFromText (exported, rate, target, {});
            checkLines (again.lines);
        }
        exerciseDocument (imported.lines, selector);
    }
    return 0;
}
