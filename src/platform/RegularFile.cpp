// Bounded reading of regular files on POSIX. juce::FileInputStream opens
// pipes with a blocking open() and reads devices until they end, which
// /dev/zero never does; here the kind is checked before opening (stat) and
// again on the open descriptor (fstat), since the name may change in between.
#include "platform/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cvt::tunewright::platform
{

namespace
{
RegularFileStatus kindOf (mode_t mode)
{
    if (S_ISREG (mode))
        return RegularFileStatus::ok;
    if (S_ISDIR (mode))
        return RegularFileStatus::folder;
    if (S_ISFIFO (mode))
        return RegularFileStatus::pipe;
    if (S_ISSOCK (mode))
        return RegularFileStatus::socket;
    return RegularFileStatus::device;  // character and block devices
}

RegularFileRead failure (RegularFileStatus status, int error = 0)
{
    RegularFileRead read;
    read.status = status;
    read.systemError = error;
    return read;
}

// The descriptor of a regular file of at most maxBytes, or -1 with the reason.
int openChecked (const juce::File& file, int64_t maxBytes, RegularFileRead& read)
{
    const auto path = file.getFullPathName();
    struct stat info {};
    if (path.isEmpty() || ::stat (path.toRawUTF8(), &info) != 0)
    {
        const int error = path.isEmpty() ? ENOENT : errno;
        read = failure (error == ENOENT || error == ENOTDIR ? RegularFileStatus::missing : RegularFileStatus::unreadable, error);
        return -1;
    }
    if (const auto kind = kindOf (info.st_mode); kind != RegularFileStatus::ok)
    {
        read = failure (kind);
        return -1;
    }

    // O_NONBLOCK: should the name have become a pipe since the stat, the open
    // returns at once and the fstat below refuses it.
    int fd = -1;
    do
        fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
    {
        read = failure (errno == ENOENT ? RegularFileStatus::missing : RegularFileStatus::unreadable, errno);
        return -1;
    }
    if (::fstat (fd, &info) != 0)
    {
        read = failure (RegularFileStatus::unreadable, errno);
        ::close (fd);
        return -1;
    }
    if (const auto kind = kindOf (info.st_mode); kind != RegularFileStatus::ok)
    {
        read = failure (kind);
        ::close (fd);
        return -1;
    }
    read = {};
    read.size = static_cast<int64_t> (info.st_size);
    if (read.size > maxBytes)
    {
        read.status = RegularFileStatus::tooLarge;
        ::close (fd);
        return -1;
    }
    read.status = RegularFileStatus::ok;
    return fd;
}

// Reads up to size bytes at offset; fewer only at the file's end.
ssize_t readAt (int fd, char* data, size_t size, int64_t offset)
{
    size_t done = 0;
    while (done < size)
    {
        const auto got = ::pread (fd, data + done, size - done, static_cast<off_t> (offset + static_cast<int64_t> (done)));
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break;
        done += static_cast<size_t> (got);
    }
    return static_cast<ssize_t> (done);
}

class RegularFileStream final : public juce::InputStream
{
public:
    RegularFileStream (int descriptor, int64_t length) : fd (descriptor), total (length) {}
    ~RegularFileStream() override { ::close (fd); }

    juce::int64 getTotalLength() override { return total; }
    bool isExhausted() override { return position >= total; }
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        position = juce::jlimit<juce::int64> (0, total, newPosition);
        return true;
    }

    int read (void* destination, int maxBytes) override
    {
        const auto wanted = std::min<juce::int64> (std::max (maxBytes, 0), total - position);
        if (wanted <= 0)
            return 0;
        const auto got = readAt (fd, static_cast<char*> (destination), static_cast<size_t> (wanted), position);
        if (got <= 0)
        {
            position = total;  // an I/O error ends the stream
            return 0;
        }
        position += got;
        return static_cast<int> (got);
    }

private:
    const int fd;
    const juce::int64 total;
    juce::int64 position = 0;
};
} // namespace

RegularFileRead readRegularFile (const juce::File& file, int64_t maxBytes)
{
    RegularFileRead read;
    const int fd = openChecked (file, maxBytes, read);
    if (fd < 0)
        return read;

    // The size at opening bounds the read: a file that grows meanwhile is
    // read as it was, one that shrinks as far as it goes.
    read.bytes.resize (static_cast<size_t> (read.size));
    const auto got = readAt (fd, read.bytes.data(), read.bytes.size(), 0);
    const int error = errno;
    ::close (fd);
    if (got < 0)
        return failure (RegularFileStatus::unreadable, error);
    read.bytes.resize (static_cast<size_t> (got));
    return read;
}

std::unique_ptr<juce::InputStream> openRegularFile (const juce::File& file, int64_t maxBytes, RegularFileRead& status)
{
    const int fd = openChecked (file, maxBytes, status);
    if (fd < 0)
        return nullptr;
    return std::make_unique<RegularFileStream> (fd, status.size);
}

juce::String megabytesText (int64_t bytes)
{
    return juce::String (static_cast<double> (bytes) / (1024.0 * 1024.0), 1) + " MB";
}

juce::String refusalSentence (const juce::String& shownName, const RegularFileRead& read, const juce::String& expectedKind,
                              int64_t maxBytes)
{
    const auto notA = [&] (const char* what) { return shownName + " is " + what + ", not " + expectedKind + "."; };
    switch (read.status)
    {
        case RegularFileStatus::ok:
            return {};
        case RegularFileStatus::missing:
            return shownName + " does not exist.";
        case RegularFileStatus::folder:
            return notA ("a folder");
        case RegularFileStatus::pipe:
            return notA ("a pipe");
        case RegularFileStatus::socket:
            return notA ("a socket");
        case RegularFileStatus::device:
            return notA ("a device");
        case RegularFileStatus::tooLarge:
            return shownName + " is too large for " + expectedKind + " (" + megabytesText (read.size) + "; at most "
                 + megabytesText (maxBytes) + ").";
        case RegularFileStatus::unreadable:
            break;
    }
    return "Could not read " + shownName
         + (read.systemError != 0 ? ": " + juce::String (std::strerror (read.systemError)).toLowerCase() + "." : juce::String ("."));
}

} // namespace cvt::tunewright::platform
