#include "platform/Sha256.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace cvt::tunewright
{
namespace
{
TEST (Sha256, KnownDigests)
{
    EXPECT_EQ (platform::sha256OfBytes ("", 0), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ (platform::sha256OfBytes ("abc", 3), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Sizes around the 64 KiB read size, where a chunking fault would show.
TEST (Sha256, FileDigestMatchesSha256sumAcrossReadBoundaries)
{
    test::TempDir dir;
    juce::Random random (42);
    for (int size : { 0, 1, 65535, 65536, 65537, 3 * 65536 + 17 })
    {
        juce::MemoryBlock bytes ((size_t) size);
        random.fillBitsRandomly (bytes.getData(), bytes.getSize());
        const auto file = dir.file ("bytes" + juce::String (size));
        ASSERT_TRUE (size == 0 ? file.create().wasOk() : file.replaceWithData (bytes.getData(), bytes.getSize()));
        EXPECT_EQ (juce::String (platform::sha256OfFile (file)), test::sha256sumOf (file)) << "size " << size;
    }
}

// A name that is no regular file gives no digest at once: a pipe would
// block and /dev/zero never end.
TEST (Sha256, NoDigestForWhatIsNoRegularFile)
{
    test::TempDir dir;
    EXPECT_TRUE (platform::sha256OfFile (dir.file ("absent")).empty());
    EXPECT_TRUE (platform::sha256OfFile (juce::File ("/dev/zero")).empty());
    ASSERT_EQ (::mkfifo (dir.file ("pipe").getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_TRUE (platform::sha256OfFile (dir.file ("pipe")).empty());
}
} // namespace
} // namespace cvt::tunewright
