// Atomic file replacement on POSIX. juce::File::moveFileTo deletes the target
// before renaming (a crash in between loses the file) and falls back to
// copying, and FileOutputStream reports a full disk only on some paths, so the
// write, flush and rename are done here with the system calls themselves.
#include "persistence/AtomicFileWrite.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cvt::tunewright
{

namespace persistence
{
namespace
{
std::atomic<AtomicWriteFaults> installedFaults { nullptr };

// False when an installed fault makes this step fail; errno is then what the
// system call would have set.
bool stepAllowed (AtomicWriteStep step, int failure)
{
    const auto faults = installedFaults.load (std::memory_order_relaxed);
    if (faults == nullptr || faults (step))
        return true;
    errno = failure;
    return false;
}

bool writeAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<size_t> (written);
    }
    return true;
}

// The rename is durable only once the folder's entry is on the disk too; a
// failure here does not undo the rename, so it is not reported.
void flushFolder (const juce::File& folder)
{
    if (! stepAllowed (AtomicWriteStep::flushFolder, EIO))
        return;
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
    {
        ::fsync (fd);
        ::close (fd);
    }
}

// Written in two halves, so that a crash or a full disk can be made to strike
// with part of the content on the disk.
bool writeContent (int fd, const char* data, size_t size)
{
    const size_t half = size / 2;
    return stepAllowed (AtomicWriteStep::writeHalf, ENOSPC) && writeAll (fd, data, half)
        && stepAllowed (AtomicWriteStep::writeRest, ENOSPC) && writeAll (fd, data + half, size - half);
}
} // namespace

void setAtomicWriteFaultsForTests (AtomicWriteFaults faults)
{
    installedFaults.store (faults);
}

AtomicWriteResult replaceFileAtomically (const juce::File& target, const juce::File& temporary,
                                         const void* data, size_t size)
{
    const auto targetPath = target.getFullPathName();
    const auto temporaryPath = temporary.getFullPathName();

    mode_t mode = 0666;  // narrowed by the umask, as for any new file
    struct stat existing {};
    const bool replacesFile = ::stat (targetPath.toRawUTF8(), &existing) == 0 && S_ISREG (existing.st_mode);
    if (replacesFile)
        mode = existing.st_mode & 07777;

    // O_EXCL: never write into a file another writer has open under the same name.
    const int fd = stepAllowed (AtomicWriteStep::open, EACCES)
                       ? ::open (temporaryPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode)
                       : -1;
    if (fd < 0)
        return errno == EEXIST ? AtomicWriteResult::temporaryExists : AtomicWriteResult::temporaryNotWritten;

    bool ok = writeContent (fd, static_cast<const char*> (data), size);
    if (ok && replacesFile)
        ::fchmod (fd, mode);  // the umask may have narrowed the bits of the file it replaces
    ok = ok && stepAllowed (AtomicWriteStep::flush, EIO) && ::fsync (fd) == 0;
    const bool closeAllowed = stepAllowed (AtomicWriteStep::close, EIO);
    ok = (::close (fd) == 0) && closeAllowed && ok;
    if (! ok)
    {
        ::unlink (temporaryPath.toRawUTF8());
        return AtomicWriteResult::temporaryNotWritten;
    }

    if (! stepAllowed (AtomicWriteStep::rename, EACCES) || ::rename (temporaryPath.toRawUTF8(), targetPath.toRawUTF8()) != 0)
    {
        ::unlink (temporaryPath.toRawUTF8());
        return AtomicWriteResult::notRenamed;
    }
    flushFolder (target.getParentDirectory());
    stepAllowed (AtomicWriteStep::done, 0);
    return AtomicWriteResult::written;
}

juce::String withCrLfLineBreaks (const juce::String& text)
{
    juce::MemoryOutputStream out (text.getNumBytesAsUTF8() + 64);
    const char* p = text.toRawUTF8();
    const char* runStart = p;
    for (; *p != 0; ++p)
    {
        if (*p != '\r' && *p != '\n')
            continue;
        out.write (runStart, static_cast<size_t> (p - runStart));
        out.write ("\r\n", 2);
        if (*p == '\r' && p[1] == '\n')
            ++p;
        runStart = p + 1;
    }
    out.write (runStart, static_cast<size_t> (p - runStart));
    return out.toUTF8();
}
} // namespace persistence

bool writeTextFileAtomically (const juce::File& file, const juce::String& text, juce::String& error)
{
    const auto content = persistence::withCrLfLineBreaks (text);
    return writeFileAtomically (file, content.toRawUTF8(), content.getNumBytesAsUTF8(), error);
}

bool writeFileAtomically (const juce::File& file, const void* data, size_t size, juce::String& error)
{
    const auto folder = file.getParentDirectory();
    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
    {
        error = "Failed to create directory: " + folder.getFullPathName();
        return false;
    }

    // A name can only be taken by a writer that died before its rename; a few
    // fresh names get past such leftovers.
    for (int attempt = 0;; ++attempt)
    {
        const auto temporary = folder.getChildFile ("." + file.getFileName() + ".tmp."
                                                    + juce::Uuid().toDashedString().substring (0, 8));
        switch (persistence::replaceFileAtomically (file, temporary, data, size))
        {
            case persistence::AtomicWriteResult::written:
                return true;
            case persistence::AtomicWriteResult::temporaryExists:
                if (attempt < 8)
                    continue;
                [[fallthrough]];
            case persistence::AtomicWriteResult::temporaryNotWritten:
                error = "Failed to write temporary file: " + temporary.getFullPathName();
                return false;
            case persistence::AtomicWriteResult::notRenamed:
                error = "Failed atomic rename to: " + file.getFullPathName();
                return false;
        }
    }
}

} // namespace cvt::tunewright
