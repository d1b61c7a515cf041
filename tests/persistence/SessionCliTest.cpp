// tunewright-cli session check as a user runs it: what a session holds as
// JSON, the backup notice when the file was damaged, or the reader's sentence
// with exit status 2, within a bounded time and memory whatever the name
// points at.
#include "PersistenceTestSupport.h"

#include "support/BuiltWithSanitizer.h"
#include "support/TestAudio.h"

#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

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

    // The whole output is parsed as one JSON value, so a successful check must print nothing but
    // the JSON.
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
    // Two saves are needed: the second moves the two-line session into the backup and leaves the
    // three-line one in the file.
    ASSERT_TRUE (SessionSerializer::saveToFile (file, test::makeFullSnapshot (2, 1), error));
    ASSERT_TRUE (SessionSerializer::saveToFile (file, test::makeFullSnapshot (3, 1), error));
    // Cutting the last 40 characters removes the JSON's closing brackets, so the file no longer
    // parses and the two-line backup is read instead, as lineCount 2 shows.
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
    // Version 3 with no identity or app version, which is why the expected sentence says it names
    // no newer Tunewright.
    newer.replaceWithText (R"({"schemaVersion":3})");
    const auto garbage = dir.file ("garbage.twsession");
    garbage.replaceWithText ("not json");
    struct Case
    {
        juce::File file;
        juce::String message;
    };
    // A missing file, a newer version without an app name, and non-JSON all end with status 2 and
    // print only the reader's sentence.
    for (const auto& c : { Case { dir.file ("missing.twsession"), "Session file not found." },
                           Case { newer, "Damaged session file: its version field says 3, but it names no newer Tunewright that saved it." },
                           Case { garbage, "Invalid session JSON: 1:1: error: Expected '{' or '['" } })
    {
        const auto run = runCli ({ "session", "check", c.file.getFullPathName() });
        EXPECT_EQ (run.exitCode, 2);
        EXPECT_EQ (run.output.trim(), c.message);
    }
}

// What the kernel measured of one run of the command-line tool.
struct MeasuredRun
{
    int exitCode = -1;
    juce::String output;  // stdout and stderr
    double cpuSeconds = 0;
    double peakMegabytes = 0;
    bool finished = false;  // false: killed after the wait
};

// Spawns the tool with stdout and stderr both sent to outputFile, then polls wait4 every 10 ms. A
// child that has not exited by the deadline is killed and reaped, and the returned run keeps
// finished false, exitCode -1 and empty output. Otherwise the rusage from wait4 gives the child's
// CPU time and peak memory.
MeasuredRun runCliMeasured (const juce::StringArray& args, const juce::File& outputFile, int waitSeconds)
{
    std::vector<std::string> argv { test::builtProgram ("tunewright-cli").getFullPathName().toStdString() };
    for (const auto& a : args)
        argv.push_back (a.toStdString());
    // The pointers point into argv's strings, so argv must outlive the spawn; posix_spawn needs
    // the trailing nullptr.
    std::vector<char*> pointers;
    for (auto& a : argv)
        pointers.push_back (a.data());
    pointers.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // O_TRUNC clears the file on each run, since every case below reuses the same output file.
    posix_spawn_file_actions_addopen (&actions, 1, outputFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Descriptor 2 becomes a copy of 1, so the sentences the tool writes to stderr land in the
    // same file.
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    pid_t child = -1;
    MeasuredRun run;
    const int spawned = ::posix_spawn (&child, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    // A spawn that fails leaves run as default-constructed, with finished false.
    if (spawned != 0)
        return run;

    int status = 0;
    rusage usage {};
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) waitSeconds * 1000;
    // wait4 with WNOHANG returns 0 while the child is still running.
    while (::wait4 (child, &status, WNOHANG, &usage) == 0)
    {
        if (juce::Time::getMillisecondCounter() > deadline)
        {
            ::kill (child, SIGKILL);
            ::wait4 (child, &status, 0, &usage);
            return run;
        }
        juce::Thread::sleep (10);
    }
    run.finished = true;
    // A child ended by a signal rather than by exit gets exitCode -1.
    run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    run.output = outputFile.loadFileAsString();
    // User plus system time: 1 s 500000 µs user and 0 s 250000 µs system give 1.75 s.
    run.cpuSeconds = (double) usage.ru_utime.tv_sec + (double) usage.ru_stime.tv_sec
                     + ((double) usage.ru_utime.tv_usec + (double) usage.ru_stime.tv_usec) / 1.0e6;
    // Dividing by 1024 reads ru_maxrss as kilobytes, so 524288 becomes 512 MB.
    run.peakMegabytes = (double) usage.ru_maxrss / 1024.0;
    return run;
}

// A session just under the reader's limit whose one line holds many words to
// be searched for in a long text: the costliest shape the reader accepts.
juce::String costliestAcceptedSession()
{
    juce::MemoryOutputStream out;
    out << "{\"schemaVersion\":2,\"lines\":[{\"text\":\"";
    // One million copies of the 8-byte "abcdefg " make 8,000,000 bytes of line text.
    for (int i = 0; i < 1000000; ++i)
        out << "abcdefg ";
    out << "\",\"words\":[";
    // Each 19-byte word entry is added until the file is within 4096 bytes of 16 MiB. Since
    // "abcdefx" differs from "abcdefg" in its last letter, none of these words occurs in the text.
    while (out.getDataSize() < 16 * 1024 * 1024 - 4096)
        out << "{\"text\":\"abcdefx\"},";
    // The final "{}" closes the list without a trailing comma, so the JSON stays valid.
    out << "{}]}]}";
    return out.toString();
}

// The goal for any file handed to the reader: at most 2 s of CPU and 512 MB,
// and a sentence, whatever the name points at. The process is measured by
// the kernel; a run that has not ended after 60 s is killed and fails.
TEST (SessionCli, HostileFilesEndWithinTheGoalWithASentence)
{
    test::TempDir dir;
    const auto pipe = dir.file ("pipe.twsession");
    // mkfifo makes a named pipe that has no writer.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto zeroLink = dir.file ("zero.twsession");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zeroLink, false));
    const auto huge = dir.file ("huge.twsession");
    {
        // A real session padded to 63 MB with a long text.
        auto json = SessionSerializer::toJson (test::makeFullSnapshot (2, 2));
        // Dropping everything from the last '}' reopens the top-level object, so the padding
        // becomes one more key in a still-valid object.
        json = json.dropLastCharacters (json.length() - json.lastIndexOfChar ('}')) + ",\"padding\":\"";
        juce::FileOutputStream out (huge);
        ASSERT_TRUE (out.openedOk());
        out << json;
        // 63 × 1024 chunks of 1024 bytes make 63 MiB, which is the "63.0 MB" in the expected
        // refusal.
        for (int i = 0; i < 63 * 1024; ++i)
            out << juce::String::repeatedString ("x", 1024);
        out << "\"}";
    }
    const auto large = dir.file ("large.twsession");
    {
        auto snapshot = test::makeFullSnapshot (15000, 5000);  // about 14 MB: a realistic session near the limit
        juce::String error;
        ASSERT_TRUE (SessionSerializer::saveToFile (large, snapshot, error)) << error;
        // This makes sure the case really lies above 10 MB, below the 16 MB limit.
        ASSERT_GT (large.getSize(), 10 * 1024 * 1024);
    }
    const auto costly = dir.file ("costly.twsession");
    ASSERT_TRUE (costly.replaceWithText (costliestAcceptedSession()));

    struct Case
    {
        juce::File file;
        int exitCode;
        juce::String output;  // the whole output for a refusal, else what it begins with
    };
    // Refusals are compared whole after trimming; accepted files are only checked to begin with
    // '{'.
    const Case cases[] = {
        { juce::File ("/dev/zero"), 2, "/dev/zero is a device, not a session file." },
        { juce::File ("/dev/urandom"), 2, "/dev/urandom is a device, not a session file." },
        { zeroLink, 2, zeroLink.getFullPathName() + " is a device, not a session file." },
        { pipe, 2, pipe.getFullPathName() + " is a pipe, not a session file." },
        { huge, 2, huge.getFullPathName() + " is too large for a session file (63.0 MB; at most 16.0 MB)." },
        { large, 0, "{" },
        { costly, 0, "{" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFullPathName());
        const auto run = runCliMeasured ({ "session", "check", c.file.getFullPathName() }, dir.file ("output.txt"), 60);
        // ASSERT ends the test at the first run that had to be killed.
        ASSERT_TRUE (run.finished) << "still running after 60 s";
        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        if (c.exitCode == 0)
            EXPECT_TRUE (run.output.startsWith (c.output)) << run.output;
        else
            EXPECT_EQ (run.output.trim(), c.output);
        // CPU and memory limits are checked only when no sanitizer is built in; the figures are
        // printed either way.
        if (! test::builtWithSanitizer)
        {
            EXPECT_LE (run.cpuSeconds, 2.0);
            EXPECT_LE (run.peakMegabytes, 512.0);
        }
        std::cout << "[          ] " << c.file.getFileName() << ": " << run.cpuSeconds << " s CPU, " << run.peakMegabytes << " MB\n";
    }
}

// Wrong usage exits with 1, apart from the 2 used for unreadable input: a missing subcommand, a
// missing path, an unknown subcommand and an extra argument.
TEST (SessionCli, WrongUsageIsNotAnInputError)
{
    EXPECT_EQ (runCli ({ "session" }).exitCode, 1);
    EXPECT_EQ (runCli ({ "session", "check" }).exitCode, 1);
    EXPECT_EQ (runCli ({ "session", "repair", "x" }).exitCode, 1);
    EXPECT_EQ (runCli ({ "session", "check", "a", "b" }).exitCode, 1);
}
} // namespace
} // namespace cvt::tunewright
