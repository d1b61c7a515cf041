// Finding the acoustic model and the runtime library: names and folders,
// missing files, the shipped model's size and digest with and without the
// full check, what is remembered between calls (accepted pairs, rejections,
// files replaced since), and the install's own folders through the
// environment overrides.
#include "align/AlignmentResources.h"
#include "align/OnnxRuntimeLibrary.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace cvt::tunewright::align
{
namespace
{
const juce::String notFound = "Speech alignment model not found.";
const juce::String damaged = "The alignment model file is damaged or is not the expected version: ";

class AlignmentResourcesTest : public ::testing::Test
{
protected:
    AlignmentResourcesTest()
    {
        resources.createDirectory();
        libraries.createDirectory();
    }

    juce::File writeModel (const juce::String& content)
    {
        const auto model = resources.getChildFile (alignmentModelFileName);
        EXPECT_TRUE (model.replaceWithText (content));
        return model;
    }

    juce::File writeRuntime()
    {
        const auto runtime = libraries.getChildFile (onnxRuntimeLibraryName);
        EXPECT_TRUE (runtime.replaceWithText ("runtime"));
        return runtime;
    }

    // The expectation that "model-bytes!" meets.
    AlignmentModelExpectation expected() const
    {
        return { 12, juce::String (test::sha256sumOf (shippedCopy())) };
    }

    juce::File shippedCopy() const
    {
        const auto copy = dir.file ("shipped");
        if (! copy.existsAsFile())
            copy.replaceWithText ("model-bytes!");
        return copy;
    }

    AlignmentResources find (AlignmentResourceLocator& locator, const AlignmentModelExpectation& e, bool verify)
    {
        return locator.locate (resources, libraries, e, verify);
    }

    test::TempDir dir;
    juce::File resources = dir.file ("share");
    juce::File libraries = dir.file ("lib");
};

TEST_F (AlignmentResourcesTest, BothFilesMustBeThereUnderTheirNames)
{
    AlignmentResourceLocator locator;
    auto found = find (locator, expected(), true);
    EXPECT_EQ (found.error, notFound);
    EXPECT_FALSE (found.isUsable());

    writeModel ("model-bytes!");
    found = find (locator, expected(), true);
    EXPECT_EQ (found.error, notFound) << "no runtime yet";

    resources.getChildFile (alignmentModelFileName).deleteFile();
    writeRuntime();
    EXPECT_EQ (find (locator, expected(), true).error, notFound) << "no model";

    const auto model = writeModel ("model-bytes!");
    found = find (locator, expected(), true);
    EXPECT_EQ (found.error, "");
    EXPECT_TRUE (found.isUsable());
    EXPECT_EQ (found.modelFile, model);
    EXPECT_EQ (found.runtimeFile, libraries.getChildFile ("libonnxruntime.so.1"));
}

TEST_F (AlignmentResourcesTest, SizeAlwaysAndDigestOnlyWhenVerifying)
{
    writeRuntime();
    struct Case { const char* content; bool verify; bool accepted; };
    const Case cases[] = {
        { "model-bytes!", false, true },
        { "model-bytes!", true, true },
        { "model-bytes?", false, true },   // right size, altered content: the size check passes
        { "model-bytes?", true, false },   // ... and the digest does not
        { "model-bytes", false, false },   // one byte short
        { "model-bytes", true, false },
    };
    for (const auto& c : cases)
    {
        AlignmentResourceLocator locator;  // no memory of other cases
        const auto model = writeModel (c.content);
        const auto found = find (locator, expected(), c.verify);
        EXPECT_EQ (found.error, c.accepted ? juce::String() : damaged + model.getFullPathName())
            << c.content << (c.verify ? " verified" : "");
        EXPECT_EQ (found.isUsable(), c.accepted);
    }
}

TEST_F (AlignmentResourcesTest, WithoutAShippedModelAnyFileOfTheRightNameIsTaken)
{
    writeRuntime();
    writeModel ("whatever the developer put there");
    AlignmentResourceLocator locator;
    EXPECT_TRUE (find (locator, {}, true).isUsable());
    EXPECT_TRUE (find (locator, { -1, "" }, false).isUsable());
}

TEST_F (AlignmentResourcesTest, RejectionsAndVerifiedPairsAreRememberedUntilTheFileChanges)
{
    writeRuntime();
    AlignmentResourceLocator locator;
    auto model = writeModel ("model-bytes?");
    ASSERT_FALSE (find (locator, expected(), true).isUsable());
    // Remembered: even the cheap check now reports it damaged.
    EXPECT_EQ (find (locator, expected(), false).error, damaged + model.getFullPathName());

    // Replaced by the right file (another modification time): judged again.
    model = writeModel ("model-bytes!");
    ASSERT_TRUE (model.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (10)));
    ASSERT_TRUE (find (locator, expected(), true).isUsable());

    // Accepted after hashing: the next verified call does not hash again, so
    // it does not see the same-size alteration made behind its back with the
    // old modification time kept...
    const auto stamp = model.getLastModificationTime();
    writeModel ("model-bytes?");
    ASSERT_TRUE (model.setLastModificationTime (stamp));
    EXPECT_TRUE (find (locator, expected(), true).isUsable());
    // ... but a change it can see without reading the file is checked again.
    ASSERT_TRUE (model.setLastModificationTime (stamp + juce::RelativeTime::seconds (10)));
    EXPECT_EQ (find (locator, expected(), true).error, damaged + model.getFullPathName());

    // A remembered pair whose files went away is not returned.
    AlignmentResourceLocator other;
    writeModel ("model-bytes!");
    ASSERT_TRUE (find (other, expected(), true).isUsable());
    libraries.getChildFile (onnxRuntimeLibraryName).deleteFile();
    EXPECT_EQ (find (other, expected(), true).error, notFound);
}

TEST_F (AlignmentResourcesTest, TheInstallsFoldersComeFromTheEnvironmentInTests)
{
    const auto previousResources = juce::SystemStats::getEnvironmentVariable ("TUNEWRIGHT_RESOURCES_DIR", {});
    const auto previousLibraries = juce::SystemStats::getEnvironmentVariable ("TUNEWRIGHT_LIB_DIR", {});
    ::setenv ("TUNEWRIGHT_RESOURCES_DIR", resources.getFullPathName().toRawUTF8(), 1);
    ::setenv ("TUNEWRIGHT_LIB_DIR", libraries.getFullPathName().toRawUTF8(), 1);

    EXPECT_EQ (AlignmentResources::locate (false).error, notFound);
    const auto model = writeModel ("model-bytes!");
    writeRuntime();
    const auto found = AlignmentResources::locate (true);
    const auto shipped = shippedAlignmentModelExpectation();
    if (shipped.bytes < 0 && shipped.sha256.isEmpty())
    {
        EXPECT_TRUE (found.isUsable()) << found.error;
        EXPECT_EQ (found.modelFile, model);
    }
    else
    {
        EXPECT_EQ (found.error, damaged + model.getFullPathName()) << "this build ships a model of its own";
    }

    const auto restore = [] (const char* name, const juce::String& value)
    {
        if (value.isEmpty())
            ::unsetenv (name);
        else
            ::setenv (name, value.toRawUTF8(), 1);
    };
    restore ("TUNEWRIGHT_RESOURCES_DIR", previousResources);
    restore ("TUNEWRIGHT_LIB_DIR", previousLibraries);
}

} // namespace
} // namespace cvt::tunewright::align
