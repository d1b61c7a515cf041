// The session reader fuzzer's corpus, replayed in every test run: each input
// once broke a promise of the reader (or seeds the fuzzer with a real file's
// shape), and must keep every promise now.
#include "fuzz/SessionReaderFuzzCheck.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
TEST (SessionReaderCorpus, EveryInputKeepsTheReadersPromises)
{
    const auto folder = juce::File (TUNEWRIGHT_TEST_TOOLS_DIR).getParentDirectory().getChildFile ("persistence/fuzz/corpus");
    const auto inputs = folder.findChildFiles (juce::File::findFiles, false);
    ASSERT_GE (inputs.size(), 10) << folder.getFullPathName();
    for (const auto& input : inputs)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (input.loadFileAsData (bytes));
        EXPECT_EQ (fuzz::checkSessionBytes (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize()), "")
            << input.getFileName();
    }
}
} // namespace
} // namespace cvt::tunewright
