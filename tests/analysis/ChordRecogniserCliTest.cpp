// tunewright-cli chords as a script runs it: the segments of a rendered
// progression as JSON and as a .lab list, the loader's sentence for a file it
// cannot use, and usage errors.
#include "ChordRecogniserTestAudio.h"

#include "audio/AudioFileLoader.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
test::ToolResult runChords (const juce::StringArray& args)
{
    juce::StringArray command { "chords" };
    command.addArray (args);
    return test::runCli (command);
}

const test::Progression twoChords { "cli", { "C", "Am" }, 120.0, 4, 44100.0, 2, "sawtooth", false };

TEST (CliChords, PrintsTheSegmentsAsJson)
{
    test::TempDir dir;
    const auto file = test::renderProgression (dir, twoChords);
    ASSERT_FALSE (HasFatalFailure());

    const auto run = runChords ({ file.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto json = juce::JSON::parse (run.output);
    EXPECT_EQ (json["fileName"].toString(), file.getFileName());
    EXPECT_EQ ((double) json["sampleRate"], 44100.0);
    EXPECT_EQ ((juce::int64) json["numSamples"], 176400);
    EXPECT_EQ (json["analyserId"].toString(), "ChromaViterbiBaseline-v1");

    const auto* chords = json["chords"].getArray();
    ASSERT_NE (chords, nullptr) << run.output;
    ASSERT_EQ (chords->size(), 2) << run.output;
    const char* labels[] = { "C", "Am" };
    for (int i = 0; i < 2; ++i)
    {
        const auto& chord = chords->getReference (i);
        EXPECT_EQ (chord["id"].toString(), "auto_chord_" + juce::String (i + 1));
        EXPECT_EQ (chord["label"].toString(), labels[i]);
        EXPECT_EQ (chord["provenance"].toString(), "auto");
        EXPECT_EQ (chord["reviewState"].toString(), "unreviewed");
        EXPECT_NEAR ((double) chord["startSeconds"], (double) (juce::int64) chord["startSample"] / 44100.0, 1e-9);
        EXPECT_NEAR ((double) chord["endSeconds"], (double) (juce::int64) chord["endSample"] / 44100.0, 1e-9);
    }
    EXPECT_EQ ((juce::int64) chords->getReference (0)["startSample"], 0);
    EXPECT_NEAR ((double) (juce::int64) chords->getReference (1)["startSample"], 88200.0, 4410.0);
    EXPECT_EQ ((juce::int64) chords->getReference (1)["endSample"], 176400);
}

TEST (CliChords, PrintsALabListInSecondsWithTheOptionOnEitherSide)
{
    test::TempDir dir;
    const auto file = test::renderProgression (dir, twoChords);
    ASSERT_FALSE (HasFatalFailure());

    for (const auto& args : { juce::StringArray { file.getFullPathName(), "--lab" }, juce::StringArray { "--lab", file.getFullPathName() } })
    {
        const auto run = runChords (args);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto lines = juce::StringArray::fromLines (run.output.trimEnd());
        ASSERT_EQ (lines.size(), 2) << run.output;
        EXPECT_TRUE (lines[0].startsWith ("0.000000 ")) << lines[0];
        EXPECT_TRUE (lines[0].endsWith (" C")) << lines[0];
        EXPECT_TRUE (lines[1].endsWith (" 4.000000 Am")) << lines[1];

        // Each line's end is the next line's start.
        const auto firstEnd = juce::StringArray::fromTokens (lines[0], " ", "")[1];
        EXPECT_TRUE (lines[1].startsWith (firstEnd + " ")) << run.output;
        EXPECT_NEAR (firstEnd.getDoubleValue(), 2.0, 0.1);
    }
}

TEST (CliChords, AFileThatCannotBeUsedGivesTheLoadersSentence)
{
    test::TempDir dir;
    const auto notAudio = dir.file ("notes.wav");
    notAudio.replaceWithText ("these are not samples");
    const auto missing = dir.file ("missing.flac");

    for (const auto& file : { notAudio, missing })
    {
        const auto expected = AudioFileLoader::loadFromFile (file);
        ASSERT_FALSE (expected.ok);
        const auto run = runChords ({ file.getFullPathName() });
        EXPECT_EQ (run.exitCode, 2) << run.output;
        EXPECT_EQ (run.output.trim(), expected.error.trim());
    }
}

TEST (CliChords, WrongArgumentsGiveTheUsage)
{
    const juce::StringArray cases[] = { {}, { "--lab" }, { "a.wav", "b.wav" }, { "a.wav", "--json" } };
    for (const auto& args : cases)
    {
        const auto run = runChords (args);
        EXPECT_EQ (run.exitCode, 1) << args.joinIntoString (" ");
        EXPECT_TRUE (run.output.startsWith ("usage: tunewright-cli chords FILE [--lab]")) << run.output;
    }
}

} // namespace
} // namespace cvt::tunewright
