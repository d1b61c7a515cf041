// Memory stays bounded whatever the file's length: tunewright-cli info reads a
// file from start to end (the hash, the overview pass, the first pages) and its
// peak resident memory must not grow with the file; tunewright-cli render with
// sixteen streamed ten-minute stems holds only a few pages around the playhead
// for each.
#include "support/BuiltWithSanitizer.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
// Peak resident memory of one run of tunewright-cli with `args`, in KiB.
int64_t peakResidentKiB (const juce::StringArray& args)
{
    juce::StringArray command { "/usr/bin/python3", "-c",
                                "import resource, subprocess, sys\n"
                                "subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, check=True)\n"
                                "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)",
                                test::builtProgram ("tunewright-cli").getFullPathName() };
    command.addArray (args);
    const auto result = test::runTool (command, 600000);
    EXPECT_EQ (result.exitCode, 0) << result.output;
    return result.output.trim().getLargeIntValue();
}

int64_t peakResidentKiB (const juce::File& audio)
{
    return peakResidentKiB ({ "info", audio.getFullPathName() });
}

juce::File synthesise (const test::TempDir& dir, const juce::String& name, const juce::String& seconds)
{
    const auto file = dir.file (name);
    const auto made = test::runTool ({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", file.getFullPathName(), "synth",
                                       seconds, "sine", "440", "vol", "0.5" },
                                     600000);
    EXPECT_EQ (made.exitCode, 0) << made.output;
    return file;
}

TEST (StreamingMemory, SixtyMinuteStereoWavStaysWithinTheBudget)
{
    test::TempDir dir;
    const auto oneMinute = synthesise (dir, "one-minute.wav", "60");
    const auto sixtyMinutes = synthesise (dir, "sixty-minutes.wav", "3600");
    ASSERT_GT (sixtyMinutes.getSize(), 600 * 1000 * 1000);

    const auto small = peakResidentKiB (oneMinute);
    const auto large = peakResidentKiB (sixtyMinutes);
    std::cout << "peak resident memory: 1 minute " << small / 1024 << " MiB, 60 minutes " << large / 1024 << " MiB\n";

    // The page pool is 6 MiB; everything else is the program itself.
    // (A sanitizer's shadow memory is more than that; there only growth counts.)
    constexpr int64_t budgetKiB = 64 * 1024;
    if (! test::builtWithSanitizer)
    {
        EXPECT_LT (large, budgetKiB);
    }
    EXPECT_LT (large - small, 8 * 1024) << "memory grows with the file's length";
}

TEST (StreamingMemory, SixteenStreamedTenMinuteStemsHoldOnlyPagesAroundThePlayhead)
{
    // Every file streams, each with its own pages: one ten-minute file serves as
    // the song and as all sixteen stems.
    test::TempDir dir;
    const auto tenMinutes = synthesise (dir, "ten-minutes.wav", "600");
    const auto out = dir.file ("out.wav").getFullPathName();
    juce::StringArray render { "render", tenMinutes.getFullPathName(), "--seconds", "5", "--out", out };
    const auto songAlone = peakResidentKiB (render);
    for (int slot = 1; slot <= 16; ++slot)
        render.addArray ({ "--stem", juce::String (slot) + "=" + tenMinutes.getFullPathName() });
    render.add ("--stems");
    const auto withStems = peakResidentKiB (render);
    std::cout << "peak resident memory: song " << songAlone / 1024 << " MiB, song and 16 stems " << withStems / 1024
              << " MiB, " << (withStems - songAlone) / 16 / 1024.0 << " MiB a stem\n";

    // A sanitizer's shadow memory grows with every page a stem holds, so the
    // budgets are for the program as shipped.
    if (! test::builtWithSanitizer)
    {
        EXPECT_LE ((withStems - songAlone) / 16, 8 * 1024) << "KiB a stem";
        EXPECT_LE (withStems, 250 * 1024);
    }
}
} // namespace
} // namespace cvt::tunewright
