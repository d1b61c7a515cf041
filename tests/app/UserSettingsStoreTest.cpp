// The settings store on its own, without a processor: what one store sets,
// a store opened on the same file reads; the device setup reaches the applier
// only when asked or when the applier is installed; a damaged file keeps the
// values in use.
#include "app/UserSettingsStore.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
class UserSettingsStoreTest : public ::testing::Test
{
protected:
    // The override is set before any test body runs, so every write a test causes lands in its own
    // temporary directory.
    UserSettingsStoreTest() { store.setFileOverride (dir.file ("settings.json")); }

    // Builds a second store on the same file and reads it from disk. No test calls save on the
    // first store, so any value the copy shows must have been written by the setter itself.
    UserSettingsStore reopened() const
    {
        UserSettingsStore next;
        next.setFileOverride (dir.file ("settings.json"));
        // Without this reload the copy's values would come from memory rather than from the file,
        // and the on-disk checks would prove nothing.
        next.reload();
        return next;
    }

    // Declared before store, so members are destroyed in reverse order and the store goes before
    // the directory holding its file.
    test::TempDir dir;
    UserSettingsStore store;
};

TEST_F (UserSettingsStoreTest, EverySetterIsOnDiskAtOnce)
{
    store.setModelDirectory ("/opt/models");
    // A negative budget is raised to 1, as the check below shows.
    store.setCacheBudgetMb (-3);
    store.setKeyboardMappingPreset ("");
    store.setReducedMotion (true);
    store.setDefaultTheme (0.1f, 0.3f);
    store.setAudioDeviceConfig ("<DEVICESETUP deviceType=\"ALSA\"/>", false);

    // Runs the same checks on the live store and on a fresh read of the file. A setter that only
    // updated memory fails the second pass.
    for (const auto& settings : { store.get(), reopened().get() })
    {
        EXPECT_EQ (settings.modelDirectory, "/opt/models");
        EXPECT_EQ (settings.cacheBudgetMb, 1) << "held to at least 1";
        EXPECT_EQ (settings.keyboardMappingPreset, "default") << "empty means the default preset";
        EXPECT_TRUE (settings.reducedMotion);
        EXPECT_FLOAT_EQ (settings.defaultThemeHue, 0.1f);
        EXPECT_FLOAT_EQ (settings.defaultThemeBrightness, 0.3f);
        EXPECT_EQ (settings.audioDeviceConfig, "<DEVICESETUP deviceType=\"ALSA\"/>");
    }
    // A setup stored with false for its second argument is still what a reopened store reports as
    // the last one.
    EXPECT_EQ (reopened().getLastAudioDeviceConfig(), "<DEVICESETUP deviceType=\"ALSA\"/>");
}

TEST_F (UserSettingsStoreTest, TheDeviceSetupReachesTheApplierWhenInstalledOrAskedAndNeverEmpty)
{
    std::vector<juce::String> applied;
    // Installing an applier on a store with no setup stored makes no call.
    store.setAudioDeviceConfigApplier ([&] (const juce::String& xml) { applied.push_back (xml); });
    EXPECT_TRUE (applied.empty()) << "nothing stored yet";

    store.setAudioDeviceConfig ("<A/>", false);
    EXPECT_TRUE (applied.empty()) << "stored only";
    store.setAudioDeviceConfig ("<B/>", true);
    // An empty setup is not handed to the applier even when applying is asked for, so only "<B/>"
    // arrives.
    store.setAudioDeviceConfig ("", true);
    EXPECT_EQ (applied, (std::vector<juce::String> { "<B/>" }));

    store.setAudioDeviceConfig ("<C/>", false);
    // The reopened store reads "<C/>" from the file. Installing the applier below hands it that
    // setup at once, with no setAudioDeviceConfig call.
    auto next = reopened();
    next.setAudioDeviceConfigApplier ([&] (const juce::String& xml) { applied.push_back (xml); });
    EXPECT_EQ (applied.back(), "<C/>") << "installing an applier hands it the stored setup";
}

TEST_F (UserSettingsStoreTest, ADamagedOrUnwritableFileKeepsTheValuesInUse)
{
    store.setCacheBudgetMb (48);
    // Writes invalid JSON behind the store's back. The reload that follows must keep 48 rather
    // than reset it.
    ASSERT_TRUE (dir.file ("settings.json").replaceWithText ("{ not json"));
    store.reload();
    EXPECT_EQ (store.get().cacheBudgetMb, 48);

    // A plain file used as the parent folder makes settings.json impossible to create at the
    // overridden path.
    const auto blocker = dir.file ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("a file, not a folder"));
    store.setFileOverride (blocker.getChildFile ("settings.json"));
    store.setReducedMotion (true);
    EXPECT_TRUE (store.get().reducedMotion) << "the value holds for this run";
    juce::String error;
    // An explicit save to that path reports the failure through its return value and fills error.
    EXPECT_FALSE (store.save (store.getEffectiveFile(), error));
    EXPECT_FALSE (error.isEmpty());
}

} // namespace
} // namespace cvt::tunewright
