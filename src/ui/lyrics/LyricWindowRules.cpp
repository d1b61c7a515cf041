// Rules of the lyrics view; see LyricWindowRules.h.
#include "ui/lyrics/LyricWindowRules.h"

#include <cmath>

namespace cvt::tunewright::LyricWindowRules
{

juce::String lineStartText (const LyricLine& line, int64_t offsetSamples, double sampleRate)
{
    if (! line.startSample.has_value())
        return "--:--";
    // A zero, negative, NaN or infinite rate falls back to 44100. Minutes are not wrapped into
    // hours, so 3725 s reads 62:05.
    const double rate = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 44100.0;
    const double seconds = std::max ((double) (*line.startSample + offsetSamples) / rate, 0.0);
    // The bias rounds up starts just short of a second. At 44100 Hz, 1322997 samples is 29.99993
    // s, which becomes 30.00003 and reads 00:30.
    const auto whole = (long long) (seconds + 0.0001);
    return juce::String::formatted ("%02lld:%02lld", whole / 60, whole % 60);
}

float clampFontSize (float size) noexcept
{
    // NaN or infinity gives the default 18 rather than a clamp.
    if (! std::isfinite (size))
        return defaultFontSize;
    return juce::jlimit (minimumFontSize, maximumFontSize, size);
}

int rowHeightForFontSize (float size) noexcept
{
    // The floor of 30 matters only near the minimum: 13 gives round(27.3) = 27, which is raised to
    // 30.
    return juce::jmax (30, juce::roundToInt (clampFontSize (size) * 2.1f));
}

juce::String offsetLabelText (const SongDocumentState& state)
{
    // The rate is floored at 1 so that a zero rate cannot divide by zero. 2205 samples at 44100 Hz
    // reads as 50 ms.
    const double ms = (double) state.globalLyricOffsetSamples / std::max (state.sourceSampleRate, 1.0) * 1000.0;
    return "Offset: " + juce::String ((long long) std::llround (ms)) + " ms";
}

int64_t fiftyMillisecondsInSamples (double sampleRate) noexcept
{
    // 44100 Hz gives 2205 samples, and 48000 Hz gives 2400.
    return (int64_t) std::llround (sampleRate * 0.05);
}

juce::StringArray lineIdsOverlapping (const SongDocumentState& state, int64_t rangeStart, int64_t rangeEnd)
{
    juce::StringArray ids;
    const int64_t offset = state.globalLyricOffsetSamples;
    for (const auto& line : state.lines)
    {
        if (! line.startSample.has_value())
            continue;
        const int64_t spanStart = offset + *line.startSample;
        // A line without an end shrinks to its start point. With offset 1000 and start 5000, the
        // span is [6000, 6000], and it still overlaps a range that starts at 6000.
        const int64_t spanEnd = offset + line.endSample.value_or (*line.startSample);
        if (spanStart <= rangeEnd && spanEnd >= rangeStart)
            ids.add (line.id);
    }
    return ids;
}

ChooserSettings importChooserSettings()
{
    return { "Import lyrics or document (TXT, LRC, SRT, VTT, RTF, Word, PDF, Pages)",
             juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
             "*.lrc;*.srt;*.vtt;*.txt;*.rtf;*.rtfd;*.doc;*.docx;*.pdf;*.pages;*.odt;*.html;*.htm",
             juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles };
}

ChooserSettings exportChooserSettings()
{
    return { "Export lyrics (LRC, SRT, WebVTT, TXT) or a chord sheet (ChordPro)",
             juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("lyrics.lrc"),
             "*.lrc;*.srt;*.vtt;*.txt;*.cho;*.chordpro",
             juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                 | juce::FileBrowserComponent::warnAboutOverwriting };
}

juce::Rectangle<int> keepOnDisplay (juce::Rectangle<int> window, juce::Rectangle<int> displayArea) noexcept
{
    // Without a usable display area there is nothing to fit the window into.
    if (displayArea.getWidth() <= 0 || displayArea.getHeight() <= 0)
        return window;
    const int width = std::min (window.getWidth(), displayArea.getWidth());
    const int height = std::min (window.getHeight(), displayArea.getHeight());
    // The window is shrunk first, so it always fits. On a 1920-wide display, a 400-wide window at
    // x 1800 moves to x 1520.
    const int x = juce::jlimit (displayArea.getX(), std::max (displayArea.getX(), displayArea.getRight() - width),
                                window.getX());
    const int y = juce::jlimit (displayArea.getY(), std::max (displayArea.getY(), displayArea.getBottom() - height),
                                window.getY());
    return { x, y, width, height };
}

} // namespace cvt::tunewright::LyricWindowRules
