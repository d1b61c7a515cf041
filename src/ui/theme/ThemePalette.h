// The application's one colour theme: twelve fixed colours plus the user's accent
// hue and brightness. The main editor owns the master copy and hands a copy to
// every component through its setTheme; the drawing helpers in ThemeAssets and
// NeonButtonDrawing, NeonButtonLookAndFeel and ColourWheelComponent read it.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>

namespace cvt::tunewright
{

struct ThemePalette
{
    static constexpr float defaultHue = 0.75f;
    static constexpr float defaultBrightness = 0.85f;
    // The range the brightness control offers; the palette itself accepts any value.
    static constexpr float minimumUserBrightness = 0.35f;
    static constexpr float maximumUserBrightness = 1.0f;

    juce::Colour background { 0xff05060b };
    juce::Colour panel { 0xff10121e };
    juce::Colour panelRaised { 0xff16192a };
    juce::Colour outline { 0xff33374b };
    juce::Colour textPrimary { 0xfff5f5fa };
    juce::Colour textSecondary { 0xffb6b8c8 };
    juce::Colour textMuted { 0xff6b6f85 };
    juce::Colour accentViolet { 0xff8a3ffc };
    juce::Colour accentMagenta { 0xffec26cc };
    juce::Colour accentCyan { 0xff00d5f5 };
    juce::Colour accentCoral { 0xffff6b70 };
    juce::Colour accentAmber { 0xfff59e3a };
    float hue = defaultHue;          // 0 <= hue < 1 when it comes from the colour controls
    float brightness = defaultBrightness;

    // The accent every themed control uses unless it names one of the fixed accents:
    // HSV (hue, 0.82, brightness limited to 0.45...1). Too dark a value would make
    // outlines vanish against the near-black panels, hence the floor.
    juce::Colour primaryAccent() const;

    // The default palette with the given accent, as the colour controls produce it.
    static ThemePalette withAccent (float hue, float brightness);

    bool operator== (const ThemePalette&) const = default;
};

// Pitch-class colours (index 0 = C ... 11 = B) used for chord labels.
inline constexpr std::array<std::uint32_t, 12> kPitchColours {
    0xff00d5f5, 0xff28b8ff, 0xfff59e3a, 0xffff7d3b, 0xffff5e73, 0xff2ce09b,
    0xff19c8b8, 0xff4c8dff, 0xff756bff, 0xff9d54ff, 0xffcb42fa, 0xffec26cc,
};

} // namespace cvt::tunewright
