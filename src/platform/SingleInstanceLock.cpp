#include "platform/SingleInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace cvt::tunewright::platform
{

SingleInstanceLock::SingleInstanceLock (const juce::File& lockFile)
{
    if (! lockFile.getParentDirectory().createDirectory())
        return;
    descriptor = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // flock, not fcntl: its lock belongs to this opening of the file, so a
    // second opening in the same process is refused as another process is.
    held = descriptor >= 0 && ::flock (descriptor, LOCK_EX | LOCK_NB) == 0;
}

SingleInstanceLock::~SingleInstanceLock()
{
    if (descriptor >= 0)
        ::close (descriptor);   // closing lets the lock go
}

} // namespace cvt::tunewright::platform
