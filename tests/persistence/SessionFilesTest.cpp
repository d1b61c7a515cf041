// Session files on disk: the backup kept beside a session, loading that falls
// back to it when the file is missing, damaged or no session file at all, a
// newer Tunewright's session kept aside, and writes that fail (a folder that
// cannot be made, a full disk, a name taken by a folder) without ever leaving
// a half-written file or losing the previous one.
#include "PersistenceTestSupport.h"

#include "persistence/AtomicFileWrite.h"
#include "support/TestAudio.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cvt::tunewright
{
namespace
{
SessionSnapshotData snapshotNumbered (int n)
{
    auto s = test::makeFullSnapshot (2, 2);
    s.playheadSample = n;
    return s;
}

int64_t savedNumber (const juce::File& file)
{
    SessionSnapshotData s;
    juce::String error;
    return SessionSerializer::loadFromFile (file, s, error) ? s.playheadSample : -1;
}

void save (const juce::File& file, const SessionSnapshotData& s)
{
    juce::String error;
    ASSERT_TRUE (SessionSerializer::saveToFile (file, s, error)) << error;
}

// Makes writes beyond a few bytes fail as on a full disk (EFBIG instead of
// ENOSPC, through the same failing write call), for this process only.
class FullDisk
{
public:
    explicit FullDisk (rlim_t bytes)
    {
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        getrlimit (RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        limited.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &limited);
    }
    ~FullDisk()
    {
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

private:
    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};

TEST (SessionFiles, SavingCreatesTheFolderAndWritesCrLfWithoutBom)
{
    test::TempDir dir;
    const auto file = dir.file ("a").getChildFile ("b").getChildFile ("session.twsession");
    save (file, snapshotNumbered (1));

    const auto bytes = test::bytesOf (file);
    const std::string text (static_cast<const char*> (bytes.getData()), bytes.getSize());
    ASSERT_FALSE (text.empty());
    EXPECT_EQ (text[0], '{');  // no byte-order mark
    size_t lineBreaks = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n')
        {
            ++lineBreaks;
            EXPECT_TRUE (i > 0 && text[i - 1] == '\r') << "bare LF at byte " << i;
        }
        else if (text[i] == '\r')
        {
            EXPECT_TRUE (i + 1 < text.size() && text[i + 1] == '\n') << "bare CR at byte " << i;
        }
    EXPECT_GT (lineBreaks, 10u);  // multi-line
    EXPECT_EQ (savedNumber (file), 1);
    EXPECT_TRUE (test::temporaryFilesIn (file.getParentDirectory()).isEmpty());
}

TEST (SessionFiles, TheBackupHoldsTheVersionEachSaveReplaced)
{
    test::TempDir dir;
    const auto file = dir.file ("song.twsession");
    const auto backup = SessionSerializer::getBackupFileFor (file);
    EXPECT_EQ (backup.getFullPathName(), file.getFullPathName() + ".bak");

    save (file, snapshotNumbered (1));
    EXPECT_FALSE (backup.exists());
    save (file, snapshotNumbered (2));
    EXPECT_EQ (savedNumber (backup), 1);
    save (file, snapshotNumbered (3));
    EXPECT_EQ (savedNumber (backup), 2);
    EXPECT_EQ (savedNumber (file), 3);
}

TEST (SessionFiles, AnUnreadableTargetIsReplacedWithoutTouchingTheBackup)
{
    struct Case
    {
        const char* name;
        juce::String content;
    };
    const Case cases[] = {
        { "not JSON", "garbage{" },
        { "a version no Tunewright wrote", R"({"schemaVersion":3})" },
        { "an empty file", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        test::TempDir dir;
        const auto file = dir.file ("song.twsession");
        save (file, snapshotNumbered (1));
        save (file, snapshotNumbered (2));  // backup: 1
        file.replaceWithText (c.content);

        save (file, snapshotNumbered (3));
        EXPECT_EQ (savedNumber (file), 3);
        EXPECT_EQ (savedNumber (SessionSerializer::getBackupFileFor (file)), 1);
    }
}

// Damage of every kind: with a good backup the backup is loaded and the user is
// told; without one the reader's sentence comes back. Either way neither file
// on disk nor the caller's snapshot is changed by the failed load.
TEST (SessionFiles, DamagedFilesFallBackToTheBackupOrReportWhy)
{
    test::TempDir dir;
    const auto good = dir.file ("good.twsession");
    save (good, snapshotNumbered (5));
    const auto goodText = good.loadFileAsString();

    struct Case
    {
        const char* name;
        juce::String content;
        juce::String errorWithoutBackup;
    };
    juce::MemoryBlock garbage;
    juce::Random random (7);
    for (int i = 0; i < 4096; ++i)
        garbage.append (std::array<uint8_t, 1> { (uint8_t) random.nextInt (256) }.data(), 1);
    const Case cases[] = {
        { "truncated", goodText.substring (0, goodText.length() / 2), "Invalid session JSON: " },
        { "cut after the first brace", "{", "Invalid session JSON: " },
        { "garbage", juce::String::createStringFromData (garbage.getData(), (int) garbage.getSize()), "Invalid session JSON: " },
        { "empty", "", "Invalid session JSON: the text is empty." },
        { "an array instead of an object", "[1,2,3]", "Invalid session JSON: the top level is not an object." },
        { "a string instead of an object", "\"session\"", "Invalid session JSON: " },
        { "version missing", R"({"lines":[]})", "Damaged session file: it has no version field." },
        { "version garbled", R"({"identity":{"schemaVersion":"garbled"}})",
          "Damaged session file: its version field holds no valid version (\"garbled\")." },
        { "version negative", R"({"schemaVersion":-2})", "Damaged session file: its version field holds no valid version (-2)." },
        { "one bit flipped: version 2 reads 3", goodText.replace ("\"schemaVersion\": 2", "\"schemaVersion\": 3"),
          "Damaged session file: its version field says 3, but it was saved by Tunewright 0.1.9, which writes version 2 at most." },
        { "nested without end", juce::String::repeatedString ("[", 100000), "Invalid session JSON: nesting is deeper" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = dir.file (juce::String (c.name).replaceCharacter (' ', '_') + ".twsession");
        file.replaceWithText (c.content);
        const auto damagedBytes = test::bytesOf (file);

        auto snapshot = snapshotNumbered (99);
        const auto before = snapshot;
        bool recovered = true;
        juce::String error;
        EXPECT_FALSE (SessionSerializer::loadFromFileWithRecovery (file, snapshot, recovered, error));
        EXPECT_FALSE (recovered);
        EXPECT_TRUE (error.startsWith (c.errorWithoutBackup)) << error;
        test::expectSameSnapshot (snapshot, before);

        const auto backup = SessionSerializer::getBackupFileFor (file);
        good.copyFileTo (backup);
        error = {};
        ASSERT_TRUE (SessionSerializer::loadFromFileWithRecovery (file, snapshot, recovered, error));
        EXPECT_TRUE (recovered);
        EXPECT_EQ (error, "Recovered session from previous valid backup (" + backup.getFileName() + ").");
        EXPECT_EQ (snapshot.playheadSample, 5);
        EXPECT_EQ (test::bytesOf (file), damagedBytes);
        EXPECT_EQ (test::bytesOf (backup), test::bytesOf (good));
    }
}

TEST (SessionFiles, RecoveryRules)
{
    test::TempDir dir;
    const auto file = dir.file ("s.twsession");
    const auto backup = SessionSerializer::getBackupFileFor (file);
    SessionSnapshotData s;
    bool recovered = false;
    juce::String error;

    // Missing file, no backup.
    EXPECT_FALSE (SessionSerializer::loadFromFileWithRecovery (file, s, recovered, error));
    EXPECT_EQ (error, "Session file not found.");
    EXPECT_FALSE (SessionSerializer::loadFromFile (file, s, error));
    EXPECT_EQ (error, "Session file not found.");

    // Missing file, good backup.
    save (backup, snapshotNumbered (4));
    EXPECT_TRUE (SessionSerializer::loadFromFileWithRecovery (file, s, recovered, error));
    EXPECT_TRUE (recovered);
    EXPECT_EQ (error, "Recovered session from previous valid backup (s.twsession.bak).");
    EXPECT_EQ (s.playheadSample, 4);

    // A readable file never looks at the backup.
    save (file, snapshotNumbered (6));
    error = {};
    EXPECT_TRUE (SessionSerializer::loadFromFileWithRecovery (file, s, recovered, error));
    EXPECT_FALSE (recovered);
    EXPECT_TRUE (error.isEmpty());
    EXPECT_EQ (s.playheadSample, 6);

    // Damaged file and damaged backup: the file's own message.
    file.replaceWithText ("{\"schemaVersion\":2,");
    backup.replaceWithText ("nonsense");
    s = snapshotNumbered (77);
    EXPECT_FALSE (SessionSerializer::loadFromFileWithRecovery (file, s, recovered, error));
    EXPECT_TRUE (error.startsWith ("Invalid session JSON: ")) << error;
    EXPECT_EQ (s.playheadSample, 77);
}

// A session a newer Tunewright saved is never lost: loading keeps a copy
// before the backup is used (the autosave is deleted or replaced soon after),
// and saving over it keeps one before the file is replaced. The copy holds the
// file's bytes exactly, and is made once however often the file is met.
TEST (SessionFiles, ANewerTunewrightsSessionIsKeptAside)
{
    test::TempDir dir;
    const auto file = dir.file ("song.twsession");
    const auto backup = SessionSerializer::getBackupFileFor (file);
    const auto copy = dir.file ("song (newer Tunewright).twsession");
    EXPECT_EQ (SessionSerializer::getNewerTunewrightCopyFor (file), copy);
    const juce::String newer = R"({"identity":{"schemaVersion":3,"appVersion":"0.3.1"},"lines":[],"futureKey":"kept"})";
    const juce::String update = "This session was saved by a newer Tunewright (0.3.1, session version 3); this is Tunewright 0.2.0. "
                                "Update Tunewright to open it.";

    // Without a backup: nothing to open, the copy is made all the same.
    file.replaceWithText (newer);
    SessionSnapshotData s = snapshotNumbered (77);
    bool recovered = false;
    juce::String error;
    EXPECT_FALSE (SessionSerializer::loadFromFileWithRecovery (file, s, recovered, error));
    EXPECT_EQ (error, update + " A copy is kept as \"song (newer Tunewright).twsession\".");
    EXPECT_EQ (s.playheadSample, 77);
    EXPECT_EQ (test::bytesOf (copy), test::bytesOf (file));

    // With a backup: the backup opens, and the user learns where the file is.
    save (backup, snapshotNumbered (4));
    EXPECT_TRUE (SessionSerializer::loadFromFileWithRecovery (file, s, recovered, error));
    EXPECT_TRUE (recovered);
    EXPECT_EQ (error, "Recovered session from previous valid backup (song.twsession.bak). The file itself was saved by a "
                      "newer Tunewright (0.3.1) and is kept as \"song (newer Tunewright).twsession\".");
    EXPECT_EQ (s.playheadSample, 4);

    // Saving over it replaces the file and leaves copy and backup alone.
    juce::String notice;
    ASSERT_TRUE (SessionSerializer::saveToFile (file, snapshotNumbered (5), error, &notice)) << error;
    EXPECT_EQ (notice, "\"song.twsession\" was saved by a newer Tunewright (0.3.1) and is kept as \"song (newer Tunewright).twsession\".");
    EXPECT_EQ (savedNumber (file), 5);
    EXPECT_EQ (savedNumber (backup), 4);
    EXPECT_EQ (copy.loadFileAsString(), newer);
    EXPECT_EQ (dir.path().getNumberOfChildFiles (juce::File::findFiles), 3);

    // Another newer file under the same name gets a copy of its own.
    const juce::String other = R"({"identity":{"schemaVersion":4,"appVersion":"0.4.0"}})";
    file.replaceWithText (other);
    ASSERT_TRUE (SessionSerializer::saveToFile (file, snapshotNumbered (6), error, &notice)) << error;
    EXPECT_EQ (dir.file ("song (newer Tunewright 2).twsession").loadFileAsString(), other);
    EXPECT_EQ (copy.loadFileAsString(), newer);
}

// What stands where a session should be is answered at once: a pipe without a
// writer, a link to an endless device, a folder, a file too large to be one.
// With a good backup the backup opens; without one the sentence says what the
// name is.
TEST (SessionFiles, NamesThatAreNoSessionFileFallBackOrSayWhatTheyAre)
{
    test::TempDir dir;
    const auto pipe = dir.file ("pipe.twsession");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto zero = dir.file ("zero.twsession");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zero, false));
    const auto folder = dir.file ("folder.twsession");
    ASSERT_TRUE (folder.createDirectory());
    const auto huge = dir.file ("huge.twsession");
    {
        juce::FileOutputStream out (huge);
        ASSERT_TRUE (out.openedOk());
        out.setPosition (65 * 1024 * 1024);
        out.writeByte ('}');
    }
    struct Case
    {
        juce::File file;
        juce::String error;
    };
    const Case cases[] = {
        { pipe, pipe.getFullPathName() + " is a pipe, not a session file." },
        { zero, zero.getFullPathName() + " is a device, not a session file." },
        { folder, folder.getFullPathName() + " is a folder, not a session file." },
        { huge, huge.getFullPathName() + " is too large for a session file (65.0 MB; at most 16.0 MB)." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        SessionSnapshotData s = snapshotNumbered (77);
        juce::String error;
        EXPECT_FALSE (SessionSerializer::loadFromFile (c.file, s, error));
        EXPECT_EQ (error, c.error);
        bool recovered = true;
        EXPECT_FALSE (SessionSerializer::loadFromFileWithRecovery (c.file, s, recovered, error));
        EXPECT_EQ (error, c.error);
        EXPECT_EQ (s.playheadSample, 77);

        save (SessionSerializer::getBackupFileFor (c.file), snapshotNumbered (8));
        EXPECT_TRUE (SessionSerializer::loadFromFileWithRecovery (c.file, s, recovered, error));
        EXPECT_TRUE (recovered);
        EXPECT_EQ (s.playheadSample, 8);
    }
}

// A file that could not be opened again would lose the work at the next
// start; the previous file stays, and the user is told why.
TEST (SessionFiles, ASessionTheReaderWouldRefuseIsNotWritten)
{
    test::TempDir dir;
    const auto file = dir.file ("s.twsession");
    save (file, snapshotNumbered (1));
    const auto before = test::bytesOf (file);

    auto huge = snapshotNumbered (2);
    huge.document.lines.front().text = juce::String::repeatedString ("la ", 6 * 1024 * 1024);
    juce::String error;
    EXPECT_FALSE (SessionSerializer::saveToFile (file, huge, error));
    EXPECT_TRUE (error.startsWith ("The session is too large to save: it would be 18.")) << error;
    EXPECT_TRUE (error.endsWith (" MB, and sessions of up to 16.0 MB can be opened again.")) << error;
    EXPECT_EQ (test::bytesOf (file), before);
    EXPECT_FALSE (SessionSerializer::getBackupFileFor (file).exists());
    EXPECT_TRUE (test::temporaryFilesIn (dir.path()).isEmpty());
}

TEST (SessionFiles, AFolderThatCannotBeMadeFailsTheSave)
{
    test::TempDir dir;
    const auto blocker = dir.file ("not-a-folder");
    blocker.replaceWithText ("a file where the folder should be");
    const auto file = blocker.getChildFile ("deeper").getChildFile ("s.twsession");

    juce::String error;
    EXPECT_FALSE (SessionSerializer::saveToFile (file, snapshotNumbered (1), error));
    EXPECT_EQ (error, "Failed to create directory: " + file.getParentDirectory().getFullPathName());
    EXPECT_EQ (blocker.loadFileAsString(), "a file where the folder should be");

    UserSettingsData settings;
    EXPECT_FALSE (SessionSerializer::saveUserSettings (blocker.getChildFile ("settings.json"), settings, error));
    EXPECT_EQ (error, "Failed to create directory: " + blocker.getFullPathName());
}

TEST (SessionFiles, AFullDiskKeepsThePreviousFileAndLeavesNoTemporary)
{
    test::TempDir dir;
    const auto file = dir.file ("s.twsession");
    save (file, snapshotNumbered (1));
    save (file, snapshotNumbered (2));  // now there is a backup as well
    const auto fileBytes = test::bytesOf (file);
    const auto backupBytes = test::bytesOf (SessionSerializer::getBackupFileFor (file));

    juce::String error;
    bool saved = true;
    {
        const FullDisk full (100);
        saved = SessionSerializer::saveToFile (file, snapshotNumbered (3), error);
    }
    EXPECT_FALSE (saved);
    // The backup write comes first and fails the same way; the session is then not touched.
    EXPECT_TRUE (error.startsWith ("Failed to preserve recoverable backup version (s.twsession.bak): Failed to write temporary file: "
                                   + dir.path().getFullPathName() + "/.s.twsession.bak.tmp."))
        << error;
    EXPECT_EQ (test::bytesOf (file), fileBytes);
    EXPECT_EQ (test::bytesOf (SessionSerializer::getBackupFileFor (file)), backupBytes);
    EXPECT_TRUE (test::temporaryFilesIn (dir.path()).isEmpty()) << test::temporaryFilesIn (dir.path()).joinIntoString (" ");

    // Without a readable session to back up, the write of the session itself fails.
    const auto fresh = dir.file ("fresh.twsession");
    fresh.replaceWithText ("old, unreadable but the user's");
    {
        const FullDisk full (100);
        saved = SessionSerializer::saveToFile (fresh, snapshotNumbered (4), error);
    }
    EXPECT_FALSE (saved);
    const auto temporaryName = error.fromFirstOccurrenceOf (dir.path().getFullPathName() + "/", false, false);
    EXPECT_TRUE (error.startsWith ("Failed to write temporary file: ")) << error;
    EXPECT_TRUE (temporaryName.startsWith (".fresh.twsession.tmp.")) << error;
    EXPECT_EQ (temporaryName.length(), juce::String (".fresh.twsession.tmp.").length() + 8);
    EXPECT_TRUE (temporaryName.getLastCharacters (8).containsOnly ("0123456789abcdef")) << temporaryName;
    EXPECT_EQ (fresh.loadFileAsString(), "old, unreadable but the user's");
    EXPECT_TRUE (test::temporaryFilesIn (dir.path()).isEmpty());
}

TEST (SessionFiles, ANameTakenByAFolderFailsTheRename)
{
    test::TempDir dir;
    const auto file = dir.file ("s.twsession");
    ASSERT_TRUE (file.createDirectory());
    ASSERT_TRUE (file.getChildFile ("inside").replaceWithText ("kept"));

    juce::String error;
    EXPECT_FALSE (writeTextFileAtomically (file, "{}", error));
    EXPECT_EQ (error, "Failed atomic rename to: " + file.getFullPathName());
    EXPECT_EQ (file.getChildFile ("inside").loadFileAsString(), "kept");
    EXPECT_TRUE (test::temporaryFilesIn (dir.path()).isEmpty());

    // A backup that cannot be written stops the save before the session is touched.
    const auto session = dir.file ("t.twsession");
    save (session, snapshotNumbered (1));
    const auto before = test::bytesOf (session);
    ASSERT_TRUE (SessionSerializer::getBackupFileFor (session).createDirectory());
    ASSERT_TRUE (SessionSerializer::getBackupFileFor (session).getChildFile ("inside").replaceWithText ("kept"));
    EXPECT_FALSE (SessionSerializer::saveToFile (session, snapshotNumbered (2), error));
    EXPECT_EQ (error, "Failed to preserve recoverable backup version (t.twsession.bak): Failed atomic rename to: "
                          + SessionSerializer::getBackupFileFor (session).getFullPathName());
    EXPECT_EQ (test::bytesOf (session), before);
}

TEST (SessionFiles, LineBreaksOfAnyKindBecomeCrLf)
{
    EXPECT_EQ (persistence::withCrLfLineBreaks ("a\nb\r\nc\rd\n\n"), "a\r\nb\r\nc\r\nd\r\n\r\n");
    EXPECT_EQ (persistence::withCrLfLineBreaks (""), "");
    EXPECT_EQ (persistence::withCrLfLineBreaks ("\r"), "\r\n");
}

TEST (SessionFiles, ReplacingAFileKeepsItsPermissions)
{
    test::TempDir dir;
    const auto file = dir.file ("private.twsession");
    save (file, snapshotNumbered (1));
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0600), 0);
    save (file, snapshotNumbered (2));
    struct stat info {};
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600u);
}

TEST (SessionFiles, DefaultLocations)
{
    const auto settings = SessionSerializer::getDefaultUserSettingsFile();
    const auto autosave = SessionSerializer::getDefaultAutosaveFile();
    EXPECT_EQ (settings.getFileName(), "settings.json");
    EXPECT_EQ (autosave.getFileName(), "autosave.cvtsong");
    EXPECT_EQ (settings.getParentDirectory(), autosave.getParentDirectory());
    EXPECT_EQ (settings.getParentDirectory().getFileName(), "Tunewright");
    EXPECT_EQ (settings.getParentDirectory().getParentDirectory().getFileName(), "Corvantis");
    EXPECT_TRUE (settings.isAChildOf (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)));
}
} // namespace
} // namespace cvt::tunewright
