// TransportBar: the time read-out, the play/pause text, the loop toggle and its
// colour, the row layout (including bars too small for it), every button's
// callback, and its background painting.
#include "ui/editor/TransportBar.h"
#include "ThemeTestSupport.h"

namespace cvt::tunewright
{
namespace
{
// Unit tests that build a TransportBar, push TransportSnapshot values into it through setSnapshot
// and setTheme, and check the text, colours, bounds, callbacks and pixels that result. snapshotAt
// fills only the playhead, length and rate of a snapshot, so the playing and loop flags keep their
// default values unless a test sets them. Layout tests resize the bar and read each child's
// bounds, and action tests send a mouse press and release at a button's centre. Painting is
// checked against an image pre-filled with a sentinel colour.
TransportSnapshot snapshotAt (int64_t position, int64_t length, double rate = 44100.0)
{
    TransportSnapshot s;
    s.playheadSample = position;
    s.numSamples = length;
    s.sampleRate = rate;
    return s;
}

TEST (TransportBarTime, FormatsWholeSecondsWithBias)
{
    struct Case
    {
        int64_t samples;
        double rate;
        const char* expected;
    };
    // The 59.99995 s and 59.9989 s cases bracket the bias: it is big enough to lift the first to a
    // whole minute but small enough to leave the second at 59.
    const Case cases[] {
        { 0, 44100.0, "00:00" },
        { 44100, 44100.0, "00:01" },
        { 2'645'998, 44100.0, "01:00" },          // 59.99995 s, lifted by the bias
        { 2'645'950, 44100.0, "00:59" },          // 59.9989 s stays below the minute
        { 3725LL * 48000, 48000.0, "62:05" },     // minutes are not limited to two digits
        { -44100, 44100.0, "00:00" },             // negative counts as 0
        { 441000, 0.0, "00:00" },                 // no rate, no time
        { 441000, -1.0, "00:00" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (TransportBar::formatTime (c.samples, c.rate), juce::String (c.expected)) << c.samples << " @ " << c.rate;
}

TEST (TransportBarState, LabelFollowsSnapshotOnlyWithASong)
{
    TransportBar bar;
    // A fresh bar with no snapshot shows zero for both the position and the length.
    EXPECT_EQ (bar.getTimeLabel().getText(), "00:00 / 00:00");

    // 90 s of 44.1 kHz samples reads 01:30, and 3725 s reads 62:05, the same minute overflow as in
    // the formatting test.
    bar.setSnapshot (snapshotAt (90 * 44100, 3725LL * 44100), true);
    EXPECT_EQ (bar.getTimeLabel().getText(), "01:30 / 62:05");
    EXPECT_TRUE (bar.hasSong());

    // The same snapshot without a song resets the label, so the "no song" flag, not the sample
    // counts, decides what is shown.
    bar.setSnapshot (snapshotAt (90 * 44100, 3725LL * 44100), false);
    EXPECT_EQ (bar.getTimeLabel().getText(), "00:00 / 00:00");
    EXPECT_FALSE (bar.hasSong());
}

TEST (TransportBarState, PlayPauseTextAndLoopToggleFollowSnapshot)
{
    TransportBar bar;
    ThemePalette palette = ThemePalette::withAccent (0.1f, 0.9f);
    bar.setTheme (palette);
    auto s = snapshotAt (0, 44100);

    EXPECT_EQ (bar.getPlayPauseButton().getButtonText(), "Play");
    s.isPlaying = true;
    s.loopEnabled = true;
    bar.setSnapshot (s, true);
    EXPECT_EQ (bar.getPlayPauseButton().getButtonText(), "Pause");
    EXPECT_TRUE (bar.isPlaying());
    EXPECT_TRUE (bar.getLoopButton().getToggleState());
    // An enabled loop takes accentCyan, which is also the play/pause colour, while a disabled loop
    // goes back to primaryAccent like the other buttons.
    EXPECT_EQ (bar.getLoopButton().findColour (juce::TextButton::buttonColourId), palette.accentCyan);

    s.isPlaying = false;
    s.loopEnabled = false;
    bar.setSnapshot (s, true);
    EXPECT_EQ (bar.getPlayPauseButton().getButtonText(), "Play");
    EXPECT_FALSE (bar.getLoopButton().getToggleState());
    EXPECT_EQ (bar.getLoopButton().findColour (juce::TextButton::buttonColourId), palette.primaryAccent());
}

TEST (TransportBarState, ThemeColoursButtons)
{
    TransportBar bar;
    const auto palette = ThemePalette::withAccent (0.4f, 0.7f);
    bar.setTheme (palette);
    for (auto* b : { &bar.getSkipBackButton(), &bar.getStopButton(), &bar.getSkipForwardButton(),
                     &bar.getSetLoopAButton(), &bar.getSetLoopBButton(), &bar.getLoopButton() })
        EXPECT_EQ (b->findColour (juce::TextButton::buttonColourId), palette.primaryAccent()) << b->getButtonText();
    EXPECT_EQ (bar.getPlayPauseButton().findColour (juce::TextButton::buttonColourId), palette.accentCyan);
    EXPECT_EQ (bar.getPlayPauseButton().findColour (juce::TextButton::textColourOffId), juce::Colours::white);
    EXPECT_EQ (bar.getTimeLabel().findColour (juce::Label::textColourId), juce::Colours::white);
}

TEST (TransportBarLayout, CentredRowOfFixedWidths)
{
    TransportBar bar;
    // A height of 44 minus 6 at the top and bottom gives each child y = 6 and height 32.
    bar.setSize (1000, 44);
    // Row 576 wide, centred in 976: left = (976 - 576) / 2 + 12 = 212.
    struct Expected
    {
        juce::Component* component;
        int x, width;
    };
    // The gaps are 6 pixels within a group and 14 around the time label: 518 pixels of widths plus
    // 58 of gaps gives the 576-pixel row.
    const Expected expected[] {
        { &bar.getSkipBackButton(), 212, 54 },   { &bar.getStopButton(), 272, 52 },
        { &bar.getPlayPauseButton(), 330, 68 },  { &bar.getSkipForwardButton(), 404, 54 },
        { &bar.getTimeLabel(), 472, 120 },       { &bar.getSetLoopAButton(), 606, 56 },
        { &bar.getSetLoopBButton(), 668, 56 },   { &bar.getLoopButton(), 730, 58 },
    };
    for (const auto& e : expected)
        EXPECT_EQ (e.component->getBounds(), juce::Rectangle<int> (e.x, 6, e.width, 32)) << e.component->getName();
}

TEST (TransportBarLayout, NarrowBarsShrinkFromTheRight)
{
    TransportBar bar;
    // The 24 pixels are the two 12-pixel side margins, which leaves 100 for the row.
    bar.setSize (24 + 100, 20);
    // 100 pixels: skip back 54, gap 6, stop gets the remaining 40, the rest nothing.
    EXPECT_EQ (bar.getSkipBackButton().getBounds(), juce::Rectangle<int> (12, 6, 54, 8));
    // Stop starts at 12 + 54 + 6 = 72, and its height is 20 - 12 = 8.
    EXPECT_EQ (bar.getStopButton().getBounds(), juce::Rectangle<int> (72, 6, 40, 8));
    EXPECT_EQ (bar.getPlayPauseButton().getWidth(), 0);
    EXPECT_EQ (bar.getLoopButton().getWidth(), 0);

    // Any width under 24 leaves no room after the margins, so every child collapses to zero width.
    // The heights must still not go negative, even where the height is below 12.
    for (const auto size : { juce::Point<int> (23, 10), juce::Point<int> (0, 0), juce::Point<int> (10, 5) })
    {
        bar.setSize (size.x, size.y);
        for (auto* c : bar.getChildren())
        {
            EXPECT_EQ (c->getWidth(), 0) << size.toString();
            EXPECT_GE (c->getHeight(), 0);
        }
    }
}

TEST (TransportBarActions, EachButtonCallsItsOwnCallback)
{
    TransportBar bar;
    // A 700 width leaves 676 inside the margins, enough for the whole 576-pixel row, so every
    // button has real bounds and a release at its centre counts as a click.
    bar.setSize (700, 40);
    juce::StringArray calls;
    bar.onSkipBack = [&] { calls.add ("back"); };
    bar.onStop = [&] { calls.add ("stop"); };
    bar.onPlayPause = [&] { calls.add ("play"); };
    bar.onSkipForward = [&] { calls.add ("forward"); };
    bar.onSetLoopA = [&] { calls.add ("A"); };
    bar.onSetLoopB = [&] { calls.add ("B"); };
    bar.onToggleLoop = [&] { calls.add ("loop"); };

    struct Case
    {
        juce::TextButton* button;
        const char* call;
    };
    const Case cases[] {
        { &bar.getSkipBackButton(), "back" },  { &bar.getStopButton(), "stop" },
        { &bar.getPlayPauseButton(), "play" }, { &bar.getSkipForwardButton(), "forward" },
        { &bar.getSetLoopAButton(), "A" },     { &bar.getSetLoopBButton(), "B" },
        { &bar.getLoopButton(), "loop" },
    };
    for (const auto& c : cases)
    {
        // A real press and release inside the button.
        juce::Component& b = *c.button; // Button's own handlers are protected
        const auto centre = b.getLocalBounds().getCentre().toFloat();
        // Each press and release must fire exactly one callback, the button's own, and calls is
        // cleared before the next case.
        b.mouseDown (test::mouseEventAt (b, centre));
        b.mouseUp (test::mouseEventAt (b, centre));
        ASSERT_EQ (calls.size(), 1) << c.call;
        EXPECT_EQ (calls[0], c.call);
        calls.clear();
    }
}

TEST (TransportBarActions, UnsetCallbacksDoNothing)
{
    TransportBar bar;
    bar.setSize (700, 40);
    int calls = 0;
    bar.onStop = [&] { ++calls; };
    for (auto* b : bar.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (b); button != nullptr && button != &bar.getStopButton())
        {
            const auto centre = button->getLocalBounds().getCentre().toFloat();
            juce::Component& asComponent = *button;
            asComponent.mouseDown (test::mouseEventAt (*button, centre));
            asComponent.mouseUp (test::mouseEventAt (*button, centre));
        }
    EXPECT_EQ (calls, 0);
}

TEST (TransportBarPaint, FillsItsBoundsAndNothingWhenEmpty)
{
    TransportBar bar;
    bar.setSize (300, 40);
    const auto image = test::paintedComponent (bar, test::sentinel);
    // The background covers the middle; the rounded corners leave the very corner alone.
    EXPECT_NE (image.getPixelAt (150, 3), test::sentinel);
    EXPECT_EQ (image.getPixelAt (0, 0), test::sentinel);

    // With zero size the bar must leave the pre-filled image untouched.
    bar.setSize (0, 0);
    juce::Image tiny (juce::Image::ARGB, 4, 4, true);
    {
        juce::Graphics g (tiny);
        g.fillAll (test::sentinel);
        bar.paintEntireComponent (g, false);
    }
    EXPECT_TRUE (test::allPixelsAre (tiny, test::sentinel));
}

} // namespace
} // namespace cvt::tunewright
