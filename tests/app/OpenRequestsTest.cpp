// Requests from a second start of the program to the copy already running.
#include "app/OpenRequests.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{

TEST (OpenRequests, TakenOnceInTheOrderTheyCame)
{
    test::TempDir dir;
    const auto folder = dir.file ("open-requests");
    EXPECT_TRUE (openrequests::takeAll (folder).empty());   // no folder yet

    ASSERT_TRUE (openrequests::post (folder, { "/music/first song.wav" }));
    juce::Thread::sleep (2);
    ASSERT_TRUE (openrequests::post (folder, {}));   // started again without files: come to the front
    juce::Thread::sleep (2);
    ASSERT_TRUE (openrequests::post (folder, { "/music/stems/Bass.wav", "/music/stems/Drums.wav" }));
    // Half-written requests are not taken.
    ASSERT_TRUE (folder.getChildFile ("0000000000000001-ff.part").replaceWithText ("/music/half.wav"));

    const auto taken = openrequests::takeAll (folder);
    ASSERT_EQ (taken.size(), 3u);
    EXPECT_EQ (taken[0], juce::StringArray ({ "/music/first song.wav" }));
    EXPECT_TRUE (taken[1].isEmpty());
    EXPECT_EQ (taken[2], juce::StringArray ({ "/music/stems/Bass.wav", "/music/stems/Drums.wav" }));
    EXPECT_TRUE (openrequests::takeAll (folder).empty());
}

TEST (OpenRequests, AFolderThatCannotBeWrittenIsReported)
{
    test::TempDir dir;
    const auto blocker = dir.file ("not a folder");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    EXPECT_FALSE (openrequests::post (blocker.getChildFile ("open-requests"), { "/music/song.wav" }));
}

} // namespace cvt::tunewright
