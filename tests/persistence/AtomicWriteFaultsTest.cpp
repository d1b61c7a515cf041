// Crash and failure injection in the manner of SQLite's crash tests: the
// writer of every stored file (a session with its backup, the first autosave,
// the settings, a cache entry, a newer Tunewright's session kept aside before
// it is replaced) is killed before each system call of its atomic writes, or
// that call is made to fail as on a full disk, a read-only folder or a refused
// rename. After each, the next read finds the old content or the new, never
// less, and no temporary file remains once stale ones are swept. Then the same
// writers meet a real full disk and a real read-only folder: a small tmpfs in
// a mount namespace of their own.
#include "PersistenceTestSupport.h"

#include "persistence/AnalysisCache.h"
#include "persistence/AtomicFileWrite.h"
#include "persistence/StaleTemporaryFiles.h"
#include "support/TestAudio.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <iostream>

namespace cvt::tunewright
{
namespace
{
using persistence::AtomicWriteStep;

// The seam takes a plain function: the plan lives here.
struct FaultPlan
{
    int calls = 0;
    int at = -1;           // the call (0-based) that is struck
    bool kill = false;     // else that step fails
    bool struck = false;
};
FaultPlan plan;

bool injectFault (AtomicWriteStep)
{
    if (plan.calls++ != plan.at)
        return true;
    plan.struck = true;
    if (plan.kill)
        ::_exit (99);
    return false;
}

struct InstalledFaults
{
    InstalledFaults (int at, bool kill)
    {
        plan = { 0, at, kill, false };
        persistence::setAtomicWriteFaultsForTests (injectFault);
    }
    ~InstalledFaults() { persistence::setAtomicWriteFaultsForTests (nullptr); }
};

constexpr int64_t gone = -1;  // no such file, or one that cannot be read

// One writer of a stored file: the state it starts from, the write of the
// next content, and what the files hold afterwards.
struct Writer
{
    const char* name;
    std::function<void (const juce::File& folder)> setUp;
    std::function<bool (const juce::File& folder, juce::String& error)> write;
    // Every stored file of this writer and what it holds (a number, or gone);
    // the check says whether that combination is a state the writer may leave.
    std::function<std::vector<int64_t> (const juce::File& folder)> read;
    std::function<bool (const std::vector<int64_t>& held, bool finished)> allowed;
    const char* target;  // the name of the file whose temporaries the sweep removes
};

int64_t sessionNumber (const juce::File& file)
{
    SessionSnapshotData s;
    juce::String error;
    return SessionSerializer::loadFromFile (file, s, error) ? s.playheadSample : gone;
}

bool saveSession (const juce::File& file, int64_t n, juce::String& error)
{
    auto s = test::makeFullSnapshot (40, 20);  // tens of kilobytes: the halves of a write are real
    s.playheadSample = n;
    return SessionSerializer::saveToFile (file, s, error);
}

std::vector<ChordSegment> chordsNumbered (int64_t n)
{
    std::vector<ChordSegment> chords (200);
    for (auto& chord : chords)
        chord.label = juce::String (n);
    return chords;
}

const juce::String newerSession = R"({"identity":{"schemaVersion":3,"appVersion":"0.9.0"},"lines":[],"future":")"
                                  + juce::String::repeatedString ("n", 20000) + "\"}";

std::vector<Writer> writers()
{
    std::vector<Writer> list;

    // A saved session replaced: the backup takes the old version first.
    list.push_back ({ "session",
                      [] (const juce::File& d) {
                          juce::String e;
                          saveSession (d.getChildFile ("s.twsession"), 1, e);
                          saveSession (d.getChildFile ("s.twsession"), 2, e);
                      },
                      [] (const juce::File& d, juce::String& e) { return saveSession (d.getChildFile ("s.twsession"), 3, e); },
                      [] (const juce::File& d) {
                          return std::vector<int64_t> { sessionNumber (d.getChildFile ("s.twsession")),
                                                        sessionNumber (d.getChildFile ("s.twsession.bak")) };
                      },
                      [] (const std::vector<int64_t>& h, bool finished) {
                          if (finished)
                              return h[0] == 3 && h[1] == 2;
                          return (h[0] == 2 && (h[1] == 1 || h[1] == 2)) || (h[0] == 3 && h[1] == 2);
                      },
                      "s.twsession" });

    // The first autosave of a run: there was nothing before it.
    list.push_back ({ "first autosave", [] (const juce::File&) {},
                      [] (const juce::File& d, juce::String& e) { return saveSession (d.getChildFile ("autosave.cvtsong"), 7, e); },
                      [] (const juce::File& d) {
                          return std::vector<int64_t> { d.getChildFile ("autosave.cvtsong").exists()
                                                            ? sessionNumber (d.getChildFile ("autosave.cvtsong"))
                                                            : int64_t { -2 } };
                      },
                      [] (const std::vector<int64_t>& h, bool finished) { return finished ? h[0] == 7 : (h[0] == -2 || h[0] == 7); },
                      "autosave.cvtsong" });

    list.push_back ({ "settings",
                      [] (const juce::File& d) {
                          UserSettingsData u;
                          u.cacheBudgetMb = 100;
                          juce::String e;
                          SessionSerializer::saveUserSettings (d.getChildFile ("settings.json"), u, e);
                      },
                      [] (const juce::File& d, juce::String& e) {
                          UserSettingsData u;
                          u.cacheBudgetMb = 200;
                          u.audioDeviceConfig = juce::String::repeatedString ("<device/>", 2000);
                          return SessionSerializer::saveUserSettings (d.getChildFile ("settings.json"), u, e);
                      },
                      [] (const juce::File& d) {
                          UserSettingsData u;
                          juce::String e;
                          return std::vector<int64_t> { SessionSerializer::loadUserSettings (d.getChildFile ("settings.json"), u, e)
                                                            ? int64_t { u.cacheBudgetMb }
                                                            : gone };
                      },
                      [] (const std::vector<int64_t>& h, bool finished) { return finished ? h[0] == 200 : (h[0] == 100 || h[0] == 200); },
                      "settings.json" });

    list.push_back ({ "cache entry",
                      [] (const juce::File& d) { AnalysisCache (d).storeChordAnalysis ("song", chordsNumbered (1)); },
                      [] (const juce::File& d, juce::String& e) {
                          const bool ok = AnalysisCache (d).storeChordAnalysis ("song", chordsNumbered (2));
                          e = ok ? "" : "the store failed";  // a cache miss is the cache's only sentence
                          return ok;
                      },
                      [] (const juce::File& d) {
                          std::vector<ChordSegment> chords;
                          return std::vector<int64_t> { AnalysisCache (d).loadChordAnalysis ("song", chords) && chords.size() == 200
                                                            ? (int64_t) chords.front().label.getLargeIntValue()
                                                            : gone };
                      },
                      [] (const std::vector<int64_t>& h, bool finished) { return finished ? h[0] == 2 : (h[0] == 1 || h[0] == 2); },
                      "song.chords.json" });

    // A newer Tunewright's session replaced: its copy is written first, and the
    // file is never replaced before the copy is complete.
    list.push_back ({ "newer session kept aside",
                      [] (const juce::File& d) { d.getChildFile ("n.twsession").replaceWithText (newerSession); },
                      [] (const juce::File& d, juce::String& e) { return saveSession (d.getChildFile ("n.twsession"), 5, e); },
                      [] (const juce::File& d) {
                          const auto main = d.getChildFile ("n.twsession");
                          const auto copy = d.getChildFile ("n (newer Tunewright).twsession");
                          return std::vector<int64_t> {
                              main.loadFileAsString() == newerSession ? int64_t { 0 } : sessionNumber (main),
                              ! copy.exists() ? int64_t { -2 } : copy.loadFileAsString() == newerSession ? int64_t { 0 } : gone
                          };
                      },
                      [] (const std::vector<int64_t>& h, bool finished) {
                          if (finished)
                              return h[0] == 5 && h[1] == 0;
                          return (h[0] == 0 && (h[1] == -2 || h[1] == 0)) || (h[0] == 5 && h[1] == 0);
                      },
                      "n.twsession" });
    return list;
}

juce::String describe (const std::vector<int64_t>& held)
{
    juce::StringArray parts;
    for (auto n : held)
        parts.add (juce::String (n));
    return parts.joinIntoString (", ");
}

// How many steps one write of this writer takes.
int stepsOf (const Writer& w)
{
    test::TempDir dir;
    w.setUp (dir.path());
    const InstalledFaults counting (-1, false);
    juce::String error;
    EXPECT_TRUE (w.write (dir.path(), error)) << w.name << ": " << error;
    return plan.calls;
}

TEST (AtomicWriteFaults, AKillBeforeAnyStepLeavesTheOldOrTheNewFile)
{
    for (const auto& w : writers())
    {
        const int steps = stepsOf (w);
        EXPECT_GE (steps, 8) << w.name;  // at least one whole atomic write
        for (int at = 0; at < steps; ++at)
        {
            SCOPED_TRACE (juce::String (w.name) + ", killed before step " + juce::String (at));
            test::TempDir dir;
            w.setUp (dir.path());
            const pid_t child = ::fork();
            ASSERT_GE (child, 0);
            if (child == 0)
            {
                const InstalledFaults killing (at, true);
                juce::String error;
                w.write (dir.path(), error);
                ::_exit (0);  // not reached: the kill comes first
            }
            int status = 0;
            ::waitpid (child, &status, 0);
            ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 99) << "the child was not killed where planned";

            persistence::removeStaleTemporaryFiles (dir.path().getChildFile (w.target),
                                                    juce::Time::getCurrentTime() + juce::RelativeTime::seconds (2));
            const auto held = w.read (dir.path());
            EXPECT_TRUE (w.allowed (held, false)) << "holds " << describe (held);
            EXPECT_TRUE (test::temporaryFilesIn (dir.path()).isEmpty()) << test::temporaryFilesIn (dir.path()).joinIntoString (" ");
        }
    }
}

TEST (AtomicWriteFaults, AFailingStepLeavesTheOldFileASentenceAndNoTemporary)
{
    for (const auto& w : writers())
    {
        const int steps = stepsOf (w);
        for (int at = 0; at < steps; ++at)
        {
            SCOPED_TRACE (juce::String (w.name) + ", step " + juce::String (at) + " fails");
            test::TempDir dir;
            w.setUp (dir.path());
            bool written = false;
            juce::String error;
            {
                const InstalledFaults failing (at, false);
                written = w.write (dir.path(), error);
            }
            // Only the folder's flush and the end may fail unnoticed: the rename has happened.
            const auto held = w.read (dir.path());
            EXPECT_TRUE (w.allowed (held, written)) << "holds " << describe (held) << (written ? " after a write that succeeded" : "");
            EXPECT_TRUE (written || error.isNotEmpty());
            // No sweep: a failed write removes its own temporary file.
            EXPECT_TRUE (test::temporaryFilesIn (dir.path()).isEmpty()) << test::temporaryFilesIn (dir.path()).joinIntoString (" ");
        }
    }
}

// A child process of its own with a small tmpfs at folder, in a mount
// namespace nobody else sees (a user namespace too when not root). Exits 77
// when the system allows neither.
template <typename Body>
int inPrivateTmpfs (const juce::File& folder, const char* size, Body body)
{
    const pid_t child = ::fork();
    if (child == 0)
    {
        const auto uid = ::getuid();
        const auto gid = ::getgid();
        if (::unshare (CLONE_NEWNS | (uid == 0 ? 0 : CLONE_NEWUSER)) != 0)
            ::_exit (77);
        if (uid != 0)
        {
            const auto write = [] (const char* path, const std::string& text) {
                const int fd = ::open (path, O_WRONLY);
                const bool ok = fd >= 0 && ::write (fd, text.data(), text.size()) == (ssize_t) text.size();
                if (fd >= 0)
                    ::close (fd);
                return ok;
            };
            write ("/proc/self/setgroups", "deny");
            if (! write ("/proc/self/uid_map", "0 " + std::to_string (uid) + " 1")
                || ! write ("/proc/self/gid_map", "0 " + std::to_string (gid) + " 1"))
                ::_exit (77);
        }
        // Nothing mounted here may reach the rest of the system.
        if (::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", 0, (std::string ("size=") + size).c_str()) != 0)
            ::_exit (77);
        ::_exit (body() ? 0 : 1);
    }
    int status = 0;
    ::waitpid (child, &status, 0);
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

bool report (bool ok, const char* what)
{
    if (! ok)
        std::cerr << "failed: " << what << std::endl;
    return ok;
}

TEST (AtomicWriteFaults, ARealFullDiskLeavesEveryFileAsItWas)
{
    test::TempDir dir;
    const auto result = inPrivateTmpfs (dir.path(), "160k", [&dir] {
        const auto folder = dir.path();
        const auto session = folder.getChildFile ("s.twsession");
        juce::String error;
        bool ok = report (saveSession (session, 1, error), "the first save fits");
        UserSettingsData settings;
        settings.cacheBudgetMb = 100;
        ok = ok && report (SessionSerializer::saveUserSettings (folder.getChildFile ("settings.json"), settings, error), "settings fit");
        AnalysisCache cache (folder.getChildFile ("cache"));
        ok = ok && report (cache.storeChordAnalysis ("song", chordsNumbered (1)), "a cache entry fits");

        // Fill the disk, leaving less room than a session takes.
        {
            juce::FileOutputStream filler (folder.getChildFile ("filler"));
            const std::string block (4096, 'f');
            while (filler.write (block.data(), block.size()) && filler.getStatus().wasOk())
                filler.flush();
        }
        const auto sessionBefore = test::bytesOf (session);
        ok = ok && report (! saveSession (session, 2, error), "a save on a full disk fails");
        ok = ok && report (error.isNotEmpty(), "with a sentence");
        ok = ok && report (test::bytesOf (session) == sessionBefore && sessionNumber (session) == 1, "the session is as it was");
        settings.audioDeviceConfig = juce::String::repeatedString ("<device/>", 2000);
        settings.cacheBudgetMb = 200;
        ok = ok && report (! SessionSerializer::saveUserSettings (folder.getChildFile ("settings.json"), settings, error), "settings fail");
        UserSettingsData read;
        ok = ok && report (SessionSerializer::loadUserSettings (folder.getChildFile ("settings.json"), read, error) && read.cacheBudgetMb == 100,
                           "the settings are as they were");
        ok = ok && report (! cache.storeChordAnalysis ("song", chordsNumbered (2)), "a cache store fails");
        std::vector<ChordSegment> chords;
        ok = ok && report (cache.loadChordAnalysis ("song", chords) && chords.front().label == "1", "the entry is as it was");
        ok = ok && report (test::temporaryFilesIn (folder).isEmpty() && test::temporaryFilesIn (folder.getChildFile ("cache")).isEmpty(),
                           "no temporary file is left");
        return ok;
    });
    if (result == 77)
        GTEST_SKIP() << "no private mount namespace on this system";
    EXPECT_EQ (result, 0);
}

TEST (AtomicWriteFaults, ARealReadOnlyFolderRefusesTheSaveWithASentence)
{
    test::TempDir dir;
    const auto result = inPrivateTmpfs (dir.path(), "1m", [&dir] {
        const auto folder = dir.path();
        const auto session = folder.getChildFile ("s.twsession");
        juce::String error;
        bool ok = report (saveSession (session, 1, error) && saveSession (session, 2, error), "saves before");
        if (::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m") != 0)
            return report (false, "remounting read-only");
        ok = ok && report (! saveSession (session, 3, error), "a save in a read-only folder fails");
        ok = ok && report (error == "Failed to preserve recoverable backup version (s.twsession.bak): Failed to write temporary file: "
                                        + folder.getFullPathName() + "/.s.twsession.bak.tmp." + error.getLastCharacters (8),
                           "with the sentence of the backup write");
        ok = ok && report (sessionNumber (session) == 2 && sessionNumber (SessionSerializer::getBackupFileFor (session)) == 1,
                           "both files are as they were");
        return ok;
    });
    if (result == 77)
        GTEST_SKIP() << "no private mount namespace on this system";
    EXPECT_EQ (result, 0);
}
} // namespace
} // namespace cvt::tunewright
