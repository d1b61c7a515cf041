// The user settings file "settings.json": its JSON form, read tolerantly, and
// its atomic save (no backup: the settings are small and rewritten by every
// setter).
#include "persistence/SessionSerializer.h"

#include "persistence/AtomicFileWrite.h"
#include "persistence/JsonKeys.h"
#include "persistence/JsonValues.h"
#include "persistence/JsonWriter.h"
#include "persistence/SessionFileText.h"

namespace cvt::tunewright
{

namespace keys = persistence::keys;

juce::String SessionSerializer::userSettingsToJson (const UserSettingsData& settings)
{
    return persistence::formatJson (persistence::JsonObjectBuilder()
                                        .set (keys::defaultThemeHue, settings.defaultThemeHue)
                                        .set (keys::defaultThemeBrightness, settings.defaultThemeBrightness)
                                        .set (keys::audioDeviceConfig, settings.audioDeviceConfig)
                                        .set (keys::modelDirectory, settings.modelDirectory)
                                        .set (keys::cacheBudgetMb, settings.cacheBudgetMb)
                                        .set (keys::keyboardMappingPreset, settings.keyboardMappingPreset)
                                        .set (keys::reducedMotion, settings.reducedMotion)
                                        .build());
}

bool SessionSerializer::userSettingsFromJson (const juce::String& text, UserSettingsData& settings,
                                              juce::String& error)
{
    using namespace persistence;
    juce::var parsed;
    juce::String reason;
    if (! parseJsonObject (text, parsed, reason))
    {
        error = "Invalid settings JSON: " + reason;
        return false;
    }
    const auto& object = *asObject (parsed);

    UserSettingsData read;
    if (object.hasProperty (keys::defaultThemeHue))
        read.defaultThemeHue = floatOf (object.getProperty (keys::defaultThemeHue));
    if (object.hasProperty (keys::defaultThemeBrightness))
        if (const auto brightness = floatOf (object.getProperty (keys::defaultThemeBrightness)); brightness > 0.0f)
            read.defaultThemeBrightness = brightness;
    read.audioDeviceConfig = textOf (object.getProperty (keys::audioDeviceConfig));
    read.modelDirectory = textOf (object.getProperty (keys::modelDirectory));
    if (object.hasProperty (keys::cacheBudgetMb))
        read.cacheBudgetMb = int32Of (object.getProperty (keys::cacheBudgetMb));  // the cache limits it
    if (object.hasProperty (keys::keyboardMappingPreset))
        read.keyboardMappingPreset = textOf (object.getProperty (keys::keyboardMappingPreset));
    read.reducedMotion = boolOf (object.getProperty (keys::reducedMotion));

    settings = std::move (read);
    return true;
}

bool SessionSerializer::saveUserSettings (const juce::File& file, const UserSettingsData& settings,
                                          juce::String& error)
{
    return writeTextFileAtomically (file, userSettingsToJson (settings), error);
}

bool SessionSerializer::loadUserSettings (const juce::File& file, UserSettingsData& settings, juce::String& error)
{
    juce::String text;
    const auto read = persistence::readPersistedText (file, persistence::maxSettingsFileBytes, text);
    switch (read.status)
    {
        case platform::RegularFileStatus::ok:
            return userSettingsFromJson (text, settings, error);
        case platform::RegularFileStatus::missing:
            error = "Settings file not found.";
            return false;
        default:
            break;
    }
    error = platform::refusalSentence (file.getFullPathName(), read, "a settings file", persistence::maxSettingsFileBytes);
    return false;
}

} // namespace cvt::tunewright
