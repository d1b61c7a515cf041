// The one reader of stored files: whatever a name points at, it answers at
// once, reads only regular files, and never more than the limit or than the
// file held when it was opened.
#include "platform/RegularFile.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cvt::tunewright
{
namespace
{
using platform::RegularFileStatus;

juce::File linkTo (const juce::File& link, const char* target)
{
    std::filesystem::create_symlink (target, link.getFullPathName().toStdString());
    return link;
}

// A listening UNIX socket bound to a name in the folder; closed with the object.
struct BoundSocket
{
    explicit BoundSocket (const juce::File& file)
    {
        fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        file.getFullPathName().copyToUTF8 (address.sun_path, sizeof (address.sun_path));
        bound = ::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0;
    }
    ~BoundSocket() { ::close (fd); }
    int fd = -1;
    bool bound = false;
};

TEST (RegularFile, EveryKindOfNameIsAnsweredAtOnceWithASentence)
{
    test::TempDir dir;
    const auto regular = dir.file ("song.twsession");
    ASSERT_TRUE (regular.replaceWithText ("{\"schemaVersion\":2}"));
    dir.file ("folder").createDirectory();
    ASSERT_EQ (::mkfifo (dir.file ("pipe").getFullPathName().toRawUTF8(), 0600), 0);  // no writer will ever come
    const BoundSocket socket (dir.file ("socket"));
    ASSERT_TRUE (socket.bound);
    const auto sparse = dir.file ("huge");
    ASSERT_TRUE (sparse.create());
    std::filesystem::resize_file (sparse.getFullPathName().toStdString(), 70 * 1024 * 1024);

    struct Case
    {
        juce::File file;
        RegularFileStatus status;
        const char* sentence;  // with "NAME" for the name shown
    };
    const Case cases[] {
        { regular, RegularFileStatus::ok, "" },
        { linkTo (dir.file ("link to song"), regular.getFullPathName().toRawUTF8()), RegularFileStatus::ok, "" },
        { dir.file ("missing"), RegularFileStatus::missing, "NAME does not exist." },
        { linkTo (dir.file ("dangling"), "/nonexistent/target"), RegularFileStatus::missing, "NAME does not exist." },
        { dir.file ("folder"), RegularFileStatus::folder, "NAME is a folder, not a session file." },
        { dir.file ("pipe"), RegularFileStatus::pipe, "NAME is a pipe, not a session file." },
        { dir.file ("socket"), RegularFileStatus::socket, "NAME is a socket, not a session file." },
        { juce::File ("/dev/zero"), RegularFileStatus::device, "NAME is a device, not a session file." },
        { linkTo (dir.file ("zero.twsession"), "/dev/zero"), RegularFileStatus::device, "NAME is a device, not a session file." },
        { linkTo (dir.file ("random.twsession"), "/dev/urandom"), RegularFileStatus::device, "NAME is a device, not a session file." },
        { sparse, RegularFileStatus::tooLarge, "NAME is too large for a session file (70.0 MB; at most 16.0 MB)." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFullPathName());
        const auto read = platform::readRegularFile (c.file, 16 * 1024 * 1024);
        EXPECT_EQ (read.status, c.status);
        const auto sentence = platform::refusalSentence ("NAME", read, "a session file", 16 * 1024 * 1024);
        EXPECT_EQ (sentence, c.sentence);
        if (c.status == RegularFileStatus::ok)
            EXPECT_EQ (read.bytes, "{\"schemaVersion\":2}");
        else
            EXPECT_TRUE (read.bytes.empty());

        platform::RegularFileRead opened;
        const auto stream = platform::openRegularFile (c.file, 16 * 1024 * 1024, opened);
        EXPECT_EQ (opened.status, c.status);
        EXPECT_EQ (stream != nullptr, c.status == RegularFileStatus::ok);
    }
}

// Root is not stopped by permissions, so as root the reading is done by a
// child that has become nobody.
TEST (RegularFile, AFileThatCannotBeOpenedSaysWhy)
{
    test::TempDir dir;
    const auto file = dir.file ("locked");
    ASSERT_TRUE (file.replaceWithText ("x"));
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0), 0);
    const auto sentenceFor = [&file]
    {
        const auto read = platform::readRegularFile (file, 100);
        return read.status == RegularFileStatus::unreadable
            && platform::refusalSentence ("\"locked\"", read, "a settings file", 100) == "Could not read \"locked\": permission denied.";
    };
    if (::geteuid() != 0)
    {
        EXPECT_TRUE (sentenceFor());
        return;
    }
    const pid_t child = ::fork();
    ASSERT_GE (child, 0);
    if (child == 0)
        ::_exit (::setgid (65534) == 0 && ::setuid (65534) == 0 && sentenceFor() ? 0 : 1);
    int status = 0;
    ::waitpid (child, &status, 0);
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
}

TEST (RegularFile, TheLimitIsInclusiveAndEmptyFilesAreRead)
{
    test::TempDir dir;
    const auto file = dir.file ("ten");
    ASSERT_TRUE (file.replaceWithText ("0123456789"));
    EXPECT_EQ (platform::readRegularFile (file, 10).bytes, "0123456789");
    const auto over = platform::readRegularFile (file, 9);
    EXPECT_EQ (over.status, RegularFileStatus::tooLarge);
    EXPECT_EQ (over.size, 10);

    const auto empty = dir.file ("empty");
    ASSERT_TRUE (empty.create());
    const auto read = platform::readRegularFile (empty, 0);
    EXPECT_EQ (read.status, RegularFileStatus::ok);
    EXPECT_TRUE (read.bytes.empty());
}

// A file that grows while it is read (another program appending to it) is
// read as it was when it was opened: the size then bounds every read.
TEST (RegularFile, TheStreamEndsWhereTheFileEndedWhenItWasOpened)
{
    test::TempDir dir;
    const auto file = dir.file ("growing");
    ASSERT_TRUE (file.replaceWithText ("0123456789"));
    platform::RegularFileRead opened;
    const auto stream = platform::openRegularFile (file, 1000, opened);
    ASSERT_NE (stream, nullptr);
    ASSERT_TRUE (file.appendText ("more that came later"));

    EXPECT_EQ (stream->getTotalLength(), 10);
    char buffer[64] {};
    EXPECT_EQ (stream->read (buffer, 4), 4);
    EXPECT_EQ (std::string (buffer, 4), "0123");
    EXPECT_TRUE (stream->setPosition (8));
    EXPECT_EQ (stream->read (buffer, 64), 2);
    EXPECT_EQ (std::string (buffer, 2), "89");
    EXPECT_TRUE (stream->isExhausted());
    EXPECT_EQ (stream->read (buffer, 64), 0);
    stream->setPosition (3);
    EXPECT_EQ (stream->readEntireStreamAsString(), "3456789");
}
} // namespace
} // namespace cvt::tunewright
