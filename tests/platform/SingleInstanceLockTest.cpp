// One running copy per settings folder.
#include "platform/SingleInstanceLock.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{

TEST (SingleInstanceLock, OnlyOneHolderUntilItLetsGo)
{
    test::TempDir dir;
    const auto file = dir.file ("settings/instance.lock");   // the folder is made when missing
    {
        platform::SingleInstanceLock first (file);
        ASSERT_TRUE (first.isHeld());
        platform::SingleInstanceLock second (file);
        EXPECT_FALSE (second.isHeld());
        // Another folder's lock is another program's business.
        platform::SingleInstanceLock elsewhere (dir.file ("other/instance.lock"));
        EXPECT_TRUE (elsewhere.isHeld());
    }
    platform::SingleInstanceLock afterwards (file);
    EXPECT_TRUE (afterwards.isHeld());
}

TEST (SingleInstanceLock, AFolderThatCannotBeMadeHoldsNothing)
{
    test::TempDir dir;
    const auto blocker = dir.file ("a file");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    platform::SingleInstanceLock lock (blocker.getChildFile ("instance.lock"));
    EXPECT_FALSE (lock.isHeld());
}

TEST (SingleInstanceLock, ALockHeldByAnotherProcessIsRefusedAndFreedWhenItEnds)
{
    test::TempDir dir;
    const auto file = dir.file ("instance.lock");
    // A shell that takes the lock with flock(1) and then becomes `sleep`,
    // keeping the locked file open in that one process until it is killed.
    juce::ChildProcess holder;
    ASSERT_TRUE (holder.start (juce::StringArray { "bash", "-c", "exec 9>>\"$0\" && flock -x 9 && exec sleep 30",
                                                   file.getFullPathName() }));
    bool refused = false;
    for (int i = 0; i < 200 && ! refused; ++i)   // until flock has taken it
    {
        refused = ! platform::SingleInstanceLock (file).isHeld();
        if (! refused)
            juce::Thread::sleep (20);
    }
    EXPECT_TRUE (refused);
    holder.kill();
    holder.waitForProcessToFinish (5000);
    bool held = false;
    for (int i = 0; i < 200 && ! held; ++i)
    {
        held = platform::SingleInstanceLock (file).isHeld();
        if (! held)
            juce::Thread::sleep (20);
    }
    EXPECT_TRUE (held);
}

} // namespace cvt::tunewright
