// Memory stays bounded whatever the file's length: tunewright-cli info reads a
// file from start to end (the hash, the overview pass, the first pages) and its
// peak resident memory must not grow with the file.
#include "support/BuiltWithSanitizer.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
// Peak resident memory of one run of tunewright-cli info, in KiB.
int64_t peakResidentKiB (const juce::File& audio)
{
    const auto result = test::runTool (
        { "/usr/bin/python3", "-c",
          "import resource, subprocess, sys\n"
          "subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, check=True)\n"
          "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)",
          test::builtProgram ("tunewright-cli").getFullPathName(), "info", audio.getFullPathName() },
        600000);
    EXPECT_EQ (result.exitCode, 0) << result.output;
    return result.output.trim().getLargeIntValue();
}

TEST (StreamingMemory, SixtyMinuteStereoWavStaysWithinTheBudget)
{
    test::TempDir dir;
    auto synth = [&] (const juce::String& name, const juce::String& seconds)
    {
        const auto file = dir.file (name);
        const auto made = test::runTool ({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", file.getFullPathName(),
                                           "synth", seconds, "sine", "440", "vol", "0.5" }, 600000);
        EXPECT_EQ (made.exitCode, 0) << made.output;
        return file;
    };
    const auto oneMinute = synth ("one-minute.wav", "60");
    const auto sixtyMinutes = synth ("sixty-minutes.wav", "3600");
    ASSERT_GT (sixtyMinutes.getSize(), 600 * 1000 * 1000);

    const auto small = peakResidentKiB (oneMinute);
    const auto large = peakResidentKiB (sixtyMinutes);
    std::cout << "peak resident memory: 1 minute " << small / 1024 << " MiB, 60 minutes " << large / 1024 << " MiB\n";

    // The page pool is 18 MiB; everything else is the program itself.
    // (A sanitizer's shadow memory is more than that; there only growth counts.)
    constexpr int64_t budgetKiB = 64 * 1024;
    if (! test::builtWithSanitizer)
    {
        EXPECT_LT (large, budgetKiB);
    }
    EXPECT_LT (large - small, 8 * 1024) << "memory grows with the file's length";
}
} // namespace
} // namespace cvt::tunewright
