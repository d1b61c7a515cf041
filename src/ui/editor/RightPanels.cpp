// RightPanels; see RightPanels.h.
#include "ui/editor/RightPanels.h"

#include "presentation/TransposeReadout.h"
#include "ui/editor/RightPanelsText.h"
#include "ui/theme/ButtonColours.h"
#include "ui/theme/ThemeAssets.h"

#include <cmath>

namespace cvt::tunewright
{
namespace
{
void setUpHeader (juce::Label& label, const char* text)
{
    // Card titles share one look: small bold text on the left, and the label passes every click
    // through to the panel so it never takes mouse input from the controls around it.
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::FontOptions (11.5f, juce::Font::bold));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setInterceptsMouseClicks (false, false);
}

void setUpCentredLabel (juce::Label& label, const juce::String& text, float height, bool bold = false)
{
    // Used for the speed read-out, the pitch note and the small status and offset lines; only the
    // speed read-out asks for bold.
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::FontOptions (height, bold ? juce::Font::bold : juce::Font::plain));
    label.setJustificationType (juce::Justification::centred);
    label.setInterceptsMouseClicks (false, false);
}

void colourSlider (juce::Slider& slider, const ThemePalette& palette)
{
    // Both sliders get the same colours, and setTheme calls this again so they follow each palette
    // change.
    slider.setColour (juce::Slider::thumbColourId, juce::Colours::white);
    slider.setColour (juce::Slider::trackColourId, palette.primaryAccent());
    slider.setColour (juce::Slider::backgroundColourId, palette.outline);
}

// Takes up to `height` from the top of the area (less when less is left).
juce::Rectangle<int> takeTop (juce::Rectangle<int>& area, int height)
{
    return area.removeFromTop (juce::jmin (height, area.getHeight()));
}

void skipTop (juce::Rectangle<int>& area, int gap)
{
    // Like takeTop, the gap is clamped to what is left, so at very small sizes the area shrinks to
    // zero height instead of asking for more than it has.
    area.removeFromTop (juce::jmin (gap, area.getHeight()));
}
} // namespace

RightPanels::RightPanels()
{
    // Builds every control and connects its callbacks to the panel's own handlers; setTheme at the
    // end gives all of them their first colours from the default palette.
    setUpHeader (speedHeader, "PLAYBACK SPEED");
    setUpCentredLabel (speedReadout, "100%", 32.0f, true);
    setUpCentredLabel (pitchNote, "Pitch locked", 12.5f);
    // The slider works in whole percent while `speed` is a fraction: speedSliderMoved divides by
    // 100, so a slider value of 75 means 0.75.
    speedSlider.setRange (25.0, 150.0, 1.0);
    speedSlider.setValue (100.0, juce::dontSendNotification);
    speedSlider.setTooltip ("Playback speed without a change of pitch (Down / Up: 5 % slower / faster)");
    pitchNote.setTooltip ("Transpose without a change of speed (- / +: one semitone down / up)");
    speedSlider.onValueChange = [this] { speedSliderMoved(); };
    // Each preset button captures its own preset value, so a click sends that exact value to
    // presetClicked.
    for (size_t i = 0; i < presetButtons.size(); ++i)
    {
        const double preset = speedPresets[i];
        presetButtons[i].setButtonText (RightPanelsText::speedReadout (preset));
        presetButtons[i].onClick = [this, preset] { presetClicked (preset); };
        presetButtons[i].setTooltip ("Play at " + RightPanelsText::speedReadout (preset));
    }

    setUpHeader (lyricsHeader, "LYRICS");
    autoLyricsToggle.setToggleState (true, juce::dontSendNotification);
    autoLyricsToggle.setTooltip ("Sync supplied English lyrics on this Mac. Transcription without a lyric sheet "
                                 "uses the optional Whisper model.");
    // The status text is rebuilt before the callback runs, because analysisStatus reads the
    // toggle's new state.
    autoLyricsToggle.onClick = [this] {
        refreshStatusText();
        if (onAutoLyricsToggled)
            onAutoLyricsToggled (autoLyricsToggle.getToggleState());
    };
    setUpCentredLabel (statusLabel, "Idle", 11.0f);
    openLyricsButton.onClick = [this] {
        if (onOpenLyrics)
            onOpenLyrics();
    };
    editLyricsButton.onClick = [this] {
        if (onEditLyrics)
            onEditLyrics();
    };
    offsetEarlierButton.setTooltip ("Show lyrics 50 ms earlier");
    offsetLaterButton.setTooltip ("Delay lyrics 50 ms later");
    // The panel keeps no offset of its own: it only reports a 50 ms step either way, and the label
    // changes when the owner calls setLyricOffsetMs.
    offsetEarlierButton.onClick = [this] {
        if (onLyricOffsetNudge)
            onLyricOffsetNudge (-50);
    };
    offsetLaterButton.onClick = [this] {
        if (onLyricOffsetNudge)
            onLyricOffsetNudge (50);
    };
    setUpCentredLabel (offsetLabel, RightPanelsText::lyricOffset (0), 11.0f);

    setUpHeader (colourHeader, "COLOUR");
    resetButton.onClick = [this] {
        if (onThemeReset)
            onThemeReset();
    };
    // The wheel's hue is stored and sent together with the current brightness, so a hue change
    // leaves the brightness as it was.
    colourWheel.onHueChanged = [this] (float newHue) {
        hue = newHue;
        fireThemeChanged();
    };
    for (int i = 0; i < swatchCount; ++i)
    {
        swatchButtons[(size_t) i].onClick = [this, i] { swatchClicked (i); };
        swatchButtons[(size_t) i].setTooltip ("Use this colour as the accent");
    }
    resetButton.setTooltip ("Back to the default colours");
    brightnessSlider.setTooltip ("Brightness of the theme");
    colourWheel.setTooltip ("Pick the accent colour");
    openLyricsButton.setTooltip ("Open the lyrics view (Ctrl+L)");
    editLyricsButton.setTooltip ("Open the lyrics view to edit lines and times");
    // Brightness runs from 0.35 to 1.0 in steps of 0.01; the value set here is replaced by the
    // palette's brightness when setTheme runs below.
    brightnessSlider.setRange (0.35, 1.0, 0.01);
    brightnessSlider.setValue (0.85, juce::dontSendNotification);
    brightnessSlider.onValueChange = [this] { brightnessSliderMoved(); };

    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &speedHeader, &speedReadout, &pitchNote, &speedSlider, &lyricsHeader, &autoLyricsToggle, &statusLabel,
             &openLyricsButton, &editLyricsButton, &offsetEarlierButton, &offsetLaterButton, &offsetLabel,
             &colourHeader, &resetButton, &colourWheel, &brightnessSlider })
        addAndMakeVisible (c);
    for (auto& b : presetButtons)
        addAndMakeVisible (b);
    for (auto& b : swatchButtons)
        addAndMakeVisible (b);

    // `palette` holds its default here; setTheme copies its hue and brightness into the wheel and
    // the slider, so they start from the same theme.
    setTheme (palette);
    updatePresetHighlights();
}

//==============================================================================
void RightPanels::setSpeed (double newSpeed)
{
    // A non-finite value from a damaged snapshot reads as normal speed.
    speed = std::isfinite (newSpeed) ? juce::jlimit (minimumSpeed, maximumSpeed, newSpeed) : 1.0;
    // The read-out shows the clamped value. The slider is given the rounded whole percent (0.874
    // becomes 87) without a notification, so this never calls speedSliderMoved and loops back.
    speedReadout.setText (RightPanelsText::speedReadout (speed), juce::dontSendNotification);
    speedSlider.setValue ((double) juce::roundToInt (speed * 100.0), juce::dontSendNotification);
    updatePresetHighlights();
}

void RightPanels::setAutoLyricsEnabled (bool enabled)
{
    // Sets the toggle without calling onAutoLyricsToggled, so the owner can show its own state
    // without hearing it back as a user change.
    autoLyricsToggle.setToggleState (enabled, juce::dontSendNotification);
    refreshStatusText();
}

void RightPanels::setLyricOffsetMs (int offsetMs)
{
    offsetLabel.setText (RightPanelsText::lyricOffset (offsetMs), juce::dontSendNotification);
}

void RightPanels::setAnalysisProgress (const AnalysisProgress& progress, bool modelAvailable)
{
    // Progress and model availability are cached so a click on the toggle can rebuild the status
    // text without new progress arriving.
    lastProgress = progress;
    lastModelAvailable = modelAvailable;
    refreshStatusText();
}

void RightPanels::refreshStatusText()
{
    statusLabel.setText (RightPanelsText::analysisStatus (lastProgress, lastModelAvailable,
                                                         autoLyricsToggle.getToggleState()),
                         juce::dontSendNotification);
}

//==============================================================================
void RightPanels::speedSliderMoved()
{
    // setSpeed runs first so the read-out and preset highlights are current before the owner hears
    // of the change.
    const double newSpeed = speedSlider.getValue() / 100.0;
    setSpeed (newSpeed);
    if (onSpeedChanged)
        onSpeedChanged (newSpeed);
}

void RightPanels::presetClicked (double preset)
{
    // Same order as a slider move: update the display, then report the preset value.
    setSpeed (preset);
    if (onSpeedChanged)
        onSpeedChanged (preset);
}

void RightPanels::updatePresetHighlights()
{
    for (size_t i = 0; i < presetButtons.size(); ++i)
    {
        // A preset lights up within 0.015 of the current speed: at 0.76 the 0.75 preset is 0.01
        // away and lit, at 0.77 it is 0.02 away and not. The lit button is coloured accentCyan and
        // the others take the primary accent.
        const bool highlighted = std::abs (speed - speedPresets[i]) < 0.015;
        presetButtons[i].setToggleState (highlighted, juce::dontSendNotification);
        colourTextButton (presetButtons[i], highlighted ? palette.accentCyan : palette.primaryAccent());
    }
}

juce::Colour RightPanels::swatchColour (int index) const
{
    const juce::Colour colours[swatchCount] { palette.accentMagenta, palette.accentViolet, palette.accentCyan,
                                              palette.accentCoral };
    // The index is clamped, so an index outside the range gives the colour at the nearer end.
    return colours[juce::jlimit (0, swatchCount - 1, index)];
}

void RightPanels::swatchClicked (int index)
{
    // Only the hue is taken from the swatch; the brightness stays, and the wheel is moved to match
    // before the change is sent.
    hue = swatchColour (index).getHue();
    colourWheel.setHue (hue);
    fireThemeChanged();
}

void RightPanels::brightnessSliderMoved()
{
    // The wheel shows the new brightness, and the hue stays as it was.
    brightness = (float) brightnessSlider.getValue();
    colourWheel.setBrightness (brightness);
    fireThemeChanged();
}

void RightPanels::fireThemeChanged()
{
    // Does nothing when no owner is listening, so changes made before the callback is set are not
    // reported.
    if (onThemeChanged)
        onThemeChanged (hue, brightness);
}

//==============================================================================
void RightPanels::setTheme (const ThemePalette& newPalette)
{
    // The panel adopts the palette's hue and brightness so later swatch, wheel and slider changes
    // start from the theme that was applied. The slider is set without a notification, so applying
    // a theme never sends onThemeChanged back to the owner.
    palette = newPalette;
    hue = palette.hue;
    brightness = palette.brightness;
    colourWheel.setHue (palette.hue);
    colourWheel.setBrightness (palette.brightness);
    brightnessSlider.setValue (palette.brightness, juce::dontSendNotification);

    const auto accent = palette.primaryAccent();
    for (auto* header : { &speedHeader, &lyricsHeader, &colourHeader })
        header->setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.88f));
    speedReadout.setColour (juce::Label::textColourId, juce::Colours::white);
    pitchNote.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.9f));
    statusLabel.setColour (juce::Label::textColourId, palette.textSecondary);
    offsetLabel.setColour (juce::Label::textColourId, palette.textSecondary);

    autoLyricsToggle.setColour (juce::ToggleButton::textColourId, juce::Colours::white);
    autoLyricsToggle.setColour (juce::ToggleButton::tickColourId, palette.accentCyan);

    colourSlider (speedSlider, palette);
    colourSlider (brightnessSlider, palette);

    colourTextButton (openLyricsButton, palette.accentCyan);
    colourTextButton (editLyricsButton, palette.accentMagenta);
    for (auto* b : { &offsetEarlierButton, &offsetLaterButton, &resetButton })
        colourTextButton (*b, accent);
    for (int i = 0; i < swatchCount; ++i)
        colourTextButton (swatchButtons[(size_t) i], swatchColour (i));
    // The preset buttons are coloured again because their colours come from the palette.
    updatePresetHighlights();
    repaint();
}

//==============================================================================
void RightPanels::paint (juce::Graphics& g)
{
    // The card rectangles are worked out in resized; paint only draws the backgrounds behind the
    // child controls.
    for (const auto& card : { speedCard, lyricsCard, colourCard })
        ThemeAssets::drawWorkAreaBackground (g, card.toFloat(), 10.0f, palette, 0.65f, 0.44f);

    const auto statusBox = statusLabel.getBounds().toFloat();
    // The status box is drawn only when the status label has an area, which it may not have when
    // resized has run out of height.
    if (statusBox.getWidth() > 0.0f && statusBox.getHeight() > 0.0f)
    {
        // A translucent black rounded box with an accent outline sits behind the status text.
        g.setColour (juce::Colour (0x99000000));
        g.fillRoundedRectangle (statusBox, 8.0f);
        g.setColour (palette.primaryAccent().withAlpha (0.75f));
        g.drawRoundedRectangle (statusBox, 8.0f, 1.1f);
    }
}

void RightPanels::setTranspose (int semitones, double cents)
{
    const auto text = transposeReadout (semitones, cents);
    // When transposeReadout returns an empty string, the note falls back to "Pitch locked", the
    // text the constructor sets.
    pitchNote.setText (text.isNotEmpty() ? text : juce::String ("Pitch locked"), juce::dontSendNotification);
}

void RightPanels::resized()
{
    auto area = getLocalBounds().reduced (6);
    const int available = area.getHeight();
    // The speed card gets 37 % of the height, but at least 145 and never more than is available:
    // 500 gives 185, 300 gives 145, 100 gives 100.
    const int speedHeight = juce::jmin (available, juce::jmax (145, (int) (0.37 * available)));
    speedCard = takeTop (area, speedHeight);
    skipTop (area, 6);
    // The lyrics card has a fixed 146 (less if little is left), and the colour card takes whatever
    // remains.
    lyricsCard = takeTop (area, 146);
    skipTop (area, 6);
    colourCard = area;

    {
        auto inner = speedCard.reduced (10, 8);
        speedHeader.setBounds (takeTop (inner, 18));
        skipTop (inner, 2);
        // The preset column is at most 58 px wide or a third of the width, whichever is smaller,
        // with an 8 px gap before the read-out block.
        auto presets = inner.removeFromRight (juce::jmin (58, inner.getWidth() / 3));
        inner.removeFromRight (juce::jmin (8, inner.getWidth()));

        // Read-out, note and slider as one block, centred in the card's height.
        auto block = inner.withSizeKeepingCentre (inner.getWidth(), juce::jmin (inner.getHeight(), 38 + 16 + 4 + 24));
        speedReadout.setBounds (takeTop (block, 38));
        pitchNote.setBounds (takeTop (block, 16));
        skipTop (block, 4);
        speedSlider.setBounds (takeTop (block, 24));

        // The preset column is centred at 3 × 26 + 8 = 86 px. Each button is at most 26 high, and
        // a shorter column shrinks them: 70 px gives (70 − 8) / 3 = 20.
        auto column = presets.withSizeKeepingCentre (presets.getWidth(), juce::jmin (presets.getHeight(), 3 * 26 + 8));
        const int buttonHeight = juce::jmax (0, juce::jmin (26, (column.getHeight() - 8) / 3));
        for (auto& b : presetButtons)
        {
            b.setBounds (takeTop (column, buttonHeight));
            skipTop (column, 4);
        }
    }

    {
        auto inner = lyricsCard.reduced (10, 8);
        auto headerRow = takeTop (inner, 22);
        // The header gets up to 80 px of the row, and the auto-lyrics toggle takes the rest.
        lyricsHeader.setBounds (headerRow.removeFromLeft (juce::jmin (80, headerRow.getWidth())));
        autoLyricsToggle.setBounds (headerRow);
        skipTop (inner, 5);
        openLyricsButton.setBounds (takeTop (inner, 26));
        skipTop (inner, 4);
        editLyricsButton.setBounds (takeTop (inner, 22));
        skipTop (inner, 5);
        auto offsetRow = takeTop (inner, 20);
        // The two nudge buttons take up to 50 px at each end of the row, and the offset label
        // fills the middle with a small margin on each side.
        offsetEarlierButton.setBounds (offsetRow.removeFromLeft (juce::jmin (50, offsetRow.getWidth())));
        offsetLaterButton.setBounds (offsetRow.removeFromRight (juce::jmin (50, offsetRow.getWidth())));
        offsetLabel.setBounds (offsetRow.reduced (juce::jmin (4, offsetRow.getWidth() / 2), 0));
        skipTop (inner, 3);
        statusLabel.setBounds (takeTop (inner, 16));
    }

    {
        auto inner = colourCard.reduced (10, 8);
        auto headerRow = takeTop (inner, 18);
        colourHeader.setBounds (headerRow.removeFromLeft (juce::jmin (80, headerRow.getWidth())));
        resetButton.setBounds (headerRow.removeFromRight (juce::jmin (48, headerRow.getWidth())));
        skipTop (inner, 6);
        // The brightness slider is taken from the bottom first, so the swatches and the wheel
        // share only what is left above it.
        brightnessSlider.setBounds (inner.removeFromBottom (juce::jmin (22, inner.getHeight())));
        inner.removeFromBottom (juce::jmin (4, inner.getHeight()));

        // The swatch side is the smallest of 28, half the height after the 6 px gap, and a fifth
        // of the width, and never negative: a 200 × 100 area gives 28.
        const int swatchSide = juce::jmax (0, juce::jmin (28, (inner.getHeight() - 6) / 2, inner.getWidth() / 5));
        auto swatchColumn = inner.removeFromRight (juce::jmin (2 * swatchSide + 6, inner.getWidth()));
        inner.removeFromRight (juce::jmin (6, inner.getWidth()));
        // Swatches form a grid two wide (i % 2 picks the column, i / 2 the row), centred on the
        // height of their column.
        const int gridTop = swatchColumn.getCentreY() - (2 * swatchSide + 6) / 2;
        for (int i = 0; i < swatchCount; ++i)
            swatchButtons[(size_t) i].setBounds (swatchColumn.getX() + (i % 2) * (swatchSide + 6),
                                                 gridTop + (i / 2) * (swatchSide + 6), swatchSide, swatchSide);

        // The wheel gets the largest square that fits in the space left, centred in it.
        const int side = juce::jmin (inner.getWidth(), inner.getHeight());
        colourWheel.setBounds (inner.withSizeKeepingCentre (side, side));
    }
}

} // namespace cvt::tunewright
