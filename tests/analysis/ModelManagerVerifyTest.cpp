// ModelManager without a network: the catalog, the models folder,
// verification and its messages, promotion, and the installed-model query
// that the editor polls 30 times a second.
#include "support/ModelHostHarness.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace cvt::tunewright
{
namespace
{
using test::ScopedModelsDirectory;

TEST (ModelCatalog, HoldsTheThreePublishedModelsFromOneHost)
{
    const auto catalog = ModelManager::getCatalog();
    ASSERT_EQ (catalog.size(), 3u);

    const juce::StringArray ids { "base.en", "small", "large-v3-turbo-q5_0" };
    const juce::StringArray names { "ggml-base.en.bin", "ggml-small.bin", "ggml-large-v3-turbo-q5_0.bin" };
    const juce::StringArray labels { "Whisper Base (English)", "Whisper Small (Multilingual)", "Whisper Large-v3 Turbo Q5" };
    for (size_t i = 0; i < catalog.size(); ++i)
    {
        const auto& spec = catalog[i];
        EXPECT_EQ (spec.id, ids[(int) i]);
        EXPECT_EQ (spec.fileName, names[(int) i]);
        EXPECT_EQ (spec.displayName, labels[(int) i]);
        EXPECT_TRUE (spec.url.startsWith ("https://")) << spec.url;
        EXPECT_TRUE (spec.url.endsWith ("/resolve/main/" + spec.fileName)) << spec.url;
        EXPECT_GT (spec.expectedBytes, 100'000'000);
        EXPECT_EQ (spec.sha256.length(), 64);
        EXPECT_TRUE (spec.sha256.containsOnly ("0123456789abcdef")) << spec.sha256;
        EXPECT_EQ (spec.url.upToLastOccurrenceOf ("/", true, false), catalog[0].url.upToLastOccurrenceOf ("/", true, false));
    }
    EXPECT_EQ (ModelManager::findCatalogEntry ("small")->fileName, "ggml-small.bin");
    EXPECT_FALSE (ModelManager::findCatalogEntry ("tiny").has_value());
}

TEST (ModelCatalog, AnOverrideReplacesItAndAnEmptyOneRestoresIt)
{
    ModelManager::setCatalogOverride ({ { "t", "t.bin", "T", "1 KB", "http://127.0.0.1/t.bin", 1, "00" } });
    EXPECT_EQ (ModelManager::getCatalog().size(), 1u);
    ModelManager::setCatalogOverride ({});
    EXPECT_EQ (ModelManager::getCatalog(), ModelManager::getBuiltInCatalog());
}

TEST (ModelsDirectory, DefaultsToCorvantisTunewrightModelsAndFollowsTheOverride)
{
    const auto defaultDir = ModelManager::getDefaultModelsDirectory();
    EXPECT_EQ (defaultDir, juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                               .getChildFile ("Corvantis/Tunewright/models"));

    test::TempDir temp;
    const auto chosen = temp.file ("nested/models");
    ModelManager::setCustomModelsDirectory (chosen);
    EXPECT_EQ (ModelManager::getModelsDirectory(), chosen);
    EXPECT_TRUE (chosen.isDirectory()) << "created with its parents";
    EXPECT_EQ (ModelManager::getModelFile ("a.bin"), chosen.getChildFile ("a.bin"));
    EXPECT_EQ (ModelManager::getPartFile ("a.bin"), chosen.getChildFile ("a.bin.part"));
    ModelManager::setCustomModelsDirectory ({});  // the default again (not asked for here: it would be created)
}

// One model file of 200 KB and its spec, in a fresh models folder.
class ModelFiles : public ::testing::Test
{
protected:
    ScopedModelsDirectory models;
    juce::MemoryBlock bytes = test::modelBytes (200'000, 7);
    juce::File file = models.file ("ggml-test.bin");
    WhisperModelSpec spec;

    void SetUp() override
    {
        test::writeBytes (file, bytes);
        spec = test::specFor ("test", "ggml-test.bin", file, "http://127.0.0.1:9/ggml-test.bin");
    }
};

TEST_F (ModelFiles, VerificationChecksExistenceSpecSizeAndHashInThatOrder)
{
    juce::String error = "untouched";
    EXPECT_TRUE (ModelManager::verifyModelFile (file, spec, error));
    EXPECT_EQ (error, "untouched");
    EXPECT_EQ (ModelManager::computeSha256Hex (file), spec.sha256);
    EXPECT_EQ (ModelManager::computeSha256Hex (models.file ("missing")), "");

    auto otherHash = spec;
    otherHash.sha256 = juce::String::repeatedString ("ab", 32);
    auto upperCase = spec;
    upperCase.sha256 = spec.sha256.toUpperCase();
    auto noSize = spec;
    noSize.expectedBytes = 0;
    auto noHash = spec;
    noHash.sha256 = {};
    auto otherSize = spec;
    otherSize.expectedBytes = 200'001;

    struct Case
    {
        const char* what;
        juce::File file;
        WhisperModelSpec spec;
        juce::String message;
    };
    const Case cases[] = {
        { "missing file (even with an incomplete spec)", models.file ("none.bin"), noSize, "Model file does not exist." },
        { "a folder is not a model", models.path(), spec, "Model file does not exist." },
        { "no size", file, noSize, "Model specification is missing expected size or SHA-256 hash." },
        { "no hash", file, noHash, "Model specification is missing expected size or SHA-256 hash." },
        { "size before hash", file, otherSize, "Model size mismatch (expected 200001 bytes, got 200000 bytes)." },
        { "other hash", file, otherHash,
          "Model SHA-256 verification failed (expected " + otherHash.sha256 + ", got " + spec.sha256 + ")." },
        { "upper-case hash is not the digest", file, upperCase,
          "Model SHA-256 verification failed (expected " + upperCase.sha256 + ", got " + spec.sha256 + ")." },
    };
    for (const auto& c : cases)
    {
        juce::String message;
        EXPECT_FALSE (ModelManager::verifyModelFile (c.file, c.spec, message)) << c.what;
        EXPECT_EQ (message, c.message) << c.what;
    }
}

TEST_F (ModelFiles, PromotionRenamesOnlyAVerifiedPartFileAndReplacesAnOlderModel)
{
    const auto finalFile = models.file ("final.bin");
    const auto part = models.file ("final.bin.part");
    test::writeBytes (finalFile, test::modelBytes (1000, 99));  // an older model under the final name
    file.copyFileTo (part);

    juce::String error;
    ASSERT_TRUE (ModelManager::verifyAndPromoteModelFile (part, finalFile, spec, error)) << error;
    EXPECT_FALSE (part.exists());
    EXPECT_EQ (test::readBytes (finalFile), bytes);

    // A bad part file is deleted and the verified model stays as it was.
    auto damaged = bytes;
    static_cast<char*> (damaged.getData())[123'456] ^= 1;
    test::writeBytes (part, damaged);
    EXPECT_FALSE (ModelManager::verifyAndPromoteModelFile (part, finalFile, spec, error));
    EXPECT_TRUE (error.startsWith ("Model SHA-256 verification failed")) << error;
    EXPECT_FALSE (part.exists());
    EXPECT_EQ (test::readBytes (finalFile), bytes);

    // A rename that cannot happen (the target is a non-empty folder) deletes the part file.
    const auto blocked = models.file ("blocked.bin");
    blocked.getChildFile ("inside").create();
    file.copyFileTo (part);
    EXPECT_FALSE (ModelManager::verifyAndPromoteModelFile (part, blocked, spec, error));
    EXPECT_EQ (error, "Atomic model promotion failed.");
    EXPECT_FALSE (part.exists());
}

// The catalog of these tests: three small models under the real models' file
// names, so that the order of the catalog decides which one wins.
class InstalledModels : public ::testing::Test
{
protected:
    ScopedModelsDirectory models;
    std::vector<juce::MemoryBlock> contents;
    std::vector<WhisperModelSpec> catalog;

    void SetUp() override
    {
        test::TempDir made;
        const juce::StringArray names { "ggml-base.en.bin", "ggml-small.bin", "ggml-large-v3-turbo-q5_0.bin" };
        for (int i = 0; i < names.size(); ++i)
        {
            contents.push_back (test::modelBytes (150'000 + (size_t) i * 1000, 40 + i));
            const auto source = made.file (names[i]);
            test::writeBytes (source, contents.back());
            catalog.push_back (test::specFor ("m" + juce::String (i), names[i], source, "http://127.0.0.1:9/" + names[i]));
        }
        ModelManager::setCatalogOverride (catalog);
    }

    void install (int i) { test::writeBytes (models.file (catalog[(size_t) i].fileName), contents[(size_t) i]); }
};

TEST_F (InstalledModels, TheLaterCatalogEntryWinsAndOnlyVerifiedFilesCount)
{
    EXPECT_EQ (ModelManager::findFirstInstalledModel(), juce::File());

    install (0);
    install (1);
    EXPECT_EQ (ModelManager::findFirstInstalledModel(), models.file ("ggml-small.bin"));

    // The last entry's file is present but damaged: it is not installed.
    auto damaged = contents[2];
    static_cast<char*> (damaged.getData())[10] ^= 0x40;
    test::writeBytes (models.file (catalog[2].fileName), damaged);
    EXPECT_FALSE (ModelManager::isModelInstalled (catalog[2].fileName));
    EXPECT_EQ (ModelManager::findFirstInstalledModel(), models.file ("ggml-small.bin"));

    install (2);
    EXPECT_EQ (ModelManager::findFirstInstalledModel(), models.file (catalog[2].fileName));

    // A file that is not in the catalog is never installed, however it looks.
    test::writeBytes (models.file ("ggml-tiny.bin"), contents[0]);
    EXPECT_FALSE (ModelManager::isModelInstalled ("ggml-tiny.bin"));
}

// Sets a file's modification time back to exactly what it was (nanoseconds),
// as `touch -r` or a careless copy would, to hide a change from a cache that
// trusts the modification time alone.
void restoreModificationTime (const juce::File& file, const struct stat& before)
{
    struct timespec times[2] = { before.st_atim, before.st_mtim };
    ASSERT_EQ (::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0), 0);
}

void waitUntilSettled()
{
    juce::Thread::sleep (ModelManager::verificationSettleMs + 100);
}

TEST_F (InstalledModels, PollingDoesNotRehashAnUnchangedFileYetAgreesWithFullVerificationAfterEveryChange)
{
    install (1);
    const auto& spec = catalog[1];
    const auto file = models.file (spec.fileName);

    auto pollLikeTheEditor = [&] (int polls)
    {
        // One second of the editor's 30 Hz timer; every answer must be the same.
        const bool first = ModelManager::isModelInstalled (spec.fileName);
        for (int i = 1; i < polls; ++i)
            EXPECT_EQ (ModelManager::isModelInstalled (spec.fileName), first);
        return first;
    };
    auto fullVerification = [&]
    {
        juce::String ignored;
        return ModelManager::verifyModelFile (file, spec, ignored);
    };

    // A file changed just now is checked once more after it has been still
    // for the settle time (see the next test); here it is an old file.
    waitUntilSettled();
    auto hashes = ModelManager::getHashCount();
    EXPECT_TRUE (pollLikeTheEditor (30));
    EXPECT_EQ (ModelManager::getHashCount() - hashes, 1) << "hashed once, then remembered";

    struct stat original {};
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &original), 0);

    auto damaged = contents[1];
    static_cast<char*> (damaged.getData())[5000] ^= 1;
    const auto sameSizeWrongBytes = models.file ("wrong.tmp");

    struct Change
    {
        const char* what;
        std::function<void()> apply;
        int hashesWhenPolled;  // a size change needs no hash to be refused
    };
    const Change changes[] = {
        { "one byte flipped in place, modification time restored", [&] {
              juce::FileOutputStream out (file);
              ASSERT_TRUE (out.setPosition (5000));
              out.writeByte ((char) (static_cast<const char*> (damaged.getData())[5000]));
              out.flush();
              restoreModificationTime (file, original);
          }, 1 },
        { "the good file back in place", [&] { install (1); }, 1 },
        { "replaced by rename with a same-size bad file and the same time", [&] {
              test::writeBytes (sameSizeWrongBytes, damaged);
              restoreModificationTime (sameSizeWrongBytes, original);
              ASSERT_EQ (std::rename (sameSizeWrongBytes.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0);
          }, 1 },
        { "the good file back again", [&] { install (1); }, 1 },
        { "truncated", [&] { test::writeBytes (file, test::prefixOf (contents[1], 1000)); }, 0 },
        { "deleted", [&] { file.deleteFile(); }, 0 },
        { "installed once more", [&] { install (1); }, 1 },
    };
    for (const auto& change : changes)
    {
        change.apply();
        hashes = ModelManager::getHashCount();
        const bool polled = pollLikeTheEditor (30);
        EXPECT_EQ (ModelManager::getHashCount() - hashes, change.hashesWhenPolled) << change.what;
        EXPECT_EQ (polled, fullVerification()) << change.what;
    }
    EXPECT_TRUE (ModelManager::isModelInstalled (spec.fileName));
}

TEST_F (InstalledModels, AChangeTooSoonAfterTheLastToShowInTheFileTimesIsCaughtOnceTheFileIsStill)
{
    // Written, checked and changed again within a millisecond or so: inode,
    // size and (restored) modification time stay, and the change time often
    // stays within the same tick of the file system's clock.
    install (1);
    const auto& spec = catalog[1];
    const auto file = models.file (spec.fileName);
    struct stat original {};
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &original), 0);
    ASSERT_TRUE (ModelManager::isModelInstalled (spec.fileName));
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.setPosition (77));
        out.writeByte ((char) ~static_cast<const char*> (contents[1].getData())[77]);
    }
    restoreModificationTime (file, original);

    waitUntilSettled();
    EXPECT_FALSE (ModelManager::isModelInstalled (spec.fileName));
    juce::String ignored;
    EXPECT_FALSE (ModelManager::verifyModelFile (file, spec, ignored));

    install (1);
    waitUntilSettled();
    EXPECT_TRUE (ModelManager::isModelInstalled (spec.fileName));
    const auto hashes = ModelManager::getHashCount();
    for (int poll = 0; poll < 30; ++poll)
        EXPECT_TRUE (ModelManager::isModelInstalled (spec.fileName));
    EXPECT_EQ (ModelManager::getHashCount(), hashes) << "settled: no more checks";
}

TEST_F (InstalledModels, APromotedDownloadIsKnownWithoutBeingReadAgain)
{
    const auto& spec = catalog[0];
    const auto part = ModelManager::getPartFile (spec.fileName);
    test::writeBytes (part, contents[0]);

    juce::String error;
    ASSERT_TRUE (ModelManager::verifyAndPromoteModelFile (part, ModelManager::getModelFile (spec.fileName), spec, error)) << error;
    const auto hashes = ModelManager::getHashCount();
    EXPECT_TRUE (ModelManager::isModelInstalled (spec.fileName));
    EXPECT_EQ (ModelManager::getHashCount(), hashes);
}

} // namespace
} // namespace cvt::tunewright
