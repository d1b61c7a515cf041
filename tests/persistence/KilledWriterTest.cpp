// A writer killed with SIGKILL at random moments while it saves sessions,
// settings and cache entries in a loop never leaves a half-written file under a
// final name: after each of 200 kills every such file parses completely and
// holds either the last content that finished or the one being written.
#include "PersistenceTestSupport.h"

#include "persistence/AnalysisCache.h"
#include "support/TestAudio.h"

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>
#include <map>
#include <set>

namespace cvt::tunewright
{
namespace
{
enum Kind : char
{
    session = 's',
    settings = 'u',
    cacheEntry = 'c'
};

struct Paths
{
    juce::File session, settings, cache;
};

void report (int fd, char event, Kind kind, int64_t sequence)
{
    char line[64];
    const int length = std::snprintf (line, sizeof (line), "%c %c %lld\n", event, (char) kind, (long long) sequence);
    [[maybe_unused]] const auto written = ::write (fd, line, (size_t) length);  // one write: atomic on a pipe
}

struct Writer
{
    explicit Writer (const Paths& p) : paths (p), cache (p.cache) {}

    // Saves all three kinds once, reporting each write's begin (B), end (E) or
    // failure (F) on fd.
    void writeOnce (int64_t sequence, int fd)
    {
        juce::String error;
        snapshot.playheadSample = sequence;
        report (fd, 'B', session, sequence);
        report (fd, SessionSerializer::saveToFile (paths.session, snapshot, error) ? 'E' : 'F', session, sequence);

        UserSettingsData userSettings;
        userSettings.cacheBudgetMb = (int32_t) sequence;
        report (fd, 'B', settings, sequence);
        report (fd, SessionSerializer::saveUserSettings (paths.settings, userSettings, error) ? 'E' : 'F', settings, sequence);

        for (auto& chord : chords)
            chord.label = juce::String (sequence);
        report (fd, 'B', cacheEntry, sequence);
        report (fd, cache.storeChordAnalysis ("song", chords) ? 'E' : 'F', cacheEntry, sequence);
    }

    Paths paths;
    AnalysisCache cache;
    SessionSnapshotData snapshot = test::makeFullSnapshot (150, 100);  // large enough that kills land inside writes
    std::vector<ChordSegment> chords = std::vector<ChordSegment> (300);
};

// Runs in the forked child until it is killed.
[[noreturn]] void writeForever (Writer& writer, int64_t sequence, int fd)
{
    for (;; ++sequence)
        writer.writeOnce (sequence, fd);
}

// What a file may hold: the last write known to have finished, or any write
// begun since then whose end was not reported (a kill can fall between the
// rename and the report, so that write is complete on disk but unconfirmed).
struct Progress
{
    int64_t ended = -1;
    std::set<int64_t> unconfirmed;

    void begin (int64_t sequence) { unconfirmed.insert (sequence); }
    void end (int64_t sequence)
    {
        ended = sequence;
        unconfirmed.erase (unconfirmed.begin(), unconfirmed.upper_bound (sequence));
    }
    bool mayHold (int64_t sequence) const { return sequence == ended || unconfirmed.count (sequence) > 0; }
};

// Reads the child's reports until `lines` line breaks have arrived (or, with
// a negative count, until the pipe is closed by the child's death).
void readReports (int fd, juce::MemoryOutputStream& out, int lines)
{
    char c = 0;
    while (lines != 0 && ::read (fd, &c, 1) == 1)
    {
        out.writeByte (c);
        if (c == '\n')
            --lines;
    }
}

TEST (KilledWriter, NoHalfWrittenFileSurvivesSigkill)
{
    test::TempDir dir;
    const Paths paths { dir.file ("s.twsession"), dir.file ("settings.json"), dir.file ("cache") };
    std::map<char, Progress> progress;
    juce::Random random (20240601);
    int64_t nextSequence = 1;
    int killsInsideAWrite = 0;
    constexpr int kills = 200;

    // How long one round of writes takes on this machine's disk.
    int roundMicros = 0;
    {
        test::TempDir scratch;
        Writer writer ({ scratch.file ("s.twsession"), scratch.file ("settings.json"), scratch.file ("cache") });
        const int devNull = ::open ("/dev/null", O_WRONLY);
        writer.writeOnce (1, devNull);  // the first has no backup to write
        const auto start = juce::Time::getHighResolutionTicks();
        writer.writeOnce (2, devNull);
        roundMicros = (int) (juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1.0e6);
        ::close (devNull);
    }
    Writer writer (paths);

    for (int round = 0; round < kills; ++round)
    {
        int fds[2];
        ASSERT_EQ (::pipe (fds), 0);
        const pid_t child = ::fork();  // the writer and its session are built already: the child starts writing at once
        ASSERT_GE (child, 0);
        if (child == 0)
        {
            ::close (fds[0]);
            writeForever (writer, nextSequence, fds[1]);
        }
        ::close (fds[1]);
        // Kill after a random number of reports (up to two rounds of writes) and
        // a random fraction of one write, so that the kills fall everywhere
        // however fast this machine is at the moment.
        juce::MemoryOutputStream received;
        readReports (fds[0], received, random.nextInt (13));
        ::usleep ((useconds_t) random.nextInt (std::max (roundMicros / 3, 100)));
        ::kill (child, SIGKILL);
        int status = 0;
        ::waitpid (child, &status, 0);
        ASSERT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == SIGKILL);

        readReports (fds[0], received, -1);
        const auto reports = received.toString();
        ::close (fds[0]);
        for (const auto& line : juce::StringArray::fromLines (reports))
        {
            if (line.length() < 5)
                continue;  // the last line may be cut off by the kill
            const auto event = (char) line[0];
            const auto kind = (char) line[2];
            const auto sequence = (int64_t) line.substring (4).getLargeIntValue();
            ASSERT_NE (event, 'F') << "a write failed in the child: " << line;
            auto& p = progress[kind];
            if (event == 'B')
                p.begin (sequence);
            else
                p.end (sequence);
            nextSequence = std::max (nextSequence, sequence + 1);
        }
        const auto lastReport = juce::StringArray::fromLines (reports.trimEnd()).strings.getLast();
        if (lastReport.startsWithChar ('B'))
            ++killsInsideAWrite;

        SCOPED_TRACE ("after kill " + std::to_string (round));
        const auto expectOldOrNew = [&progress] (char kind, int64_t found) {
            const auto& p = progress[kind];
            EXPECT_TRUE (p.mayHold (found)) << "kind " << kind << " holds " << found << ", ended " << p.ended;
        };

        if (paths.session.exists())
        {
            SessionSnapshotData s;
            juce::String error;
            ASSERT_TRUE (SessionSerializer::loadFromFile (paths.session, s, error)) << error;
            expectOldOrNew (session, s.playheadSample);
            const auto backup = SessionSerializer::getBackupFileFor (paths.session);
            if (backup.exists())
            {
                SessionSnapshotData b;
                ASSERT_TRUE (SessionSerializer::loadFromFile (backup, b, error)) << error;
                EXPECT_LE (b.playheadSample, s.playheadSample);
            }
        }
        if (paths.settings.exists())
        {
            UserSettingsData u;
            juce::String error;
            ASSERT_TRUE (SessionSerializer::loadUserSettings (paths.settings, u, error)) << error;
            expectOldOrNew (settings, u.cacheBudgetMb);
        }
        AnalysisCache cache (paths.cache);
        if (paths.cache.getChildFile ("song.chords.json").exists())
        {
            std::vector<ChordSegment> chords;
            ASSERT_TRUE (cache.loadChordAnalysis ("song", chords));
            ASSERT_EQ (chords.size(), 300u);
            expectOldOrNew (cacheEntry, (int64_t) chords.front().label.getLargeIntValue());
        }
    }

    std::cout << "[          ] " << kills << " kills, " << killsInsideAWrite << " inside a write; sessions saved: "
              << progress[session].ended << ", round of writes: " << roundMicros << " us" << std::endl;
    // The kills did land inside writes, and the writers made progress between them.
    EXPECT_GT (killsInsideAWrite, 0);
    EXPECT_GT (progress[session].ended, 0);
    EXPECT_GT (progress[cacheEntry].ended, 0);
}
} // namespace
} // namespace cvt::tunewright
