// The user settings in the processor: each setter (the default theme too)
// stores its value and saves the file at once, a new processor reads and
// applies them (theme, model folder, cache budget, device setup through the
// applier), and a settings file that cannot be read or written leaves the
// processor working.
#include "analysis/ModelManager.h"
#include "app/ProcessorSessionTestSupport.h"

namespace cvt::tunewright
{
namespace
{
class ProcessorSettings : public test::SessionFixture
{
protected:
    ~ProcessorSettings() override { ModelManager::setCustomModelsDirectory ({}); }  // a process-wide setting

    UserSettingsData readSettingsFile() const
    {
        UserSettingsData settings;
        juce::String error;
        EXPECT_TRUE (SessionSerializer::loadUserSettings (settingsFile(), settings, error)) << error;
        return settings;
    }
};

TEST_F (ProcessorSettings, SettersSaveAtOnceAndANewProcessorAppliesThem)
{
    const auto models = dir.file ("my models");
    std::vector<juce::String> applied;
    processor->setModelDirectory (models.getFullPathName());
    processor->setCacheBudgetMb (64);
    processor->setKeyboardMappingPreset ("media");
    processor->setReducedMotion (true);
    processor->setAudioDeviceConfigApplier ([&] (const juce::String& xml) { applied.push_back (xml); });
    processor->setAudioDeviceConfig ("<DEVICESETUP deviceType=\"ALSA\"/>", false);
    EXPECT_TRUE (applied.empty()) << "stored only, not applied";

    const auto onDisk = readSettingsFile();
    EXPECT_EQ (onDisk.modelDirectory, models.getFullPathName());
    EXPECT_EQ (onDisk.cacheBudgetMb, 64);
    EXPECT_EQ (onDisk.keyboardMappingPreset, "media");
    EXPECT_TRUE (onDisk.reducedMotion);
    EXPECT_EQ (onDisk.audioDeviceConfig, "<DEVICESETUP deviceType=\"ALSA\"/>");
    EXPECT_EQ (ModelManager::getModelsDirectory(), models);
    EXPECT_EQ (processor->getAnalysisCache().getBudgetMb(), 64);

    processor->setDefaultTheme (0.2f, 0.4f);
    const auto withTheme = readSettingsFile();
    EXPECT_FLOAT_EQ (withTheme.defaultThemeHue, 0.2f);
    EXPECT_FLOAT_EQ (withTheme.defaultThemeBrightness, 0.4f);
    EXPECT_TRUE (withTheme.reducedMotion) << "the other settings stay";
    EXPECT_EQ (withTheme.keyboardMappingPreset, "media");

    ModelManager::setCustomModelsDirectory ({});
    auto next = makeProcessor();
    EXPECT_EQ (next->getUserSettings().cacheBudgetMb, 64);
    EXPECT_EQ (next->getUserSettings().keyboardMappingPreset, "media");
    EXPECT_TRUE (next->getUserSettings().reducedMotion);
    EXPECT_EQ (next->getAnalysisCache().getBudgetMb(), 64);
    EXPECT_EQ (ModelManager::getModelsDirectory(), models);
    EXPECT_FLOAT_EQ (next->getPresentation().accentHue, 0.2f);
    EXPECT_FLOAT_EQ (next->getPresentation().brightness, 0.4f);
    EXPECT_EQ (next->getLastAudioDeviceConfig(), "<DEVICESETUP deviceType=\"ALSA\"/>");

    // Installing an applier hands it the stored device setup at once.
    std::vector<juce::String> appliedNext;
    next->setAudioDeviceConfigApplier ([&] (const juce::String& xml) { appliedNext.push_back (xml); });
    ASSERT_EQ (appliedNext.size(), 1u);
    EXPECT_EQ (appliedNext[0], "<DEVICESETUP deviceType=\"ALSA\"/>");
    next->setAudioDeviceConfig ("<DEVICESETUP deviceType=\"JACK\"/>", true);
    ASSERT_EQ (appliedNext.size(), 2u);
    EXPECT_EQ (appliedNext[1], "<DEVICESETUP deviceType=\"JACK\"/>");
    next->setAudioDeviceConfig ("", true);
    EXPECT_EQ (appliedNext.size(), 2u) << "an empty setup is never applied";
}

TEST_F (ProcessorSettings, SettersKeepValuesInTheirRange)
{
    struct BudgetCase
    {
        int32_t asked;
        int32_t stored;
    };
    for (const auto [asked, stored] : { BudgetCase { 0, 1 }, { -20, 1 }, { 1, 1 }, { 2048, 2048 } })
    {
        processor->setCacheBudgetMb (asked);
        EXPECT_EQ (processor->getUserSettings().cacheBudgetMb, stored) << asked;
        EXPECT_EQ (readSettingsFile().cacheBudgetMb, stored) << asked;
        EXPECT_EQ (processor->getAnalysisCache().getBudgetMb(), stored) << asked;
    }

    processor->setKeyboardMappingPreset ("");
    EXPECT_EQ (processor->getUserSettings().keyboardMappingPreset, "default");

    // A model folder that is not an absolute path means the default folder.
    processor->setModelDirectory ("relative/models");
    EXPECT_EQ (ModelManager::getModelsDirectory(), ModelManager::getDefaultModelsDirectory());
}

TEST_F (ProcessorSettings, AnUnreadableOrUnwritableSettingsFileLeavesTheProcessorWorking)
{
    processor->setCacheBudgetMb (32);

    // Unreadable: the values in use stay.
    ASSERT_TRUE (settingsFile().replaceWithText ("{ not json"));
    processor->loadUserSettings (settingsFile());
    EXPECT_EQ (processor->getUserSettings().cacheBudgetMb, 32);

    // Unwritable: the setter still takes the value.
    const auto blocker = dir.file ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("a file, not a folder"));
    processor->setUserSettingsFileForTests (blocker.getChildFile ("settings.json"));
    processor->setReducedMotion (true);
    EXPECT_TRUE (processor->getUserSettings().reducedMotion);
    juce::String error;
    EXPECT_FALSE (processor->saveUserSettings (processor->getEffectiveUserSettingsFile(), error));
    EXPECT_EQ (error, "Failed to create directory: " + blocker.getFullPathName());
}

} // namespace
} // namespace cvt::tunewright
