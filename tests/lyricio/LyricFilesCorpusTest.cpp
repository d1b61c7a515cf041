// The lyric file fuzzer's corpus, replayed in every test run: each input once
// broke a promise of the readers (or seeds the fuzzer with a real file), and
// must keep every promise now.
#include "fuzz/LyricFilesFuzzCheck.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
TEST (LyricFilesCorpus, EveryInputKeepsTheReadersPromises)
{
    const auto folder = juce::File (TUNEWRIGHT_TEST_TOOLS_DIR).getParentDirectory().getChildFile ("lyricio/fuzz/corpus");
    const auto inputs = folder.findChildFiles (juce::File::findFiles, false);
    ASSERT_GE (inputs.size(), 40) << folder.getFullPathName();
    for (const auto& input : inputs)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (input.loadFileAsData (bytes));
        EXPECT_EQ (fuzz::checkLyricFileBytes (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize()), "")
            << input.getFileName();
    }
}
} // namespace
} // namespace cvt::tunewright
