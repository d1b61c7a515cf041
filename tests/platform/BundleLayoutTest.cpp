// The program finds its own libraries beside the real executable, however it
// was started: by its path, or through a link on the PATH (as the Debian
// package's /usr/bin entries are).
#include "platform/BundleLayout.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace cvt::tunewright
{
namespace
{
// transcribe with a model file that is not one: the command gets as far as
// loading the model only when the speech engine's backends were found in the
// library folder beside the real executable.
test::ToolResult transcribeWithBrokenModel (const juce::String& startedAs, const juce::File& pathFolder,
                                            const test::TempDir& dir)
{
    const auto song = test::writeWav (dir.file ("song.wav"), 1, 16000.0, 16000);
    const auto model = dir.file ("ggml-broken.bin");
    model.replaceWithText ("not a model");
    return test::runTool ({ "env", "-u", "TUNEWRIGHT_LIB_DIR", "PATH=" + pathFolder.getFullPathName() + ":/usr/bin:/bin",
                            startedAs, "transcribe", song.getFullPathName(), "--model", model.getFullPathName() });
}
} // namespace

TEST (BundleLayout, TheLibraryFolderLiesBesideTheRealProgramEvenThroughALinkOnThePath)
{
    test::TempDir dir;
    const auto cli = test::builtProgram ("tunewright-cli");
    ASSERT_TRUE (cli.existsAsFile());
    const auto links = dir.file ("bin");
    ASSERT_TRUE (links.createDirectory());
    ASSERT_TRUE (cli.createSymbolicLink (links.getChildFile ("tw-linked"), true));

    for (const juce::String& startedAs : { cli.getFullPathName(), juce::String ("tw-linked") })
    {
        const auto result = transcribeWithBrokenModel (startedAs, links, dir);
        EXPECT_NE (result.exitCode, 0) << startedAs;
        EXPECT_TRUE (result.output.contains ("Failed to load Whisper model from:")) << startedAs << "\n" << result.output;
        EXPECT_FALSE (result.output.contains ("found no compute device")) << startedAs << "\n" << result.output;
    }
}

TEST (BundleLayout, TheEnvironmentOverridesTheFolders)
{
    ::setenv ("TUNEWRIGHT_LIB_DIR", "/tmp/tw-libs", 1);
    ::setenv ("TUNEWRIGHT_RESOURCES_DIR", "/tmp/tw-resources", 1);
    EXPECT_EQ (platform::bundledLibraryDirectory(), juce::File ("/tmp/tw-libs"));
    EXPECT_EQ (platform::bundledResourcesDirectory(), juce::File ("/tmp/tw-resources"));
    ::unsetenv ("TUNEWRIGHT_LIB_DIR");
    ::unsetenv ("TUNEWRIGHT_RESOURCES_DIR");
    const auto beside = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    EXPECT_EQ (platform::bundledLibraryDirectory(), beside.getSiblingFile ("lib"));
    EXPECT_EQ (platform::bundledResourcesDirectory(), beside.getSiblingFile ("share").getChildFile ("tunewright"));
}

} // namespace cvt::tunewright
