// Loading audio from the editor: the file is read off the message thread with
// the loading strip showing which file and how far, the window keeps running
// meanwhile, and Cancel stops the read and leaves the session as it was.
#include "ui/EditorPromptsTestSupport.h"

#include <atomic>
#include <thread>

namespace cvt::tunewright
{
namespace
{
class EditorLoading : public test::EditorFixture
{
protected:
    EditorLoading()
    {
        auto& preloader = processor->getMediaPreloader();
        preloader.setReadsInline (false);
        preloader.setLoader ([this] (const juce::File& file, AudioLoadControl* control)
        {
            // A slow disk: the read stays at a third until the test lets it go.
            while (! released.load() && ! (control != nullptr && control->cancelled.load()))
            {
                if (control != nullptr)
                    control->progress = 1.0f / 3.0f;
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
            return AudioFileLoader::loadFromFile (file, control);
        });
    }

    // A timer of the window's own, as the editor's refresh and the meters are.
    struct TickCounter : juce::Timer
    {
        std::atomic<int> ticks { 0 };
        void timerCallback() override { ++ticks; }
    };

    std::atomic<bool> released { false };
};

TEST_F (EditorLoading, ASlowFileKeepsTheWindowRespondingAndShowsHowFarItIs)
{
    TickCounter counter;
    counter.startTimer (10);
    editor->handleSelectedAudioFile (wav ("slow.wav"));

    test::pumpFor (400);
    EXPECT_GE (counter.ticks.load(), 10) << "the message thread kept running while the file was read";
    editor->runTimerTick();
    auto& strip = editor->getLoadingStrip();
    EXPECT_TRUE (strip.isVisible());
    EXPECT_EQ (strip.getText(), juce::String::fromUTF8 ("Reading slow.wav\xe2\x80\xa6 33 %"));
    EXPECT_EQ (songName(), "");

    released = true;
    ASSERT_TRUE (test::pumpUntil ([&] { return songName() == "slow.wav"; }));
    EXPECT_FALSE (strip.isVisible());
    EXPECT_EQ (editor->getBannerText(), "Loaded: slow.wav");
}

TEST_F (EditorLoading, CancelStopsTheReadAndKeepsTheSession)
{
    released = true;   // the song kept is read at once
    loadSong ("kept.wav");
    released = false;
    editor->handleSelectedAudioFile (wav ("never.wav"));
    ASSERT_TRUE (editor->getLoadingStrip().isVisible());

    editor->getLoadingStrip().getCancelButton().triggerClick();
    ASSERT_TRUE (test::pumpUntil ([&] { return editor->getBannerText() == "Loading was cancelled."; }));
    test::pumpFor (100);
    EXPECT_FALSE (editor->getLoadingStrip().isVisible());
    EXPECT_EQ (songName(), "kept.wav");
    EXPECT_FALSE (editor->isBannerError());
}

TEST (LoadingStripPaint, TheBarFillsAsFarAsTheReadHasGone)
{
    LoadingStrip strip;
    ThemePalette palette;
    strip.setTheme (palette);
    strip.setBounds (0, 0, 480, 34);
    strip.show ("song.wav", 0.5f);
    const auto image = strip.createComponentSnapshot (strip.getLocalBounds(), true, 1.0f);

    // The bar runs along the bottom of the text area, left of Cancel.
    const int barY = 34 - 8, barLeft = 10, barRight = 480 - 80 - 10;
    auto isAccent = [&] (int x)
    {
        const auto c = image.getPixelAt (x, barY);
        return std::abs (c.getHue() - palette.accentCyan.getHue()) < 0.05f && c.getBrightness() > 0.6f;
    };
    EXPECT_TRUE (isAccent (barLeft + (barRight - barLeft) / 4)) << "the first half is filled";
    EXPECT_FALSE (isAccent (barLeft + 3 * (barRight - barLeft) / 4)) << "the second half is not";
    EXPECT_TRUE (strip.getCancelButton().isVisible());
}

} // namespace
} // namespace cvt::tunewright
