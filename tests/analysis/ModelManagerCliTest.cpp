// tunewright-cli models as a user runs it against a models folder of the
// test's making (--dir): the catalog with each model's state, verification
// with the program's sentences, and usage errors. Downloads are covered by
// the ModelDownload tests; the CLI downloads only from the real model host.
#include "support/TestAudio.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
test::ToolResult runModels (const juce::StringArray& args)
{
    juce::StringArray command { "models" };
    command.addArray (args);
    return test::runCli (command);
}

TEST (CliModels, ListsTheCatalogWithEachModelsStateInTheChosenFolder)
{
    test::TempDir dir;
    dir.file ("ggml-base.en.bin").replaceWithText ("not a model");
    dir.file ("ggml-small.bin.part").replaceWithText ("0123456789");

    const auto run = runModels ({ "list", "--dir", dir.path().getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto json = juce::JSON::parse (run.output);
    EXPECT_EQ (json["modelsDirectory"].toString(), dir.path().getFullPathName());
    const auto* models = json["models"].getArray();
    ASSERT_NE (models, nullptr) << run.output;
    ASSERT_EQ (models->size(), 3);

    const juce::StringArray ids { "base.en", "small", "large-v3-turbo-q5_0" };
    const juce::StringArray states { "invalid", "partial", "absent" };
    const juce::int64 partial[] = { 0, 10, 0 };
    for (int i = 0; i < 3; ++i)
    {
        const auto& model = models->getReference (i);
        EXPECT_EQ (model["id"].toString(), ids[i]);
        EXPECT_EQ (model["state"].toString(), states[i]) << ids[i];
        EXPECT_EQ ((juce::int64) model["partialBytes"], partial[i]) << ids[i];
        EXPECT_EQ (model["sha256"].toString().length(), 64);
    }
}

TEST (CliModels, VerifyReportsEachModelFileWithTheProgramsSentence)
{
    test::TempDir dir;
    const auto folder = dir.path().getFullPathName();

    auto run = runModels ({ "verify", "--dir", folder });
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.startsWith ("No model is installed in ")) << run.output;

    dir.file ("ggml-base.en.bin").replaceWithText ("0123456789");
    run = runModels ({ "verify", "--dir", folder });
    EXPECT_EQ (run.exitCode, 2);
    EXPECT_EQ (run.output.trim(), "base.en: Model size mismatch (expected 147964211 bytes, got 10 bytes).");

    run = runModels ({ "verify", "small", "--dir", folder });
    EXPECT_EQ (run.exitCode, 2);
    EXPECT_EQ (run.output.trim(), "small: Model file does not exist.");
}

TEST (CliModels, WrongArgumentsGiveUsageOrTheReason)
{
    test::TempDir dir;
    const auto folder = dir.path().getFullPathName();
    const std::pair<juce::StringArray, juce::String> cases[] = {
        { {}, "usage: tunewright-cli models" },
        { { "download" }, "usage: tunewright-cli models" },
        { { "list", "--dir" }, "usage: tunewright-cli models" },
        { { "fetch", "small" }, "usage: tunewright-cli models" },
        { { "download", "tiny", "--dir", folder }, "There is no model with the id \"tiny\"" },
        { { "verify", "tiny", "--dir", folder }, "There is no model with the id \"tiny\"" },
    };
    for (const auto& [args, start] : cases)
    {
        const auto run = runModels (args);
        EXPECT_EQ (run.exitCode, 1) << args.joinIntoString (" ");
        EXPECT_TRUE (run.output.startsWith (start)) << args.joinIntoString (" ") << ": " << run.output;
    }
}

} // namespace
} // namespace cvt::tunewright
