// The user settings that outlive sessions (UserSettingsStore), and what they
// change in the rest of the program when they are loaded or set.
#include "app/PluginProcessor.h"

#include "analysis/ModelManager.h"

namespace cvt::tunewright
{
void TunewrightAudioProcessor::loadUserSettings (const juce::File& file)
{
    settingsStore.load (file);
    applyUserSettings();
}

void TunewrightAudioProcessor::applyUserSettings()
{
    const auto& settings = settingsStore.get();
    presentation.accentHue = settings.defaultThemeHue;
    presentation.brightness = settings.defaultThemeBrightness;
    ModelManager::setCustomModelsDirectory (fileFromStoredPath (settings.modelDirectory));
    analysisCache.setBudgetMb (settings.cacheBudgetMb);
    settingsStore.applyAudioDeviceConfig();
}

bool TunewrightAudioProcessor::saveUserSettings (const juce::File& file, juce::String& error)
{
    return settingsStore.save (file, error);
}

juce::File TunewrightAudioProcessor::getEffectiveUserSettingsFile() const
{
    return settingsStore.getEffectiveFile();
}

void TunewrightAudioProcessor::setUserSettingsFileForTests (const juce::File& file)
{
    settingsStore.setFileOverride (file);
    loadUserSettings (getEffectiveUserSettingsFile());
}

void TunewrightAudioProcessor::setModelDirectory (const juce::String& path)
{
    settingsStore.setModelDirectory (path);
    ModelManager::setCustomModelsDirectory (fileFromStoredPath (path));
}

void TunewrightAudioProcessor::setCacheBudgetMb (int32_t mb)
{
    settingsStore.setCacheBudgetMb (mb);
    analysisCache.setBudgetMb (settingsStore.get().cacheBudgetMb);
}

void TunewrightAudioProcessor::setKeyboardMappingPreset (const juce::String& name)
{
    settingsStore.setKeyboardMappingPreset (name);
}

void TunewrightAudioProcessor::setReducedMotion (bool on)
{
    settingsStore.setReducedMotion (on);
}

void TunewrightAudioProcessor::setDefaultTheme (float hue, float brightness)
{
    settingsStore.setDefaultTheme (hue, brightness);
}

void TunewrightAudioProcessor::setAudioDeviceConfig (const juce::String& xml, bool applyNow)
{
    settingsStore.setAudioDeviceConfig (xml, applyNow);
}

void TunewrightAudioProcessor::setAudioDeviceConfigApplier (std::function<void (const juce::String&)> applier)
{
    settingsStore.setAudioDeviceConfigApplier (std::move (applier));
}

} // namespace cvt::tunewright
