// UserSettingsData: the user's settings that outlive sessions (theme defaults,
// audio device, model folder, cache budget, keyboard preset, reduced motion),
// kept in "settings.json" by SessionSerializer and applied by the processor.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace cvt::tunewright
{

struct UserSettingsData
{
    float defaultThemeHue = 0.75f;  // accent hue for new sessions, 0..1
    float defaultThemeBrightness = 0.85f;
    juce::String audioDeviceConfig;  // the device setup as text, restored at start
    juce::String modelDirectory;     // empty: the default models folder
    int32_t cacheBudgetMb = 512;     // the cache itself keeps at least 1
    juce::String keyboardMappingPreset { "default" };  // "default", "media" or "disabled"
    bool reducedMotion = false;
};

} // namespace cvt::tunewright
