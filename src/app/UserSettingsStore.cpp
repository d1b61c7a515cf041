#include "app/UserSettingsStore.h"

#include "persistence/SessionSerializer.h"

#include <algorithm>

namespace cvt::tunewright
{

void UserSettingsStore::load (const juce::File& file)
{
    UserSettingsData loaded;
    juce::String ignored;
    if (SessionSerializer::loadUserSettings (file, loaded, ignored))
        settings = std::move (loaded);
    lastAudioDeviceConfig = settings.audioDeviceConfig;
}

bool UserSettingsStore::save (const juce::File& file, juce::String& error) const
{
    return SessionSerializer::saveUserSettings (file, settings, error);
}

juce::File UserSettingsStore::getEffectiveFile() const
{
    return fileOverride != juce::File() ? fileOverride : SessionSerializer::getDefaultUserSettingsFile();
}

void UserSettingsStore::saveNow() const
{
    juce::String ignored;
    save (getEffectiveFile(), ignored);
}

void UserSettingsStore::setModelDirectory (const juce::String& path)
{
    settings.modelDirectory = path;
    saveNow();
}

void UserSettingsStore::setCacheBudgetMb (int32_t mb)
{
    settings.cacheBudgetMb = std::max (mb, int32_t { 1 });
    saveNow();
}

void UserSettingsStore::setKeyboardMappingPreset (const juce::String& name)
{
    settings.keyboardMappingPreset = name.isNotEmpty() ? name : juce::String ("default");
    saveNow();
}

void UserSettingsStore::setReducedMotion (bool on)
{
    settings.reducedMotion = on;
    saveNow();
}

void UserSettingsStore::setDefaultTheme (float hue, float brightness)
{
    settings.defaultThemeHue = hue;
    settings.defaultThemeBrightness = brightness;
    saveNow();
}

void UserSettingsStore::setAudioDeviceConfig (const juce::String& xml, bool applyNow)
{
    settings.audioDeviceConfig = xml;
    lastAudioDeviceConfig = xml;
    saveNow();
    if (applyNow)
        applyAudioDeviceConfig();
}

void UserSettingsStore::setAudioDeviceConfigApplier (std::function<void (const juce::String&)> applier)
{
    audioDeviceConfigApplier = std::move (applier);
    applyAudioDeviceConfig();
}

void UserSettingsStore::applyAudioDeviceConfig() const
{
    if (audioDeviceConfigApplier && lastAudioDeviceConfig.isNotEmpty())
        audioDeviceConfigApplier (lastAudioDeviceConfig);
}

} // namespace cvt::tunewright
