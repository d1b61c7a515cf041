// RightPanels: the column of three cards at the side of the main window —
// playback speed (read-out, slider, 50/75/100 % presets), lyrics (automatic
// lyrics switch, open and edit buttons, lyric offset nudges, analysis status)
// and colour (hue wheel, swatches, brightness, reset). It keeps no state of
// its own beyond what it shows: every user action calls one callback that the
// main editor connects to the engine, the processor or the theme, and the
// editor pushes the resulting state back through the setters on its timer.
#pragma once

#include "document/AnalysisState.h"
#include "ui/visualiser/ColourWheelComponent.h"
#include "ui/theme/ThemePalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace cvt::tunewright
{

class RightPanels : public juce::Component
{
public:
    static constexpr double minimumSpeed = 0.25;
    static constexpr double maximumSpeed = 1.5;
    static constexpr std::array<double, 3> speedPresets { 0.5, 0.75, 1.0 };
    static constexpr int swatchCount = 4;

    RightPanels();

    // Unset callbacks make their controls inert.
    std::function<void (double speed)> onSpeedChanged;
    std::function<void (float hue, float brightness)> onThemeChanged;
    std::function<void()> onThemeReset;
    std::function<void (bool enabled)> onAutoLyricsToggled;
    std::function<void()> onOpenLyrics;
    std::function<void()> onEditLyrics;
    std::function<void (int deltaMs)> onLyricOffsetNudge;

    // Held to 0.25...1.5; moves the read-out, the slider and the preset
    // highlights. Never calls onSpeedChanged.
    void setSpeed (double speed);
    // The transpose under the speed: "Pitch locked" when there is none.
    void setTranspose (int semitones, double cents);
    // Sets the "Auto lyrics" switch without calling onAutoLyricsToggled.
    void setAutoLyricsEnabled (bool enabled);
    // The document's lyric offset in milliseconds, for the "Sync:" label.
    void setLyricOffsetMs (int offsetMs);
    // The lyric analysis job's state for the status line; modelAvailable tells
    // whether a speech or alignment model is on disk.
    void setAnalysisProgress (const AnalysisProgress& progress, bool modelAvailable);
    // Copies the palette, moves the wheel and the brightness slider to its hue
    // and brightness (no callbacks) and recolours every control.
    void setTheme (const ThemePalette& palette);

    const ThemePalette& getTheme() const noexcept { return palette; }
    double getSpeed() const noexcept { return speed; }
    float getHue() const noexcept { return hue; }
    float getBrightness() const noexcept { return brightness; }
    bool isAutoLyricsEnabled() const noexcept { return autoLyricsToggle.getToggleState(); }

    // The three cards, as laid out by resized().
    juce::Rectangle<int> getSpeedCardArea() const noexcept { return speedCard; }
    juce::Rectangle<int> getLyricsCardArea() const noexcept { return lyricsCard; }
    juce::Rectangle<int> getColourCardArea() const noexcept { return colourCard; }

    juce::Label& getSpeedReadout() noexcept { return speedReadout; }
    juce::Label& getPitchNote() noexcept { return pitchNote; }
    juce::Slider& getSpeedSlider() noexcept { return speedSlider; }
    juce::TextButton& getPresetButton (int index) noexcept { return presetButtons[(size_t) index]; }
    juce::ToggleButton& getAutoLyricsToggle() noexcept { return autoLyricsToggle; }
    juce::Label& getStatusLabel() noexcept { return statusLabel; }
    juce::TextButton& getOpenLyricsButton() noexcept { return openLyricsButton; }
    juce::TextButton& getEditLyricsButton() noexcept { return editLyricsButton; }
    juce::TextButton& getOffsetEarlierButton() noexcept { return offsetEarlierButton; }
    juce::TextButton& getOffsetLaterButton() noexcept { return offsetLaterButton; }
    juce::Label& getOffsetLabel() noexcept { return offsetLabel; }
    juce::TextButton& getResetButton() noexcept { return resetButton; }
    ColourWheelComponent& getColourWheel() noexcept { return colourWheel; }
    juce::TextButton& getSwatchButton (int index) noexcept { return swatchButtons[(size_t) index]; }
    juce::Slider& getBrightnessSlider() noexcept { return brightnessSlider; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void speedSliderMoved();
    void presetClicked (double preset);
    void swatchClicked (int index);
    void brightnessSliderMoved();
    void fireThemeChanged();
    void updatePresetHighlights();
    void refreshStatusText();
    juce::Colour swatchColour (int index) const;

    ThemePalette palette;
    float hue = ThemePalette::defaultHue;
    float brightness = ThemePalette::defaultBrightness;
    double speed = 1.0;
    AnalysisProgress lastProgress;
    bool lastModelAvailable = true;

    juce::Label speedHeader, speedReadout, pitchNote;
    juce::Slider speedSlider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
    std::array<juce::TextButton, 3> presetButtons;

    juce::Label lyricsHeader;
    juce::ToggleButton autoLyricsToggle { "Auto lyrics" };
    juce::Label statusLabel;
    juce::TextButton openLyricsButton { "Open lyrics" };
    juce::TextButton editLyricsButton { "Edit lyrics" };
    juce::TextButton offsetEarlierButton { "-50ms" };
    juce::TextButton offsetLaterButton { "+50ms" };
    juce::Label offsetLabel;

    juce::Label colourHeader;
    juce::TextButton resetButton { "Reset" };
    ColourWheelComponent colourWheel;
    std::array<juce::TextButton, swatchCount> swatchButtons;
    juce::Slider brightnessSlider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };

    juce::Rectangle<int> speedCard, lyricsCard, colourCard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RightPanels)
};

} // namespace cvt::tunewright
