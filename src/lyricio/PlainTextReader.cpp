// The plain text reader; see PlainTextReader.h.
#include "lyricio/PlainTextReader.h"

#include "document/Utf8CodePoints.h"
#include "lyricio/LyricTextLines.h"

namespace cvt::tunewright
{

std::vector<LyricLine> readPlainTextLines (std::string_view prepared)
{
    std::vector<LyricLine> lines;
    for (auto raw : splitLyricLines (prepared))
    {
        const auto text = trimAscii (raw);
        if (text.empty())
            continue;
        LyricLine line;
        line.text = stringFromValidUtf8 (text);
        line.provenance = Provenance::Imported;
        lines.push_back (std::move (line));
    }
    return lines;
}

} // namespace cvt::tunewright
