// POSIX side of ModelManagerFiles.h: stat with nanosecond times, folder sync,
// flock-based download lock.
#include "analysis/ModelManagerFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace cvt::tunewright::modelfiles
{
namespace
{
juce::int64 nanoseconds (const struct timespec& t)
{
    return (juce::int64) t.tv_sec * 1'000'000'000 + (juce::int64) t.tv_nsec;
}
} // namespace

std::optional<FileSignature> readSignature (const juce::File& file)
{
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return std::nullopt;

    FileSignature signature;
    signature.device = (juce::uint64) info.st_dev;
    signature.inode = (juce::uint64) info.st_ino;
    signature.size = (juce::int64) info.st_size;
   #if JUCE_MAC
    signature.modifiedNs = nanoseconds (info.st_mtimespec);
    signature.changedNs = nanoseconds (info.st_ctimespec);
   #else
    signature.modifiedNs = nanoseconds (info.st_mtim);
    signature.changedNs = nanoseconds (info.st_ctim);
   #endif
    return signature;
}

juce::int64 wallClockNs()
{
    struct timespec now {};
    ::clock_gettime (CLOCK_REALTIME, &now);
    return nanoseconds (now);
}

void syncDirectory (const juce::File& dir)
{
    const int fd = ::open (dir.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync (fd);
    ::close (fd);
}

ExclusiveFileLock::ExclusiveFileLock (const juce::File& lockFile) : file (lockFile)
{
    const auto path = file.getFullPathName();
    // A holder removes the lock file when it is done; whoever opened the old
    // file meanwhile finds it gone from the path and tries again. Bounded,
    // since each retry means another holder finished in between.
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        const int fd = ::open (path.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        if (::flock (fd, LOCK_EX | LOCK_NB) != 0)
        {
            ::close (fd);
            heldElsewhere = true;
            return;
        }

        struct stat opened {};
        struct stat atPath {};
        if (::fstat (fd, &opened) == 0 && ::stat (path.toRawUTF8(), &atPath) == 0
            && opened.st_dev == atPath.st_dev && opened.st_ino == atPath.st_ino)
        {
            descriptor = fd;
            return;
        }
        ::close (fd);
    }
}

ExclusiveFileLock::~ExclusiveFileLock()
{
    if (descriptor < 0)
        return;
    // Removed while still locked, so nobody can lock the old file and believe it current.
    ::unlink (file.getFullPathName().toRawUTF8());
    ::close (descriptor);
}

} // namespace cvt::tunewright::modelfiles
