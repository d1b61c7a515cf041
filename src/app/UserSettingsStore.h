// The user's settings that outlive sessions, and the file they live in. Every
// change is written at once (a settings file that cannot be written is not the
// user's problem at that moment: the values stay in effect for the run). The
// stored audio device setup goes to whoever applies it, once one is installed.
// What the other settings change elsewhere (the theme of new sessions, the
// models folder, the cache budget) the processor applies.
// Message thread only.
#pragma once

#include "persistence/UserSettingsData.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace cvt::tunewright
{

class UserSettingsStore
{
public:
    // Reads the file; a missing or unreadable one leaves the current values.
    void load (const juce::File& file);
    // Reads the effective file again (after its place changed).
    void reload() { load (getEffectiveFile()); }
    bool save (const juce::File& file, juce::String& error) const;

    // The default settings file unless tests point elsewhere.
    juce::File getEffectiveFile() const;
    void setFileOverride (const juce::File& file) { fileOverride = file; }

    const UserSettingsData& get() const noexcept { return settings; }

    void setModelDirectory (const juce::String& path);
    void setCacheBudgetMb (int32_t mb);                       // at least 1
    void setKeyboardMappingPreset (const juce::String& name); // empty: "default"
    void setReducedMotion (bool on);
    void setDefaultTheme (float hue, float brightness);

    // Stores the device setup; with applyNow the installed applier gets it too.
    void setAudioDeviceConfig (const juce::String& xml, bool applyNow);
    // Installing an applier hands it the stored setup at once.
    void setAudioDeviceConfigApplier (std::function<void (const juce::String&)> applier);
    // Hands the stored setup to the applier, when there are both.
    void applyAudioDeviceConfig() const;
    juce::String getLastAudioDeviceConfig() const { return lastAudioDeviceConfig; }

private:
    void saveNow() const;

    UserSettingsData settings;
    juce::File fileOverride;
    juce::String lastAudioDeviceConfig;
    std::function<void (const juce::String&)> audioDeviceConfigApplier;
};

} // namespace cvt::tunewright
