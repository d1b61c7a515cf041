// Held by the one running copy of the program for a settings folder. Two
// copies would write the same autosave file and each offer to recover the
// other's live work. An exclusive lock on a file in that folder, which the
// kernel lets go when the program ends, however it ends.
#pragma once

#include <juce_core/juce_core.h>

namespace cvt::tunewright::platform
{

class SingleInstanceLock
{
public:
    // Tries once, without waiting; isHeld() tells whether it got the lock.
    explicit SingleInstanceLock (const juce::File& lockFile);
    ~SingleInstanceLock();
    SingleInstanceLock (const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator= (const SingleInstanceLock&) = delete;

    bool isHeld() const noexcept { return held; }

private:
    int descriptor = -1;
    bool held = false;
};

} // namespace cvt::tunewright::platform
