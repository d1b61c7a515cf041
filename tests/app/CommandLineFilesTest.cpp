// Which arguments the application takes as files to open.
#include "app/CommandLineFiles.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{

TEST (CommandLineFiles, ExistingPathsResolvedAgainstTheStartFolderInTheirOrder)
{
    test::TempDir dir;
    dir.file ("song one.wav").replaceWithText ("x");
    dir.file ("stems").createDirectory();
    dir.file ("session.twsession").replaceWithText ("{}");
    const auto absolute = dir.file ("session.twsession").getFullPathName();
    const auto song = dir.file ("song one.wav").getFullPathName();

    struct Case
    {
        const char* name;
        juce::StringArray arguments;
        juce::StringArray expected;
    };
    const Case cases[] = {
        { "relative to the start folder", { "song one.wav" }, { song } },
        { "absolute", { absolute }, { absolute } },
        { "quoted", { "\"song one.wav\"" }, { song } },
        { "a folder", { "stems" }, { dir.file ("stems").getFullPathName() } },
        { "a file address from a desktop", { "file://" + juce::URL (dir.file ("song one.wav")).toString (false).fromFirstOccurrenceOf ("file://", false, false) }, { song } },
        { "options are not files", { "--safe-mode", "-v", "song one.wav" }, { song } },
        { "missing files are left out", { "gone.wav", absolute }, { absolute } },
        { "order kept", { absolute, "song one.wav" }, { absolute, song } },
        { "nothing", {}, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (filesFromCommandLine (c.arguments, dir.path()), c.expected) << c.name;
}

} // namespace cvt::tunewright
