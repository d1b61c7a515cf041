// tunewright-cli info as a user runs it: JSON on stdout, or the loader's
// sentence on stderr with exit status 2.
#include "support/TestAudio.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
using test::runCli;

TEST (CliInfo, PrintsTheFileAsJson)
{
    test::TempDir dir;
    const auto file = test::writeWav (dir.file ("Song Title.wav"), 2, 48000.0, 100000);
    const auto run = runCli ({ "info", file.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto json = juce::JSON::parse (run.output);
    ASSERT_TRUE (json.isObject()) << run.output;
    EXPECT_EQ (json["fileName"].toString(), "Song Title.wav");
    EXPECT_EQ ((double) json["sampleRate"], 48000.0);
    EXPECT_EQ ((int) json["numChannels"], 2);
    EXPECT_EQ ((juce::int64) json["numSamples"], 100000);
    EXPECT_EQ (json["contentHash"].toString(), test::sha256sumOf (file));
    ASSERT_TRUE (json["overviewPeaks"].isArray());
    const auto& peaks = *json["overviewPeaks"].getArray();
    ASSERT_EQ (peaks.size(), 2048);
    for (const auto& peak : peaks)
        ASSERT_NEAR ((double) peak, 0.5, 0.01);  // the half-scale tone fills every bin
}

TEST (CliInfo, BadInputGivesTheLoadersSentenceAndStatusTwo)
{
    test::TempDir dir;
    const auto text = dir.file ("readme.wav");
    text.replaceWithText ("not audio");
    struct Case { juce::File file; juce::String message; };
    for (const auto& c : { Case { dir.file ("missing.flac"), "File does not exist: " + dir.file ("missing.flac").getFullPathName() },
                           Case { text, "Unsupported or unreadable audio format: readme.wav" },
                           Case { test::writeWav (dir.file ("six.wav"), 6, 44100.0, 100),
                                  "Unsupported channel count (6). Only mono and stereo files are supported." } })
    {
        const auto run = runCli ({ "info", c.file.getFullPathName() });
        EXPECT_EQ (run.exitCode, 2);
        EXPECT_EQ (run.output.trim(), c.message);
    }
}

TEST (CliInfo, WrongUsageIsNotAnInputError)
{
    EXPECT_EQ (runCli ({}).exitCode, 1);
    EXPECT_EQ (runCli ({ "info" }).exitCode, 1);
    EXPECT_EQ (runCli ({ "frobnicate" }).exitCode, 1);
    EXPECT_EQ (runCli ({ "--help" }).exitCode, 0);
}
} // namespace
} // namespace cvt::tunewright
