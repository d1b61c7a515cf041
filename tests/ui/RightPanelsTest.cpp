// The side panels: what each control reports through its callback (speed
// slider and presets, theme wheel, swatches, brightness and reset, automatic
// lyrics, open/edit lyrics, offset nudges), that the setters never call back,
// the speed read-out and preset highlights, the offset and analysis status
// texts, the theme colours, the painted cards and the layout.
#include "ui/editor/RightPanels.h"
#include "ui/editor/RightPanelsText.h"
#include "ThemeTestSupport.h"

#include <vector>

namespace cvt::tunewright
{
namespace
{
// Sends a press and then a release to the component's centre through Component's public mouse
// handlers. A button therefore runs its own click path and fires its callback the way a user click
// would.
void click (juce::Component& component)
{
    const auto centre = component.getLocalBounds().getCentre().toFloat();
    component.mouseDown (test::mouseEventAt (component, centre));
    component.mouseUp (test::mouseEventAt (component, centre));
}

// Each callback records into speeds, themes or calls, so a test can check both the order of
// reports and that none came. At 260 x 720, with a 6 px margin, the cards get a 248 x 708 column,
// which the layout test checks.
class Panels : public ::testing::Test
{
protected:
    Panels()
    {
        panels.setSize (260, 720);
        // Speeds are reported as fractions of normal speed, so slider value 62 arrives as 0.62.
        panels.onSpeedChanged = [this] (double s) { speeds.push_back (s); };
        panels.onThemeChanged = [this] (float h, float b) { themes.push_back ({ h, b }); };
        panels.onThemeReset = [this] { calls.add ("reset"); };
        panels.onAutoLyricsToggled = [this] (bool on) { calls.add (on ? "auto on" : "auto off"); };
        panels.onOpenLyrics = [this] { calls.add ("open"); };
        panels.onEditLyrics = [this] { calls.add ("edit"); };
        panels.onLyricOffsetNudge = [this] (int ms) { calls.add ("nudge " + juce::String (ms)); };
    }

    // Toggle states of the three preset buttons in index order, which the tests pair with 50 %, 75
    // % and 100 %.
    std::vector<bool> presetHighlights()
    {
        std::vector<bool> result;
        for (int i = 0; i < 3; ++i)
            result.push_back (panels.getPresetButton (i).getToggleState());
        return result;
    }

    RightPanels panels;
    std::vector<double> speeds;
    std::vector<std::pair<float, float>> themes;
    juce::StringArray calls;
};

//==============================================================================
TEST_F (Panels, SetSpeedClampsShowsAndHighlightsWithoutCallingBack)
{
    // One setSpeed input with the read-out text, the slider value in percent, and the preset
    // highlights expected after it.
    struct Case
    {
        double speed;
        const char* readout;
        double slider;
        std::vector<bool> highlights;
    };
    // 2.0 clamps to the 150 % maximum and 0.1 to the 25 % minimum. 0.74 is within 0.01 of the 75 %
    // preset, so that preset lights, but 0.73 is not. 0.996 shows 100 % and lights the 100 %
    // preset. NaN falls back to 100 %.
    const Case cases[] {
        { 1.0, "100%", 100.0, { false, false, true } },
        { 2.0, "150%", 150.0, { false, false, false } },
        { 0.74, "74%", 74.0, { false, true, false } },   // 0.01 from 75 %
        { 0.73, "73%", 73.0, { false, false, false } },
        { 0.5, "50%", 50.0, { true, false, false } },
        { 0.1, "25%", 25.0, { false, false, false } },
        { 0.996, "100%", 100.0, { false, false, true } },
        { std::numeric_limits<double>::quiet_NaN(), "100%", 100.0, { false, false, true } },
    };
    for (const auto& c : cases)
    {
        panels.setSpeed (c.speed);
        EXPECT_EQ (panels.getSpeedReadout().getText(), c.readout) << c.speed;
        EXPECT_EQ (panels.getSpeedSlider().getValue(), c.slider) << c.speed;
        EXPECT_EQ (presetHighlights(), c.highlights) << c.speed;
    }
    // No case may call back: setSpeed only moves the controls.
    EXPECT_TRUE (speeds.empty());

    // A highlighted preset glows cyan, the others take the accent.
    panels.setSpeed (0.75);
    // The highlight colours are compared against the panel's current theme, not a fixed palette.
    const auto& palette = panels.getTheme();
    EXPECT_EQ (panels.getPresetButton (1).findColour (juce::TextButton::buttonColourId), palette.accentCyan);
    EXPECT_EQ (panels.getPresetButton (0).findColour (juce::TextButton::buttonColourId), palette.primaryAccent());
}

TEST_F (Panels, SliderAndPresetsReportTheSpeed)
{
    // Synchronous notification makes the callback run before the asserts. Slider value 62 becomes
    // speed 0.62.
    panels.getSpeedSlider().setValue (62.0, juce::sendNotificationSync);
    ASSERT_EQ (speeds.size(), 1u);
    EXPECT_EQ (speeds[0], 0.62);
    EXPECT_EQ (panels.getSpeedReadout().getText(), "62%");
    EXPECT_EQ (panels.getSpeed(), 0.62);

    // The slider move above already recorded one speed, so after clicking preset i there are i + 2
    // entries. The clicked preset also moves the slider to its percent and becomes the highlighted
    // one.
    const double presets[] { 0.5, 0.75, 1.0 };
    for (int i = 0; i < 3; ++i)
    {
        click (panels.getPresetButton (i));
        ASSERT_EQ (speeds.size(), (size_t) i + 2);
        EXPECT_EQ (speeds.back(), presets[i]);
        EXPECT_EQ (panels.getSpeed(), presets[i]);
        EXPECT_EQ (panels.getSpeedSlider().getValue(), presets[i] * 100.0);
        EXPECT_TRUE (panels.getPresetButton (i).getToggleState());
    }
    EXPECT_EQ (panels.getPresetButton (0).getButtonText(), "50%");
    EXPECT_EQ (panels.getPresetButton (1).getButtonText(), "75%");
    EXPECT_EQ (panels.getPresetButton (2).getButtonText(), "100%");

    // The slider's range and step.
    panels.getSpeedSlider().setValue (10.0, juce::sendNotificationSync);
    // 10 is below the slider minimum and clamps to 25, which reports 0.25. 149.6 is snapped by the
    // step of 1 to 150, which reports 1.5.
    EXPECT_EQ (speeds.back(), 0.25);
    panels.getSpeedSlider().setValue (149.6, juce::sendNotificationSync);
    EXPECT_EQ (speeds.back(), 1.5);
}

TEST_F (Panels, LyricsCardButtonsCallTheirCallbacks)
{
    // Automatic lyrics starts on, so the first click reports "auto off" and the second "auto on".
    EXPECT_TRUE (panels.isAutoLyricsEnabled());
    click (panels.getAutoLyricsToggle());
    click (panels.getAutoLyricsToggle());
    click (panels.getOpenLyricsButton());
    click (panels.getEditLyricsButton());
    // The two offset buttons nudge by -50 ms and +50 ms, matching their tooltips below.
    click (panels.getOffsetEarlierButton());
    click (panels.getOffsetLaterButton());
    EXPECT_EQ (calls, (juce::StringArray { "auto off", "auto on", "open", "edit", "nudge -50", "nudge 50" }));

    // The setter moves the switch silently.
    calls.clear();
    // Unlike a click, the setter changes the toggle without calling onAutoLyricsToggled.
    panels.setAutoLyricsEnabled (false);
    EXPECT_FALSE (panels.getAutoLyricsToggle().getToggleState());
    EXPECT_TRUE (calls.isEmpty());

    EXPECT_EQ (panels.getAutoLyricsToggle().getTooltip(),
               "Sync supplied English lyrics on this Mac. Transcription without a lyric sheet uses the optional "
               "Whisper model.");
    EXPECT_EQ (panels.getOffsetEarlierButton().getTooltip(), "Show lyrics 50 ms earlier");
    EXPECT_EQ (panels.getOffsetLaterButton().getTooltip(), "Delay lyrics 50 ms later");
}

TEST_F (Panels, UnsetCallbacksLeaveControlsInert)
{
    // A panel with no callbacks assigned. The test passes if clicking every child button, moving
    // both sliders and pressing the wheel reaches no unset callback.
    RightPanels bare;
    bare.setSize (260, 720);
    for (auto* child : bare.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            click (*button);
    bare.getSpeedSlider().setValue (80.0, juce::sendNotificationSync);
    bare.getBrightnessSlider().setValue (0.5, juce::sendNotificationSync);
    auto& wheel = bare.getColourWheel();
    // Five pixels right of centre, so the press lands inside the wheel rather than on its exact
    // middle.
    wheel.mouseDown (test::mouseEventAt (wheel, wheel.getLocalBounds().getCentre().toFloat() + juce::Point<float> (5, 0)));
    EXPECT_EQ (bare.getSpeed(), 0.8);  // the panel still shows what was chosen
}

TEST_F (Panels, OffsetLabel)
{
    // Positive offsets get an explicit plus sign, zero has none, and every value ends in "ms" with
    // no space.
    const std::pair<int, const char*> cases[] { { 0, "Sync: 0ms" }, { 150, "Sync: +150ms" }, { -50, "Sync: -50ms" } };
    EXPECT_EQ (panels.getOffsetLabel().getText(), "Sync: 0ms");
    for (auto [ms, text] : cases)
    {
        panels.setLyricOffsetMs (ms);
        EXPECT_EQ (panels.getOffsetLabel().getText(), text);
    }
}

TEST_F (Panels, AnalysisStatusText)
{
    // Built through CharPointer_UTF8 so its non-ASCII bytes are read as UTF-8 when the expected
    // text is compared.
    const juce::String failedHint (juce::CharPointer_UTF8 ("Failed \xe2\x80\x94 check Lyrics / Menu"));
    struct Case
    {
        AnalysisState state;
        float fraction;
        const char* error;
        bool modelAvailable;
        bool autoLyrics;
        juce::String text;
    };
    // With no model and automatic lyrics on, Idle becomes the model hint; with automatic lyrics
    // off it stays "Idle". A fraction above 1 clamps to 100 %, a negative one drops the
    // percentage, and 0 still shows "0%". Failed with an error text shows the hint instead of
    // "Failed". An out-of-range state falls back to "Idle".
    const Case cases[] {
        { AnalysisState::Idle, -1.0f, "", true, true, "Idle" },
        { AnalysisState::Idle, -1.0f, "", false, true, "Model needed (~142 MB)" },
        { AnalysisState::Idle, -1.0f, "", false, false, "Idle" },
        { AnalysisState::Queued, -1.0f, "", false, true, "Queued" },
        { AnalysisState::Processing, 0.42f, "", true, true, "Processing (42%)" },
        { AnalysisState::Processing, 1.4f, "", true, true, "Processing (100%)" },
        { AnalysisState::Processing, -1.0f, "", true, true, "Processing" },
        { AnalysisState::Processing, 0.0f, "", true, true, "Processing (0%)" },
        { AnalysisState::Ready, 1.0f, "", true, true, "Ready" },
        { AnalysisState::NeedsReview, -1.0f, "", true, true, "Needs review" },
        { AnalysisState::Cancelled, -1.0f, "", true, true, "Cancelled" },
        { AnalysisState::Failed, -1.0f, "", true, true, "Failed" },
        { AnalysisState::Failed, -1.0f, "The model file is damaged.", true, true, failedHint },
        { (AnalysisState) 42, -1.0f, "", true, true, "Idle" },
    };
    for (const auto& c : cases)
    {
        AnalysisProgress progress;
        progress.state = c.state;
        progress.fraction = c.fraction;
        progress.error = c.error;
        panels.setAutoLyricsEnabled (c.autoLyrics);
        panels.setAnalysisProgress (progress, c.modelAvailable);
        EXPECT_EQ (panels.getStatusLabel().getText(), c.text) << (int) c.state << " " << c.fraction;
        // The label and the static text helper must agree on every case, so the label shows the
        // helper's result.
        EXPECT_EQ (RightPanelsText::analysisStatus (progress, c.modelAvailable, c.autoLyrics), c.text);
    }

    // Switching automatic lyrics on or off updates the hint at once.
    panels.setAutoLyricsEnabled (true);
    // A default AnalysisProgress with no model shows the model hint. Clicking the toggle off must
    // change the text without a new setAnalysisProgress call.
    panels.setAnalysisProgress ({}, false);
    EXPECT_EQ (panels.getStatusLabel().getText(), "Model needed (~142 MB)");
    click (panels.getAutoLyricsToggle());
    EXPECT_EQ (panels.getStatusLabel().getText(), "Idle");
}

//==============================================================================
TEST_F (Panels, ColourControlsReportHueAndBrightness)
{
    // Brightness first, so the hue changes below carry it.
    panels.getBrightnessSlider().setValue (0.6, juce::sendNotificationSync);
    // Moving only the brightness reports the current hue, 0.75 at start, together with the new
    // value 0.6.
    ASSERT_EQ (themes.size(), 1u);
    EXPECT_FLOAT_EQ (themes[0].first, 0.75f);
    EXPECT_FLOAT_EQ (themes[0].second, 0.6f);

    const auto& palette = panels.getTheme();
    // Swatch colours in the order of swatch indices 0 to 3.
    const juce::Colour swatchColours[] { palette.accentMagenta, palette.accentViolet, palette.accentCyan,
                                         palette.accentCoral };
    for (int i = 0; i < RightPanels::swatchCount; ++i)
    {
        auto& swatch = panels.getSwatchButton (i);
        EXPECT_TRUE (swatch.getButtonText().isEmpty());
        EXPECT_EQ (swatch.findColour (juce::TextButton::buttonColourId), swatchColours[i]);
        click (swatch);
        ASSERT_EQ (themes.size(), (size_t) i + 2);
        // A swatch click reports its colour's hue, keeps brightness 0.6 and moves the wheel to
        // that hue.
        EXPECT_FLOAT_EQ (themes.back().first, swatchColours[i].getHue());
        EXPECT_FLOAT_EQ (themes.back().second, 0.6f);
        EXPECT_FLOAT_EQ (panels.getColourWheel().getHue(), swatchColours[i].getHue());
    }

    // A click on the wheel straight below its centre picks hue 0.25 (the
    // screen's y axis points down).
    auto& wheel = panels.getColourWheel();
    const auto centre = wheel.getLocalBounds().toFloat().getCentre();
    // The press is half the wheel radius straight below the centre. The test expects that point to
    // read as a quarter turn, hue 0.25, with a small tolerance for float rounding.
    wheel.mouseDown (test::mouseEventAt (wheel, centre + juce::Point<float> (0.0f, wheel.wheelRadius() * 0.5f)));
    EXPECT_NEAR (themes.back().first, 0.25f, 1e-4f);
    EXPECT_FLOAT_EQ (themes.back().second, 0.6f);
    EXPECT_NEAR (panels.getHue(), 0.25f, 1e-4f);

    click (panels.getResetButton());
    EXPECT_EQ (calls, juce::StringArray { "reset" });
}

TEST_F (Panels, ThemeMovesTheColourControlsSilentlyAndRecolours)
{
    const auto palette = ThemePalette::withAccent (0.3f, 0.5f);
    // setTheme moves the wheel, the brightness slider and the stored hue and brightness without
    // calling onThemeChanged.
    panels.setTheme (palette);
    EXPECT_TRUE (themes.empty());
    EXPECT_FLOAT_EQ (panels.getColourWheel().getHue(), 0.3f);
    EXPECT_FLOAT_EQ (panels.getColourWheel().getBrightness(), 0.5f);
    EXPECT_NEAR (panels.getBrightnessSlider().getValue(), 0.5, 1e-9);
    EXPECT_FLOAT_EQ (panels.getHue(), 0.3f);
    EXPECT_FLOAT_EQ (panels.getBrightness(), 0.5f);

    // A later hue change carries the pushed brightness.
    click (panels.getSwatchButton (2));
    // The swatch click reports the brightness pushed by setTheme, 0.5, not the default 0.85.
    EXPECT_FLOAT_EQ (themes.back().second, 0.5f);

    // The offset nudges and the reset button take the theme's primary accent; the open and edit
    // buttons take fixed accent colours.
    const auto accent = palette.primaryAccent();
    EXPECT_EQ (panels.getOpenLyricsButton().findColour (juce::TextButton::buttonColourId), palette.accentCyan);
    EXPECT_EQ (panels.getEditLyricsButton().findColour (juce::TextButton::buttonColourId), palette.accentMagenta);
    for (auto* b : { &panels.getOffsetEarlierButton(), &panels.getOffsetLaterButton(), &panels.getResetButton() })
        EXPECT_EQ (b->findColour (juce::TextButton::buttonColourId), accent) << b->getButtonText();
    for (auto* s : { &panels.getSpeedSlider(), &panels.getBrightnessSlider() })
    {
        EXPECT_EQ (s->findColour (juce::Slider::thumbColourId), juce::Colours::white);
        EXPECT_EQ (s->findColour (juce::Slider::trackColourId), accent);
        EXPECT_EQ (s->findColour (juce::Slider::backgroundColourId), palette.outline);
    }
    EXPECT_EQ (panels.getSpeedReadout().findColour (juce::Label::textColourId), juce::Colours::white);
    EXPECT_EQ (panels.getPitchNote().findColour (juce::Label::textColourId), juce::Colours::white.withAlpha (0.9f));
    EXPECT_EQ (panels.getStatusLabel().findColour (juce::Label::textColourId), palette.textSecondary);
    EXPECT_EQ (panels.getAutoLyricsToggle().findColour (juce::ToggleButton::tickColourId), palette.accentCyan);
}

TEST_F (Panels, ControlRangesAndTexts)
{
    // The speed slider works in percent: 25 to 150 in whole steps, starting at 100.
    auto& speed = panels.getSpeedSlider();
    EXPECT_EQ (speed.getMinimum(), 25.0);
    EXPECT_EQ (speed.getMaximum(), 150.0);
    EXPECT_EQ (speed.getInterval(), 1.0);
    EXPECT_EQ (speed.getValue(), 100.0);
    EXPECT_EQ (speed.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_TRUE (speed.isHorizontal());
    auto& brightness = panels.getBrightnessSlider();
    // Brightness runs from 0.35 to 1 in 0.01 steps and starts at 0.85.
    EXPECT_DOUBLE_EQ (brightness.getMinimum(), 0.35);
    EXPECT_DOUBLE_EQ (brightness.getMaximum(), 1.0);
    EXPECT_DOUBLE_EQ (brightness.getInterval(), 0.01);
    EXPECT_NEAR (brightness.getValue(), 0.85, 1e-9);
    EXPECT_EQ (panels.getPitchNote().getText(), "Pitch locked");
    EXPECT_EQ (panels.getStatusLabel().getText(), "Idle");
    EXPECT_EQ (panels.getSpeedReadout().getText(), "100%");
}

//==============================================================================
TEST_F (Panels, CardsAreStackedAndEveryControlSitsInItsCard)
{
    // 260 minus two 6 px margins gives 248 wide, and 720 minus 12 gives 708 high. 37 % of 708 is
    // 261.96, which becomes 261. The next card starts after a 6 px gap, and the last ends 6 px
    // above the bottom, at 714.
    EXPECT_EQ (panels.getSpeedCardArea(), juce::Rectangle<int> (6, 6, 248, 261));  // 37 % of 708
    EXPECT_EQ (panels.getLyricsCardArea().getY(), 6 + 261 + 6);
    EXPECT_EQ (panels.getColourCardArea().getBottom(), 714);

    struct Case
    {
        juce::Component* control;
        juce::Rectangle<int> card;
    };
    const auto speedCard = panels.getSpeedCardArea();
    const auto lyricsCard = panels.getLyricsCardArea();
    const auto colourCard = panels.getColourCardArea();
    const Case cases[] {
        { &panels.getSpeedReadout(), speedCard },        { &panels.getSpeedSlider(), speedCard },
        { &panels.getPresetButton (0), speedCard },      { &panels.getPresetButton (2), speedCard },
        { &panels.getPitchNote(), speedCard },           { &panels.getAutoLyricsToggle(), lyricsCard },
        { &panels.getOpenLyricsButton(), lyricsCard },   { &panels.getEditLyricsButton(), lyricsCard },
        { &panels.getOffsetEarlierButton(), lyricsCard }, { &panels.getOffsetLaterButton(), lyricsCard },
        { &panels.getOffsetLabel(), lyricsCard },        { &panels.getStatusLabel(), lyricsCard },
        { &panels.getResetButton(), colourCard },        { &panels.getColourWheel(), colourCard },
        { &panels.getSwatchButton (0), colourCard },     { &panels.getSwatchButton (3), colourCard },
        { &panels.getBrightnessSlider(), colourCard },
    };
    // Every control must have a non-empty size and lie wholly inside its own card.
    for (const auto& c : cases)
    {
        EXPECT_FALSE (c.control->getBounds().isEmpty()) << c.control->getBounds().toString();
        EXPECT_TRUE (c.card.contains (c.control->getBounds())) << c.control->getBounds().toString();
    }
    // The wheel is kept square, and each swatch is at most 28 px wide.
    EXPECT_EQ (panels.getColourWheel().getWidth(), panels.getColourWheel().getHeight());
    EXPECT_LE (panels.getSwatchButton (0).getWidth(), 28);
    // No two controls overlap.
    for (size_t i = 0; i < std::size (cases); ++i)
        for (size_t j = i + 1; j < std::size (cases); ++j)
            EXPECT_FALSE (cases[i].control->getBounds().intersects (cases[j].control->getBounds())) << i << " " << j;

    // A short column still gives the speed card its 145 pixels; a tiny one nothing negative.
    panels.setSize (230, 300);
    // 37 % of the 288 px column would be about 106, so the 145 px minimum wins.
    EXPECT_EQ (panels.getSpeedCardArea().getHeight(), 145);
    // At 20 x 10 the cards cannot fit, yet no child may get a negative height.
    panels.setSize (20, 10);
    for (auto* child : panels.getChildren())
        EXPECT_GE (child->getHeight(), 0);
}

TEST_F (Panels, PaintsThreeCardsAndTheStatusBox)
{
    // Pixels that still equal test::sentinel are ones the panel's paint left untouched.
    const auto image = test::paintedComponent (panels, test::sentinel);
    for (const auto& card : { panels.getSpeedCardArea(), panels.getLyricsCardArea(), panels.getColourCardArea() })
    {
        // Three pixels inside a card's left edge must be painted, while two pixels below its
        // bottom fall in the 6 px gap and must not be.
        EXPECT_NE (image.getPixelAt (card.getX() + 3, card.getCentreY()), test::sentinel) << card.toString();
        // The gap below each card stays unpainted.
        EXPECT_EQ (image.getPixelAt (card.getCentreX(), card.getBottom() + 2), test::sentinel) << card.toString();
    }
    EXPECT_EQ (image.getPixelAt (2, 2), test::sentinel);  // the margin

    // The status box: a dark fill with an accent outline around the status text.
    const auto box = panels.getStatusLabel().getBounds();
    // Six pixels in and two down lies inside the status box, so its fill must be dark. The centre
    // of its top edge is the outline and must be within 0.06 hue of the primary accent.
    const auto fill = image.getPixelAt (box.getX() + 6, box.getY() + 2);
    EXPECT_LT (fill.getBrightness(), 0.12f) << test::describe (fill);
    const auto edge = image.getPixelAt (box.getCentreX(), box.getY());
    EXPECT_LT (test::hueDistance (edge.getHue(), panels.getTheme().primaryAccent().getHue()), 0.06f)
        << test::describe (edge);
}

TEST (RightPanelsTranspose, TheNoteUnderTheSpeedReadsTheTransposeOrPitchLocked)
{
    RightPanels panels;
    // A non-zero transpose replaces the pitch note; setting it back to 0 restores "Pitch locked".
    panels.setTranspose (-2, 0.0);
    EXPECT_EQ (panels.getPitchNote().getText(), "Transpose -2 semitones");
    panels.setTranspose (0, 0.0);
    EXPECT_EQ (panels.getPitchNote().getText(), "Pitch locked");
}

} // namespace
} // namespace cvt::tunewright
