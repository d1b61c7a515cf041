// The autosave writer thread: background writes report their revision, a
// write on the caller's thread is never overtaken by an older queued one, and
// after cancelPendingAndWait nothing brings a deleted file back.
#include "app/AutosaveWriter.h"
#include "app/ProcessorSessionTestSupport.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace cvt::tunewright
{
namespace
{
AutosaveWriter::Job jobFor (const juce::File& file, uint64_t revision, size_t lines)
{
    AutosaveWriter::Job job;
    job.file = file;
    job.revision = revision;
    job.snapshot.textRevision = (int64_t) revision;
    for (size_t i = 0; i < lines; ++i)
        job.snapshot.document.lines.push_back (test::wordTimedLine ("line", (int64_t) i * 1000, { { "line", (int64_t) i * 1000 } }));
    return job;
}

int64_t revisionInFile (const juce::File& file)
{
    SessionSnapshotData snapshot;
    juce::String error;
    EXPECT_TRUE (SessionSerializer::loadFromFile (file, snapshot, error)) << error;
    return snapshot.textRevision;
}

struct Report
{
    uint64_t revision;
    bool ok;
    juce::String error;
};

class AutosaveWriterTest : public ::testing::Test
{
protected:
    std::vector<Report> takeReports()
    {
        const std::scoped_lock hold (reportLock);
        return reports;
    }

    bool waitUntilIdle()
    {
        return test::pumpUntil ([this] { return ! writer.isBusy(); });
    }

    test::TempDir dir;
    std::mutex reportLock;
    std::vector<Report> reports;
    // Last: its thread stops before what its reports go to.
    AutosaveWriter writer { [this] (uint64_t revision, bool ok, const juce::String& error)
                            {
                                const std::scoped_lock hold (reportLock);
                                reports.push_back ({ revision, ok, error });
                            } };
};

TEST_F (AutosaveWriterTest, BackgroundWritesReportTheirRevisionAndErrors)
{
    const auto file = dir.file ("a/autosave.cvtsong");
    writer.submit (jobFor (file, 7, 3));
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_EQ (revisionInFile (file), 7);

    const auto blocker = dir.file ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    writer.submit (jobFor (blocker.getChildFile ("autosave.cvtsong"), 8, 1));
    ASSERT_TRUE (waitUntilIdle());

    const auto seen = takeReports();
    ASSERT_EQ (seen.size(), 2u);
    EXPECT_EQ (seen[0].revision, 7u);
    EXPECT_TRUE (seen[0].ok);
    EXPECT_EQ (seen[1].revision, 8u);
    EXPECT_FALSE (seen[1].ok);
    EXPECT_EQ (seen[1].error, "Failed to create directory: " + blocker.getFullPathName());
}

TEST_F (AutosaveWriterTest, AnOlderQueuedSnapshotNeverLandsAfterANewerOne)
{
    const auto file = dir.file ("autosave.cvtsong");
    // Large snapshots, so that writes take a while and overlap the calls below.
    for (uint64_t round = 0; round < 20; ++round)
    {
        const uint64_t base = round * 10;
        writer.submit (jobFor (file, base + 1, 400));
        writer.submit (jobFor (file, base + 2, 400));
        juce::String error;
        ASSERT_TRUE (writer.writeNow (jobFor (file, base + 3, 10), error)) << error;
        EXPECT_EQ (revisionInFile (file), (int64_t) (base + 3));
        ASSERT_TRUE (waitUntilIdle());
        EXPECT_EQ (revisionInFile (file), (int64_t) (base + 3)) << "round " << round;
    }
}

TEST_F (AutosaveWriterTest, NothingWritesTheFileAgainAfterCancelPendingAndWait)
{
    const auto file = dir.file ("autosave.cvtsong");
    for (int round = 0; round < 20; ++round)
    {
        writer.submit (jobFor (file, (uint64_t) round + 1, 300));
        if (round % 2 == 0)
            juce::Thread::sleep (1);  // sometimes the write is already running
        writer.cancelPendingAndWait();
        file.deleteFile();
        juce::Thread::sleep (5);
        EXPECT_FALSE (writer.isBusy());
        EXPECT_FALSE (file.existsAsFile()) << "round " << round;
    }
}

TEST_F (AutosaveWriterTest, ShutdownFinishesTheRunningWriteAndRefusesNewOnes)
{
    const auto file = dir.file ("autosave.cvtsong");
    writer.submit (jobFor (file, 1, 300));
    juce::Thread::sleep (2);
    writer.shutdown();
    EXPECT_FALSE (writer.isBusy());
    const bool written = file.existsAsFile();
    if (written)
    {
        EXPECT_EQ (revisionInFile (file), 1);  // complete, never half-written
    }

    file.deleteFile();
    writer.submit (jobFor (file, 2, 1));
    juce::Thread::sleep (20);
    EXPECT_FALSE (file.existsAsFile());
}

} // namespace
} // namespace cvt::tunewright
