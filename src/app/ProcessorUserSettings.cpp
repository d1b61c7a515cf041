// The user settings that outlive sessions: loaded and applied at construction,
// each setter saving the file at once.
#include "app/PluginProcessor.h"

#include "analysis/ModelManager.h"
#include "persistence/SessionSerializer.h"

namespace cvt::tunewright
{
namespace
{
// An empty or relative text names no folder: the default models folder is used.
juce::File modelDirectoryFrom (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}
} // namespace

void TunewrightAudioProcessor::loadUserSettings (const juce::File& file)
{
    UserSettingsData loaded;
    juce::String ignored;
    // A missing or unreadable file leaves the current values in place.
    if (SessionSerializer::loadUserSettings (file, loaded, ignored))
        userSettings = std::move (loaded);
    applyUserSettings();
}

void TunewrightAudioProcessor::applyUserSettings()
{
    presentation.accentHue = userSettings.defaultThemeHue;
    presentation.brightness = userSettings.defaultThemeBrightness;
    ModelManager::setCustomModelsDirectory (modelDirectoryFrom (userSettings.modelDirectory));
    analysisCache.setBudgetMb (userSettings.cacheBudgetMb);
    lastAudioDeviceConfig = userSettings.audioDeviceConfig;
    if (audioDeviceConfigApplier && lastAudioDeviceConfig.isNotEmpty())
        audioDeviceConfigApplier (lastAudioDeviceConfig);
}

bool TunewrightAudioProcessor::saveUserSettings (const juce::File& file, juce::String& error)
{
    return SessionSerializer::saveUserSettings (file, userSettings, error);
}

juce::File TunewrightAudioProcessor::getEffectiveUserSettingsFile() const
{
    return userSettingsFileOverride != juce::File() ? userSettingsFileOverride
                                                    : SessionSerializer::getDefaultUserSettingsFile();
}

void TunewrightAudioProcessor::setUserSettingsFileForTests (const juce::File& file)
{
    userSettingsFileOverride = file;
    loadUserSettings (getEffectiveUserSettingsFile());
}

void TunewrightAudioProcessor::setModelDirectory (const juce::String& path)
{
    userSettings.modelDirectory = path;
    ModelManager::setCustomModelsDirectory (modelDirectoryFrom (path));
    juce::String ignored;  // a settings file that cannot be written is not the user's problem here
    saveUserSettings (getEffectiveUserSettingsFile(), ignored);
}

void TunewrightAudioProcessor::setCacheBudgetMb (int32_t mb)
{
    userSettings.cacheBudgetMb = std::max (mb, int32_t { 1 });
    analysisCache.setBudgetMb (userSettings.cacheBudgetMb);
    juce::String ignored;
    saveUserSettings (getEffectiveUserSettingsFile(), ignored);
}

void TunewrightAudioProcessor::setKeyboardMappingPreset (const juce::String& name)
{
    userSettings.keyboardMappingPreset = name.isNotEmpty() ? name : juce::String ("default");
    juce::String ignored;
    saveUserSettings (getEffectiveUserSettingsFile(), ignored);
}

void TunewrightAudioProcessor::setReducedMotion (bool on)
{
    userSettings.reducedMotion = on;
    juce::String ignored;
    saveUserSettings (getEffectiveUserSettingsFile(), ignored);
}

void TunewrightAudioProcessor::setDefaultTheme (float hue, float brightness)
{
    userSettings.defaultThemeHue = hue;
    userSettings.defaultThemeBrightness = brightness;
    juce::String ignored;
    saveUserSettings (getEffectiveUserSettingsFile(), ignored);
}

void TunewrightAudioProcessor::setAudioDeviceConfig (const juce::String& xml, bool applyNow)
{
    userSettings.audioDeviceConfig = xml;
    lastAudioDeviceConfig = xml;
    juce::String ignored;
    saveUserSettings (getEffectiveUserSettingsFile(), ignored);
    if (applyNow && audioDeviceConfigApplier && xml.isNotEmpty())
        audioDeviceConfigApplier (xml);
}

void TunewrightAudioProcessor::setAudioDeviceConfigApplier (std::function<void (const juce::String&)> applier)
{
    audioDeviceConfigApplier = std::move (applier);
    if (audioDeviceConfigApplier && lastAudioDeviceConfig.isNotEmpty())
        audioDeviceConfigApplier (lastAudioDeviceConfig);
}

} // namespace cvt::tunewright
