// Names of the lyric formats; see LyricFileFormat.h.
#include "lyricio/LyricFileFormat.h"

namespace cvt::tunewright
{

juce::String formatName (LyricFileFormat format)
{
    switch (format)
    {
        case LyricFileFormat::PlainText: return "txt";
        case LyricFileFormat::Lrc: return "lrc";
        case LyricFileFormat::Srt: return "srt";
        case LyricFileFormat::Vtt: return "vtt";
        case LyricFileFormat::Detect: break;
    }
    return "detect";
}

LyricFileFormat formatFromName (const juce::String& name)
{
    for (auto format : { LyricFileFormat::PlainText, LyricFileFormat::Lrc, LyricFileFormat::Srt, LyricFileFormat::Vtt })
        if (name == formatName (format))
            return format;
    return LyricFileFormat::Detect;
}

LyricFileFormat exportFormatForExtension (const juce::String& extension)
{
    const auto lower = extension.toLowerCase();
    if (lower == ".srt") return LyricFileFormat::Srt;
    if (lower == ".vtt") return LyricFileFormat::Vtt;
    if (lower == ".txt") return LyricFileFormat::PlainText;
    return LyricFileFormat::Lrc;
}

} // namespace cvt::tunewright
