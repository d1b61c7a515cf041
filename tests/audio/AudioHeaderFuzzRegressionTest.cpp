// Every input the audio-header fuzz target ever stopped on (fuzz/regressions/)
// and the seeds it starts from (made here, as run_fuzzer.sh makes them) go
// through the same path as in the fuzzer: each ends with a sentence or a
// bounded decode, and the seeds themselves decode.
#include "fuzz/ExerciseAudioBytes.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
juce::File regressionFolder()
{
    return juce::File (TUNEWRIGHT_TEST_TOOLS_DIR).getSiblingFile ("audio").getChildFile ("fuzz/regressions");
}

fuzz::Exercised exercise (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return fuzz::exerciseAudioBytes (static_cast<const uint8_t*> (data.getData()), data.getSize());
}

TEST (AudioHeaderFuzzRegressions, EveryStoredInputEndsWithASentenceOrABoundedDecode)
{
    const auto inputs = regressionFolder().findChildFiles (juce::File::findFiles, false);
    ASSERT_FALSE (inputs.isEmpty()) << regressionFolder().getFullPathName();
    for (const auto& input : inputs)
    {
        SCOPED_TRACE (input.getFileName().toStdString());
        const auto outcome = exercise (input);
        EXPECT_TRUE (outcome.problem.isNotEmpty() || outcome.frames > 0);
        // The names of the stored inputs say what they must come to.
        if (input.getFileName().startsWith ("refused-"))
        {
            EXPECT_TRUE (outcome.problem.isNotEmpty());
        }
    }
}

TEST (AudioHeaderFuzzRegressions, TheSeedsDecode)
{
    test::TempDir dir;
    const auto source = test::writeWav (dir.file ("seed.wav"), 2, 44100.0, 4410);
    for (const juce::String extension : { "wav", "aiff", "aifc", "flac", "ogg", "mp3" })
    {
        SCOPED_TRACE (extension.toStdString());
        const auto seed = extension == "wav" ? source : test::soxConvert (source, dir.file ("seed." + extension));
        const auto outcome = exercise (seed);
        EXPECT_TRUE (outcome.problem.isEmpty()) << outcome.problem;
        EXPECT_GT (outcome.frames, 4000);
    }
    if (! test::toolExists ("ffmpeg"))
        GTEST_SKIP() << "ffmpeg is needed for the seeds FFmpeg decodes";
    for (const juce::String name : { "seed.m4a", "seed.aac", "seed.opus", "seed.webm", "seed.wma", "seed.mkv" })
    {
        SCOPED_TRACE (name.toStdString());
        const auto seed = dir.file (name);
        ASSERT_EQ (test::runTool ({ "ffmpeg", "-nostdin", "-v", "error", "-y", "-i", source.getFullPathName(),
                                    seed.getFullPathName() })
                       .exitCode,
                   0);
        const auto outcome = exercise (seed);
        EXPECT_TRUE (outcome.problem.isEmpty()) << outcome.problem;
        EXPECT_GT (outcome.frames, 4000);
    }
}
} // namespace
} // namespace cvt::tunewright
