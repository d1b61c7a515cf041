// ModelManager::downloadModelBlocking against a stand-in model host on
// 127.0.0.1: whole and resumed downloads, hosts that ignore ranges, refuse or
// send the wrong bytes, cancellation, and connections cut at random places.
// Throughout every test a watcher reads each file that appears under the
// model's final name: it must always be the complete model.
#include "support/ModelHostHarness.h"

#include <random>

namespace cvt::tunewright
{
namespace
{
constexpr size_t modelSize = 300'000;
const juce::String interruptedMessage = "The model download was interrupted (partial file kept for resume).";
const juce::String cancelledMessage = "Download paused/cancelled (partial file kept for resume).";

struct Attempt
{
    bool ok = false;
    juce::String error;
    std::vector<float> progress;
};

class ModelDownload : public ::testing::Test
{
protected:
    test::ScopedModelsDirectory models;
    test::TempDir served;
    const juce::String fileName = "ggml-test.bin";
    const juce::MemoryBlock model = test::modelBytes (modelSize, 11);
    juce::MemoryBlock wrongHash;
    juce::String modelHash;
    std::unique_ptr<test::FinalNameWatcher> watcher;

    void SetUp() override
    {
        test::writeBytes (served.file (fileName), model);
        modelHash = test::sha256sumOf (served.file (fileName));

        wrongHash = model;
        static_cast<char*> (wrongHash.getData())[200'000] ^= 1;
        test::writeBytes (served.file ("wrong-hash.bin"), wrongHash);
        test::writeBytes (served.file ("short.bin"), test::prefixOf (model, modelSize - 1000));
        auto longer = model;
        longer.append (test::modelBytes (1000, 12).getData(), 1000);
        test::writeBytes (served.file ("long.bin"), longer);

        watcher = std::make_unique<test::FinalNameWatcher> (finalFile(), model);
    }

    void TearDown() override
    {
        EXPECT_EQ (watcher->badFilesSeen(), 0) << "a file other than the model appeared under the final name";
        watcher.reset();
    }

    WhisperModelSpec specAt (const juce::String& url) const
    {
        return { "test", fileName, "Test model", "~300 KB", url, (juce::int64) modelSize, modelHash };
    }

    juce::File finalFile() const { return models.file (fileName); }
    juce::File partFile() const { return models.file (fileName + ".part"); }

    static Attempt download (const WhisperModelSpec& spec, std::atomic<bool>& cancel,
                             const std::function<void (float)>& alsoOnProgress = {})
    {
        Attempt attempt;
        attempt.ok = ModelManager::downloadModelBlocking (spec, cancel,
            [&] (float fraction)
            {
                attempt.progress.push_back (fraction);
                if (alsoOnProgress)
                    alsoOnProgress (fraction);
            },
            attempt.error);
        return attempt;
    }

    static Attempt download (const WhisperModelSpec& spec)
    {
        std::atomic<bool> cancel { false };
        return download (spec, cancel);
    }

    void expectInstalled (const Attempt& attempt)
    {
        EXPECT_TRUE (attempt.ok) << attempt.error;
        EXPECT_EQ (test::readBytes (finalFile()), model);
        EXPECT_FALSE (partFile().exists());
        EXPECT_EQ (models.path().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "no lock or part file left";
    }
};

TEST_F (ModelDownload, FetchesTheWholeModelAndReportsProgressToTheEnd)
{
    struct Case
    {
        const char* what;
        const char* plan;
        size_t requests;
    };
    const Case cases[] = {
        { "length announced", "[]", 1 },
        { "after a redirect", R"([{"status": 302}])", 2 },
        { "no length announced, ends when the host closes", R"([{"noLength": true}])", 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        finalFile().deleteFile();
        test::LocalModelHost host (served.path(), c.plan);
        ASSERT_TRUE (host.isRunning());

        const auto attempt = download (specAt (host.url (fileName)));
        expectInstalled (attempt);

        ASSERT_FALSE (attempt.progress.empty());
        EXPECT_TRUE (std::is_sorted (attempt.progress.begin(), attempt.progress.end()));
        EXPECT_FLOAT_EQ (attempt.progress.back(), 1.0f);

        const auto requests = host.requests();
        EXPECT_EQ (requests.size(), c.requests);
        for (const auto& request : requests)
            EXPECT_EQ (request.range, "") << "nothing to resume from";
    }
}

TEST_F (ModelDownload, ResumesAfterThePartFileWithARangeRequest)
{
    test::writeBytes (partFile(), test::prefixOf (model, 100'000));
    test::LocalModelHost host (served.path(), "[]");
    ASSERT_TRUE (host.isRunning());

    const auto attempt = download (specAt (host.url (fileName)));
    expectInstalled (attempt);

    const auto requests = host.requests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].range, "bytes=100000-");
    ASSERT_FALSE (attempt.progress.empty());
    EXPECT_GE (attempt.progress.front(), 100'000.0f / (float) modelSize) << "progress counts the bytes already there";
}

TEST_F (ModelDownload, AHostThatIgnoresTheRangeMakesItStartOverFromZero)
{
    // Bytes that are not the model's: were they kept, the result could not verify.
    test::writeBytes (partFile(), test::modelBytes (100'000, 666));
    test::LocalModelHost host (served.path(), R"([{"ignoreRange": true}])");
    ASSERT_TRUE (host.isRunning());

    expectInstalled (download (specAt (host.url (fileName))));
    const auto requests = host.requests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].range, "bytes=100000-");
}

TEST_F (ModelDownload, APartFileThatIsAlreadyCompleteIsPromotedWithoutTheNetwork)
{
    test::writeBytes (partFile(), model);
    const auto unreachable = "http://127.0.0.1:" + juce::String (test::closedLoopbackPort()) + "/" + fileName;
    expectInstalled (download (specAt (unreachable)));
}

TEST_F (ModelDownload, APartFileLongerThanTheModelIsDiscardedAndTheDownloadStartsOver)
{
    auto tooLong = model;
    tooLong.append ("0123456789", 10);
    test::writeBytes (partFile(), tooLong);
    test::LocalModelHost host (served.path(), "[]");
    ASSERT_TRUE (host.isRunning());

    expectInstalled (download (specAt (host.url (fileName))));
    const auto requests = host.requests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].range, "") << "restarted from byte 0";
}

TEST_F (ModelDownload, RefusalsAndFailedConnectionsKeepThePartFile)
{
    struct Case
    {
        const char* what;
        const char* plan;  // nullptr: no host at all
        juce::String message;
    };
    const juce::String tenRedirects = R"([{"status":302},{"status":302},{"status":302},{"status":302},{"status":302},)"
                                      R"({"status":302},{"status":302},{"status":302},{"status":302},{"status":302}])";
    const Case cases[] = {
        { "not found", R"([{"status": 404}])", "Failed to connect to model host (HTTP 404)." },
        { "range not satisfiable", R"([{"status": 416}])", "Failed to connect to model host (HTTP 416)." },
        { "server error", R"([{"status": 503}])", "Failed to connect to model host (HTTP 503)." },
        { "more redirects than allowed", tenRedirects.toRawUTF8(), "Failed to connect to model host (HTTP 302)." },
        { "connection closed inside the status line", R"([{"cutInHeaders": true}])", "Failed to connect to model host (HTTP 0)." },
        { "nothing listening", nullptr, "Failed to connect to model host (HTTP 0)." },
    };

    const auto part = test::prefixOf (model, 123'456);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        test::writeBytes (partFile(), part);
        std::unique_ptr<test::LocalModelHost> host;
        juce::String url = "http://127.0.0.1:" + juce::String (test::closedLoopbackPort()) + "/" + fileName;
        if (c.plan != nullptr)
        {
            host = std::make_unique<test::LocalModelHost> (served.path(), c.plan);
            ASSERT_TRUE (host->isRunning());
            url = host->url (fileName);
        }

        const auto attempt = download (specAt (url));
        EXPECT_FALSE (attempt.ok);
        EXPECT_EQ (attempt.error, c.message);
        EXPECT_EQ (test::readBytes (partFile()), part) << "kept unchanged for the next attempt";
        EXPECT_FALSE (finalFile().exists());
        if (host != nullptr)
        {
            const auto requests = host->requests();
            ASSERT_FALSE (requests.empty());
            EXPECT_EQ (requests.front().range, "bytes=123456-");
        }
    }
}

TEST_F (ModelDownload, WrongBytesNeverReachTheFinalName)
{
    struct Case
    {
        const char* what;
        size_t partBefore;
        const char* plan;
        juce::String message;  // a message ending in "..." is matched up to there
        bool partKept;
    };
    const juce::String badHash = test::sha256sumOf (served.file ("wrong-hash.bin"));
    const juce::String badHashMessage = "Model SHA-256 verification failed (expected " + modelHash + ", got " + badHash + ").";
    const Case cases[] = {
        { "same size, other bytes", 0, R"([{"body": "wrong-hash.bin"}])", badHashMessage, false },
        { "resumed into other bytes", 100'000, R"([{"body": "wrong-hash.bin"}])", badHashMessage, false },
        { "shorter, size announced", 0, R"([{"body": "short.bin"}])",
          "Model size mismatch (expected 300000 bytes, got 299000 bytes).", false },
        { "longer, size announced", 0, R"([{"body": "long.bin"}])",
          "Model size mismatch (expected 300000 bytes, got 301000 bytes).", false },
        { "longer, size not announced", 0, R"([{"body": "long.bin", "noLength": true}])",
          "Model size mismatch (expected 300000 bytes, got ...", false },
        // A body that just ends cannot be told from a cut connection: kept, to resume.
        { "shorter, size not announced", 0, R"([{"body": "short.bin", "noLength": true}])", interruptedMessage, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        partFile().deleteFile();
        if (c.partBefore > 0)
            test::writeBytes (partFile(), test::prefixOf (model, c.partBefore));
        test::LocalModelHost host (served.path(), c.plan);
        ASSERT_TRUE (host.isRunning());

        const auto attempt = download (specAt (host.url (fileName)));
        EXPECT_FALSE (attempt.ok);
        if (c.message.endsWith ("..."))
            EXPECT_TRUE (attempt.error.startsWith (c.message.dropLastCharacters (3))) << attempt.error;
        else
            EXPECT_EQ (attempt.error, c.message);
        EXPECT_FALSE (finalFile().exists());
        EXPECT_EQ (partFile().exists(), c.partKept);
    }
}

TEST_F (ModelDownload, CancelKeepsAPartFileThatTheNextAttemptResumes)
{
    test::LocalModelHost host (served.path(), "[]");
    ASSERT_TRUE (host.isRunning());
    const auto spec = specAt (host.url (fileName));

    std::atomic<bool> cancel { true };
    auto attempt = download (spec, cancel);
    EXPECT_FALSE (attempt.ok);
    EXPECT_EQ (attempt.error, cancelledMessage);
    EXPECT_TRUE (host.requests().empty()) << "cancelled before it began";

    cancel = false;
    attempt = download (spec, cancel, [&] (float fraction) { if (fraction >= 0.3f) cancel = true; });
    EXPECT_FALSE (attempt.ok);
    EXPECT_EQ (attempt.error, cancelledMessage);
    EXPECT_FALSE (finalFile().exists());
    const auto kept = test::readBytes (partFile());
    EXPECT_GT (kept.getSize(), 0u);
    EXPECT_LT (kept.getSize(), modelSize);
    EXPECT_EQ (kept, test::prefixOf (model, kept.getSize())) << "every kept byte is the model's";

    cancel = false;
    expectInstalled (download (spec, cancel));
    const auto requests = host.requests();
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[1].range, "bytes=" + juce::String ((juce::int64) kept.getSize()) + "-");
}

TEST_F (ModelDownload, CancelStopsAStalledTransferWithinTheWorkersStopLimit)
{
    // The host sends 100,000 bytes and then nothing for 20 s; the analysis
    // manager waits 4 s for its worker. A second download of the same model
    // meanwhile is turned away rather than writing into the same part file.
    test::LocalModelHost host (served.path(), R"([{"stallAfter": 100000, "stallSeconds": 20}])");
    ASSERT_TRUE (host.isRunning());
    const auto spec = specAt (host.url (fileName));

    std::atomic<bool> cancel { false };
    Attempt stalled;
    std::thread worker ([&] { stalled = download (spec, cancel); });
    for (int wait = 0; wait < 200 && host.requests().empty(); ++wait)
        juce::Thread::sleep (25);
    juce::Thread::sleep (300);

    const auto second = download (spec);
    EXPECT_FALSE (second.ok);
    EXPECT_EQ (second.error, "This model is already being downloaded.");

    const auto cancelledAt = juce::Time::getMillisecondCounterHiRes();
    cancel = true;
    worker.join();
    const auto stopMs = juce::Time::getMillisecondCounterHiRes() - cancelledAt;
    EXPECT_LT (stopMs, 4000.0);
    EXPECT_FALSE (stalled.ok);
    EXPECT_EQ (stalled.error, cancelledMessage);

    const auto kept = test::readBytes (partFile());
    EXPECT_LE (kept.getSize(), 100'000u);
    EXPECT_EQ (kept, test::prefixOf (model, kept.getSize()));

    cancel = false;
    expectInstalled (download (spec, cancel));
}

TEST_F (ModelDownload, ConnectionsCutAtRandomPlacesAlwaysEndInTheVerifiedModel)
{
    // 24 cuts: most after a random number of body bytes (some with a TCP
    // reset), some inside the status line, some after a host ignored the
    // range. Each cut is small enough that the model is never complete before
    // the plan runs out, so every cut is met.
    const unsigned seed = 20240611;
    std::mt19937 random (seed);
    juce::Array<juce::var> plan;
    constexpr int cuts = 24;
    for (int i = 0; i < cuts; ++i)
    {
        auto* step = new juce::DynamicObject();
        if (i % 8 == 3)
            step->setProperty ("cutInHeaders", true);
        else
            step->setProperty ("cutAfter", (int) (random() % 12'000));
        if (i % 8 == 6)
            step->setProperty ("ignoreRange", true);
        step->setProperty ("reset", random() % 2 == 0);
        plan.add (juce::var (step));
    }
    test::LocalModelHost host (served.path(), juce::JSON::toString (juce::var (plan), true));
    ASSERT_TRUE (host.isRunning());
    const auto spec = specAt (host.url (fileName));

    std::vector<juce::int64> partSizeBefore;
    Attempt attempt;
    for (int tries = 0; tries < 2 * cuts && ! attempt.ok; ++tries)
    {
        partSizeBefore.push_back (partFile().existsAsFile() ? partFile().getSize() : 0);
        attempt = download (spec);
        if (! attempt.ok)
        {
            EXPECT_TRUE (attempt.error == interruptedMessage || attempt.error == "Failed to connect to model host (HTTP 0).")
                << "seed " << seed << ", attempt " << tries << ": " << attempt.error;
            ASSERT_FALSE (finalFile().exists());
            const auto kept = test::readBytes (partFile());
            ASSERT_EQ (kept, test::prefixOf (model, kept.getSize())) << "seed " << seed << ", attempt " << tries;
        }
    }
    expectInstalled (attempt);

    const auto requests = host.requests();
    ASSERT_EQ (requests.size(), (size_t) cuts + 1) << "one request per attempt; every cut was met (seed " << seed << ")";
    ASSERT_EQ (partSizeBefore.size(), requests.size());
    for (size_t i = 0; i < requests.size(); ++i)
        EXPECT_EQ (requests[i].range, partSizeBefore[i] > 0 ? "bytes=" + juce::String (partSizeBefore[i]) + "-" : juce::String())
            << "attempt " << i << " resumes exactly where the part file ends";
    EXPECT_TRUE (watcher->hasSeenAFile()) << "the watcher does look";
}

TEST_F (ModelDownload, SpecificationsThatCouldNeverInstallAreRefusedBeforeAnyRequest)
{
    test::LocalModelHost host (served.path(), "[]");
    ASSERT_TRUE (host.isRunning());

    auto escaping = specAt (host.url (fileName));
    escaping.fileName = "../" + fileName;
    auto ftp = specAt ("ftp://127.0.0.1/" + fileName);
    auto noSize = specAt (host.url (fileName));
    noSize.expectedBytes = -1;
    auto noHash = specAt (host.url (fileName));
    noHash.sha256 = {};

    const std::pair<WhisperModelSpec, juce::String> cases[] = {
        { escaping, "The model's file name \"../ggml-test.bin\" cannot be used in the models folder." },
        { ftp, "The model's download address must begin with http:// or https://." },
        { noSize, "Model specification is missing expected size or SHA-256 hash." },
        { noHash, "Model specification is missing expected size or SHA-256 hash." },
    };
    for (const auto& [spec, message] : cases)
    {
        const auto attempt = download (spec);
        EXPECT_FALSE (attempt.ok);
        EXPECT_EQ (attempt.error, message);
    }
    EXPECT_TRUE (host.requests().empty());
    EXPECT_FALSE (models.path().getParentDirectory().getChildFile (fileName).exists());
}

} // namespace
} // namespace cvt::tunewright
