// tunewright-cli session check as a user runs it: what a session holds as
// JSON, the backup notice when the file was damaged, or the reader's sentence
// with exit status 2.
#include "PersistenceTestSupport.h"

#include "support/TestAudio.h"

namespace cvt::tunewright
{
namespace
{
using test::runCli;

TEST (SessionCli, PrintsWhatTheSessionHolds)
{
    test::TempDir dir;
    const auto file = dir.file ("my song.twsession");
    auto snapshot = test::makeFullSnapshot (5, 7);
    juce::String error;
    ASSERT_TRUE (SessionSerializer::saveToFile (file, snapshot, error)) << error;

    const auto run = runCli ({ "session", "check", file.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto json = juce::JSON::parse (run.output);
    ASSERT_TRUE (json.isObject()) << run.output;
    EXPECT_EQ (json["file"].toString(), file.getFullPathName());
    EXPECT_EQ ((int) json["schemaVersion"], 2);
    EXPECT_FALSE ((bool) json["recoveredFromBackup"]);
    EXPECT_EQ (json["song"]["path"].toString(), snapshot.songPath);
    EXPECT_EQ (json["song"]["originalFileName"].toString(), snapshot.originalFileName);
    EXPECT_EQ ((juce::int64) json["song"]["numSamples"], snapshot.numSamples);
    ASSERT_EQ (json["stems"].size(), 3);
    EXPECT_EQ (json["stems"][2]["path"].toString(), snapshot.stems[2].path);
    EXPECT_TRUE ((bool) json["stems"][1]["muted"]);
    EXPECT_EQ ((int) json["lineCount"], 5);
    EXPECT_EQ ((int) json["wordCount"], 9);  // three word-timed lines of three words
    EXPECT_EQ ((int) json["chordCount"], 7);
    EXPECT_TRUE ((bool) json["hasAlignmentCandidate"]);
}

TEST (SessionCli, ADamagedFileIsReadFromItsBackupAndSaysSo)
{
    test::TempDir dir;
    const auto file = dir.file ("s.twsession");
    juce::String error;
    ASSERT_TRUE (SessionSerializer::saveToFile (file, test::makeFullSnapshot (2, 1), error));
    ASSERT_TRUE (SessionSerializer::saveToFile (file, test::makeFullSnapshot (3, 1), error));
    file.replaceWithText (file.loadFileAsString().dropLastCharacters (40));  // truncated

    const auto run = runCli ({ "session", "check", file.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto json = juce::JSON::parse (run.output);
    EXPECT_TRUE ((bool) json["recoveredFromBackup"]);
    EXPECT_EQ (json["notice"].toString(), "Recovered session from previous valid backup (s.twsession.bak).");
    EXPECT_EQ ((int) json["lineCount"], 2);
}

TEST (SessionCli, UnreadableFilesGiveTheReadersSentenceAndStatusTwo)
{
    test::TempDir dir;
    const auto newer = dir.file ("newer.twsession");
    newer.replaceWithText (R"({"schemaVersion":3})");
    const auto garbage = dir.file ("garbage.twsession");
    garbage.replaceWithText ("not json");
    struct Case
    {
        juce::File file;
        juce::String message;
    };
    for (const auto& c : { Case { dir.file ("missing.twsession"), "Session file not found." },
                           Case { newer, "Unsupported session schema version (3). Please update Tunewright to open this file." },
                           Case { garbage, "Invalid session JSON: 1:1: error: Expected '{' or '['" } })
    {
        const auto run = runCli ({ "session", "check", c.file.getFullPathName() });
        EXPECT_EQ (run.exitCode, 2);
        EXPECT_EQ (run.output.trim(), c.message);
    }
}

TEST (SessionCli, WrongUsageIsNotAnInputError)
{
    EXPECT_EQ (runCli ({ "session" }).exitCode, 1);
    EXPECT_EQ (runCli ({ "session", "check" }).exitCode, 1);
    EXPECT_EQ (runCli ({ "session", "repair", "x" }).exitCode, 1);
    EXPECT_EQ (runCli ({ "session", "check", "a", "b" }).exitCode, 1);
}
} // namespace
} // namespace cvt::tunewright
