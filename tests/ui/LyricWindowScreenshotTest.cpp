// Pictures of the lyrics view (docked, in edit mode, a line being sung and
// another selected) and of the side panels, painted off-screen with the
// application's look-and-feel, for judging them by eye. Written as PNG files
// into the folder the environment variable TUNEWRIGHT_SCREENSHOT_DIR names;
// skipped otherwise.
#include "LyricWindowTestSupport.h"
#include "ScreenshotFolder.h"

#include "ui/theme/NeonLookAndFeel.h"
#include "ui/editor/RightPanels.h"

namespace cvt::tunewright
{
namespace
{
// Paints the lyrics view, first in edit mode and then in play mode at a larger font, and the
// right-hand panels, each off-screen with the neon look-and-feel, and saves each picture as a PNG
// in the screenshot folder. writePng paints a component over a near-black background, removes any
// older file of that name, and fails the test if the stream won't open or the image can't be
// written.
void writePng (juce::Component& component, const juce::File& file)
{
    const auto image = test::paintedComponent (component, juce::Colour (0xff05060b));
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
    juce::PNGImageFormat png;
    ASSERT_TRUE (png.writeImageToStream (image, out));
}

class LyricScreenshots : public test::LyricViewFixture
{
};

TEST_F (LyricScreenshots, LyricsViewAndSidePanels)
{
    const auto folder = test::screenshotFolder();
    // An empty File means no folder was named, so the test is skipped rather than failed.
    if (folder == juce::File())
        GTEST_SKIP() << "TUNEWRIGHT_SCREENSHOT_DIR is not set";
    ASSERT_TRUE (folder.createDirectory());

    NeonButtonLookAndFeel neon;
    const juce::StringArray words { "Hold the line and count to four",    "Every road goes somewhere new",
                                    "[Instrumental]",                     "Sing it low and let it ring",
                                    "Turn the page, the chorus comes",    "We were never standing still",
                                    "Lights are moving on the wall",      "Say it once and say it twice",
                                    "Here the bridge begins to fall",     "Untimed line waiting for Tap Time",
                                    "Another untimed line",               "The end" };
    std::vector<LyricLine> lines;
    for (int i = 0; i < words.size(); ++i)
    {
        auto l = i < 9 ? test::lyricLine (words[i], i * 4 * (int64_t) test::lyricRate + 441000,
                                          (i * 4 + 3) * (int64_t) test::lyricRate + 441000)
                       : test::lyricLine (words[i]);
        l.isInstrumental = words[i] == "[Instrumental]";
        lines.push_back (l);
    }
    loadSong (90 * (int64_t) test::lyricRate);
    setLines (lines);
    engine.seekToSample (10 * (int64_t) test::lyricRate + 441000 + 100);

    content.setLookAndFeel (&neon);
    content.setSize (900, 600);
    content.setDockedMode (true);
    content.setEditMode (true);
    content.setLyricsSource ("Lyrics from the song's tags (ID3v2 SYLT)");
    content.selectRow (5);
    content.refreshFromEngine();
    writePng (content, folder.getChildFile ("lyrics-view-edit.png"));

    content.setEditMode (false);
    content.setFontSize (24.0f);
    writePng (content, folder.getChildFile ("lyrics-view.png"));
    // The look-and-feel is cleared before the local `neon` is destroyed, so the component never
    // points at a dead object.
    content.setLookAndFeel (nullptr);

    RightPanels panels;
    panels.setLookAndFeel (&neon);
    panels.setSize (280, 760);
    panels.setSpeed (0.75);
    panels.setLyricOffsetMs (150);
    AnalysisProgress progress;
    progress.state = AnalysisState::Processing;
    progress.fraction = 0.42f;
    panels.setAnalysisProgress (progress, true);
    writePng (panels, folder.getChildFile ("right-panels.png"));
    panels.setLookAndFeel (nullptr);
}

} // namespace
} // namespace cvt::tunewright
