// File-system details ModelManager needs beyond juce::File: a file's identity
// and times at full resolution (JUCE reports modification times in whole
// seconds on Linux, too coarse to notice a rewrite within the same second),
// syncing a folder after a rename, and an exclusive lock that keeps two
// downloads (say the application and tunewright-cli) out of one part file.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace cvt::tunewright::modelfiles
{

struct FileSignature
{
    juce::uint64 device = 0;
    juce::uint64 inode = 0;
    juce::int64 size = 0;
    juce::int64 modifiedNs = 0;
    juce::int64 changedNs = 0;  // the status-change time, which no user can set back

    bool operator== (const FileSignature&) const = default;

    // Same bytes as far as the file system can tell: a rename moves the inode
    // and updates only the change time.
    bool sameContentAs (const FileSignature& other) const noexcept
    {
        return device == other.device && inode == other.inode && size == other.size && modifiedNs == other.modifiedNs;
    }
};

// Empty when the path is not an existing regular file.
std::optional<FileSignature> readSignature (const juce::File& file);

// The wall clock in nanoseconds, on the scale of the file times above.
juce::int64 wallClockNs();

// Makes a rename inside the folder durable; best effort.
void syncDirectory (const juce::File& dir);

// An exclusive advisory lock on a lock file, held for the object's life and
// removed afterwards. Not re-entrant: a second lock on the same file fails,
// in this process as in another.
class ExclusiveFileLock
{
public:
    explicit ExclusiveFileLock (const juce::File& lockFile);
    ~ExclusiveFileLock();
    ExclusiveFileLock (const ExclusiveFileLock&) = delete;
    ExclusiveFileLock& operator= (const ExclusiveFileLock&) = delete;

    bool isHeld() const noexcept { return descriptor >= 0; }
    bool isHeldElsewhere() const noexcept { return heldElsewhere; }  // else the lock file could not be made

private:
    juce::File file;
    int descriptor = -1;
    bool heldElsewhere = false;
};

} // namespace cvt::tunewright::modelfiles
