// The lyrics view's small rules: the start-time column, font size and row
// height, the offset read-out and nudge step, which lines a loop range covers,
// the chooser settings and keeping a restored window on its display.
#include "ui/lyrics/LyricWindowRules.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
LyricLine line (const char* id, std::optional<int64_t> start, std::optional<int64_t> end = std::nullopt)
{
    LyricLine l;
    l.id = id;
    l.text = id;
    l.startSample = start;
    l.endSample = end;
    return l;
}

TEST (LyricWindowRules, StartTimeColumn)
{
    struct Case
    {
        std::optional<int64_t> start;
        int64_t offset;
        double rate;
        const char* text;
    };
    const Case cases[] {
        { std::nullopt, 0, 44100.0, "--:--" },
        { 5'292'000, 0, 44100.0, "02:00" },
        { 5'292'000, -44'100, 44100.0, "01:59" },         // the offset moves the time shown
        { 44'100 * 60 - 2, 0, 44100.0, "01:00" },          // 59.99995 s reads as the full minute
        { 44'100 * 60 - 50, 0, 44100.0, "00:59" },
        { 1000, -500'000, 44100.0, "00:00" },             // due before the song starts
        { 48'000 * 3725, 0, 48000.0, "62:05" },            // over an hour: minutes keep counting
        { 88'200, 0, 0.0, "00:02" },                       // a rate of 0 reads as 44.1 kHz, not a crash
    };
    for (const auto& c : cases)
        EXPECT_EQ (LyricWindowRules::lineStartText (line ("x", c.start), c.offset, c.rate), c.text)
            << (c.start ? *c.start : -1) << " offset " << c.offset;
}

TEST (LyricWindowRules, FontSizeAndRowHeight)
{
    const std::pair<float, int> heights[] { { 18.0f, 38 }, { 12.0f, 30 }, { 14.0f, 30 }, { 16.0f, 34 },
                                            { 36.0f, 76 }, { 50.0f, 76 }, { 2.0f, 30 } };
    for (auto [size, height] : heights)
        EXPECT_EQ (LyricWindowRules::rowHeightForFontSize (size), height) << size;
    EXPECT_EQ (LyricWindowRules::clampFontSize (40.0f), 36.0f);
    EXPECT_EQ (LyricWindowRules::clampFontSize (10.0f), 12.0f);
    EXPECT_EQ (LyricWindowRules::clampFontSize (std::numeric_limits<float>::quiet_NaN()), 18.0f);
}

TEST (LyricWindowRules, OffsetTextAndStep)
{
    SongDocumentState state;
    EXPECT_EQ (LyricWindowRules::offsetLabelText (state), "Offset: 0 ms");
    state.globalLyricOffsetSamples = 6615;  // 150 ms
    EXPECT_EQ (LyricWindowRules::offsetLabelText (state), "Offset: 150 ms");
    state.globalLyricOffsetSamples = -2205;
    EXPECT_EQ (LyricWindowRules::offsetLabelText (state), "Offset: -50 ms");
    state.sourceSampleRate = 0.0;  // held to 1 Hz: samples read as seconds
    state.globalLyricOffsetSamples = 2;
    EXPECT_EQ (LyricWindowRules::offsetLabelText (state), "Offset: 2000 ms");

    EXPECT_EQ (LyricWindowRules::fiftyMillisecondsInSamples (44100.0), 2205);
    EXPECT_EQ (LyricWindowRules::fiftyMillisecondsInSamples (48000.0), 2400);
    EXPECT_EQ (LyricWindowRules::fiftyMillisecondsInSamples (22050.0), 1103);  // 1102.5 rounds up
}

TEST (LyricWindowRules, LinesOverlappingALoopRange)
{
    SongDocumentState state;
    state.lines = { line ("a", 0, 1000),     line ("b", 1000, 2000), line ("untimed", std::nullopt),
                    line ("c", 2500),        // no end: a point at its start
                    line ("d", 3000, 4000), line ("e", 5000, 6000) };
    struct Case
    {
        int64_t start, end, offset;
        juce::StringArray ids;
    };
    const Case cases[] {
        { 1000, 2500, 0, { "a", "b", "c" } },   // touching at both ends counts
        { 1001, 2499, 0, { "b" } },
        { 4001, 4999, 0, {} },                  // between two lines
        { 0, 100'000, 0, { "a", "b", "c", "d", "e" } },
        { 3500, 3600, 0, { "d" } },             // inside a line
        { 2500, 2500, 0, { "c" } },
        { 5500, 5600, 2000, { "d" } },          // d is due at 5000...6000 with the offset
    };
    for (const auto& c : cases)
    {
        state.globalLyricOffsetSamples = c.offset;
        EXPECT_EQ (LyricWindowRules::lineIdsOverlapping (state, c.start, c.end), c.ids)
            << c.start << ".." << c.end << " offset " << c.offset;
    }
}

TEST (LyricWindowRules, ChooserSettings)
{
    const auto import = LyricWindowRules::importChooserSettings();
    EXPECT_EQ (import.title, "Import lyrics or document (TXT, LRC, SRT, VTT, RTF, Word, PDF, Pages)");
    EXPECT_EQ (import.patterns, "*.lrc;*.srt;*.vtt;*.txt;*.rtf;*.rtfd;*.doc;*.docx;*.pdf;*.pages;*.odt;*.html;*.htm");
    EXPECT_EQ (import.initialLocation, juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
    EXPECT_NE (import.flags & juce::FileBrowserComponent::openMode, 0);
    EXPECT_EQ (import.flags & juce::FileBrowserComponent::canSelectMultipleItems, 0);

    const auto exportSettings = LyricWindowRules::exportChooserSettings();
    EXPECT_EQ (exportSettings.title, "Export lyrics (LRC, SRT, WebVTT, TXT) or a chord sheet (ChordPro)");
    EXPECT_EQ (exportSettings.patterns, "*.lrc;*.srt;*.vtt;*.txt;*.cho;*.chordpro");
    EXPECT_EQ (exportSettings.initialLocation.getFileName(), "lyrics.lrc");
    EXPECT_NE (exportSettings.flags & juce::FileBrowserComponent::saveMode, 0);
    EXPECT_NE (exportSettings.flags & juce::FileBrowserComponent::warnAboutOverwriting, 0);
}

TEST (LyricWindowRules, KeepsARestoredWindowOnItsDisplay)
{
    const juce::Rectangle<int> display { 0, 25, 1280, 775 };
    struct Case
    {
        juce::Rectangle<int> window, expected;
    };
    const Case cases[] {
        { { 100, 100, 640, 560 }, { 100, 100, 640, 560 } },      // already inside
        { { 2200, 1300, 1800, 1400 }, { 0, 25, 1280, 775 } },     // saved on a larger display
        { { 1000, 500, 640, 560 }, { 640, 240, 640, 560 } },      // hanging off the bottom right
        { { -300, -50, 640, 560 }, { 0, 25, 640, 560 } },         // off the top left
    };
    for (const auto& c : cases)
        EXPECT_EQ (LyricWindowRules::keepOnDisplay (c.window, display), c.expected) << c.window.toString();
    // A display without an area leaves the window alone.
    EXPECT_EQ (LyricWindowRules::keepOnDisplay ({ 5, 5, 640, 560 }, {}), juce::Rectangle<int> (5, 5, 640, 560));
}

} // namespace
} // namespace cvt::tunewright
