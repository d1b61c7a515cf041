// The user settings file: defaults, a round trip of every field, the tolerant
// reading rules, and the failures that leave the caller's settings alone.
#include "PersistenceTestSupport.h"

#include "support/TestAudio.h"

#include <functional>
#include <sys/stat.h>

namespace cvt::tunewright
{
namespace
{
UserSettingsData changedSettings()
{
    UserSettingsData s;
    s.defaultThemeHue = 0.3f;
    s.defaultThemeBrightness = 0.6f;
    s.audioDeviceConfig = "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"hw:0\"/>\n";
    s.modelDirectory = juce::String::fromUTF8 ("/home/user/M\xc3\xb6""delle");
    s.cacheBudgetMb = 2048;
    s.keyboardMappingPreset = "media";
    s.reducedMotion = true;
    return s;
}

void expectSameSettings (const UserSettingsData& a, const UserSettingsData& b)
{
    EXPECT_EQ (a.defaultThemeHue, b.defaultThemeHue);
    EXPECT_EQ (a.defaultThemeBrightness, b.defaultThemeBrightness);
    EXPECT_EQ (a.audioDeviceConfig, b.audioDeviceConfig);
    EXPECT_EQ (a.modelDirectory, b.modelDirectory);
    EXPECT_EQ (a.cacheBudgetMb, b.cacheBudgetMb);
    EXPECT_EQ (a.keyboardMappingPreset, b.keyboardMappingPreset);
    EXPECT_EQ (a.reducedMotion, b.reducedMotion);
}

TEST (UserSettings, Defaults)
{
    const UserSettingsData s;
    EXPECT_EQ (s.defaultThemeHue, 0.75f);
    EXPECT_EQ (s.defaultThemeBrightness, 0.85f);
    EXPECT_TRUE (s.audioDeviceConfig.isEmpty());
    EXPECT_TRUE (s.modelDirectory.isEmpty());
    EXPECT_EQ (s.cacheBudgetMb, 512);
    EXPECT_EQ (s.keyboardMappingPreset, "default");
    EXPECT_FALSE (s.reducedMotion);
}

TEST (UserSettings, EveryFieldSurvivesTheFile)
{
    test::TempDir dir;
    const auto file = dir.file ("Corvantis").getChildFile ("Tunewright").getChildFile ("settings.json");
    juce::String error;
    ASSERT_TRUE (SessionSerializer::saveUserSettings (file, changedSettings(), error)) << error;

    UserSettingsData read;
    ASSERT_TRUE (SessionSerializer::loadUserSettings (file, read, error)) << error;
    expectSameSettings (read, changedSettings());

    juce::var parsed;
    ASSERT_TRUE (juce::JSON::parse (file.loadFileAsString(), parsed).wasOk());
    juce::StringArray keys;
    for (const auto& property : parsed.getDynamicObject()->getProperties())
        keys.add (property.name.toString());
    EXPECT_EQ (keys.joinIntoString (","), "defaultThemeHue,defaultThemeBrightness,audioDeviceConfig,modelDirectory,"
                                          "cacheBudgetMb,keyboardMappingPreset,reducedMotion");
    EXPECT_FALSE (file.loadFileAsString().contains ("\n\n"));
    EXPECT_TRUE (test::temporaryFilesIn (file.getParentDirectory()).isEmpty());
}

TEST (UserSettings, TolerantRules)
{
    struct Case
    {
        const char* name;
        const char* json;
        std::function<void (const UserSettingsData&)> check;
    };
    const Case cases[] = {
        { "an empty object gives the defaults", "{}", [] (const auto& s) { expectSameSettings (s, UserSettingsData {}); } },
        { "brightness 0 keeps 0.85", R"({"defaultThemeBrightness":0})",
          [] (const auto& s) { EXPECT_EQ (s.defaultThemeBrightness, 0.85f); } },
        { "a budget of -5 reads -5 (the cache limits it)", R"({"cacheBudgetMb":-5})",
          [] (const auto& s) { EXPECT_EQ (s.cacheBudgetMb, -5); } },
        { "a budget beyond 32 bits is clamped", R"({"cacheBudgetMb":99999999999})",
          [] (const auto& s) { EXPECT_EQ (s.cacheBudgetMb, 2147483647); } },
        { "no preset reads default", R"({"reducedMotion":true})",
          [] (const auto& s) {
              EXPECT_EQ (s.keyboardMappingPreset, "default");
              EXPECT_TRUE (s.reducedMotion);
          } },
        { "any hue is taken", R"({"defaultThemeHue":-3.5})", [] (const auto& s) { EXPECT_EQ (s.defaultThemeHue, -3.5f); } },
        { "a null hue reads 0", R"({"defaultThemeHue":null})", [] (const auto& s) { EXPECT_EQ (s.defaultThemeHue, 0.0f); } },
        { "wrong types convert or fall back",
          R"({"audioDeviceConfig":{"x":1},"modelDirectory":42,"cacheBudgetMb":"64","keyboardMappingPreset":null,"extra":[1]})",
          [] (const auto& s) {
              EXPECT_EQ (s.audioDeviceConfig, "");
              EXPECT_EQ (s.modelDirectory, "42");
              EXPECT_EQ (s.cacheBudgetMb, 64);
              EXPECT_EQ (s.keyboardMappingPreset, "");
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto s = changedSettings();
        juce::String error;
        ASSERT_TRUE (SessionSerializer::userSettingsFromJson (c.json, s, error)) << error;
        c.check (s);
    }
}

TEST (UserSettings, FailuresLeaveTheSettingsAlone)
{
    test::TempDir dir;
    struct Case
    {
        const char* name;
        juce::String content;  // empty name: no file at all
        juce::String error;
    };
    // Names that are no settings file are answered at once, without reading.
    ASSERT_EQ (::mkfifo (dir.file ("a_pipe.json").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (dir.file ("a_device.json"), false));
    const Case cases[] = {
        { "missing", {}, "Settings file not found." },
        { "not JSON", "{\"defaultThemeHue\":", "Invalid settings JSON: " },
        { "an array", "[]", "Invalid settings JSON: the top level is not an object." },
        { "empty", " ", "Invalid settings JSON: the text is empty." },
        { "a pipe", {}, dir.file ("a_pipe.json").getFullPathName() + " is a pipe, not a settings file." },
        { "a device", {}, dir.file ("a_device.json").getFullPathName() + " is a device, not a settings file." },
        { "too large", "{\"x\":\"" + juce::String::repeatedString ("x", 1024 * 1024) + "\"}",
          dir.file ("too_large.json").getFullPathName() + " is too large for a settings file (1.0 MB; at most 1.0 MB)." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = dir.file (juce::String (c.name).replaceCharacter (' ', '_') + ".json");
        if (c.content.isNotEmpty())
            file.replaceWithText (c.content);
        auto s = changedSettings();
        juce::String error;
        EXPECT_FALSE (SessionSerializer::loadUserSettings (file, s, error));
        EXPECT_TRUE (error.startsWith (c.error)) << error;
        expectSameSettings (s, changedSettings());
    }
}
} // namespace
} // namespace cvt::tunewright
