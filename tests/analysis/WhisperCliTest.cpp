// tunewright-cli transcribe as a script runs it with the random-weight test
// model: the lines and words as JSON on stdout and progress on stderr, the
// alignment of a lyric file, the sentence for a model it cannot load, and
// usage errors.
#include "WhisperTestSupport.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
// Holds the result of one CLI run. exitCode stays -1 until runTool reports one, and out and err
// hold the two streams as read back from their files.
struct SplitRun
{
    int exitCode = -1;
    juce::String out;
    juce::String err;
};

// Runs the command-line tool with stdout and stderr kept apart.
SplitRun runTranscribe (const test::TempDir& dir, const juce::StringArray& args)
{
    // Each argument is single-quoted into one sh -c command line, and the redirections send stdout
    // and stderr to separate files in dir. The > truncates both files, so a run reads only its own
    // output. 300000 is the limit handed to runTool.
    juce::StringArray quoted;
    for (const auto& arg : args)
        quoted.add (arg.quoted ('\''));
    const auto outFile = dir.file ("stdout.txt");
    const auto errFile = dir.file ("stderr.txt");
    const auto command = test::builtProgram ("tunewright-cli").getFullPathName().quoted ('\'') + " transcribe "
                         + quoted.joinIntoString (" ") + " >" + outFile.getFullPathName().quoted ('\'') + " 2>"
                         + errFile.getFullPathName().quoted ('\'');
    SplitRun run;
    run.exitCode = test::runTool ({ "sh", "-c", command }, 300000).exitCode;
    run.out = outFile.loadFileAsString();
    run.err = errFile.loadFileAsString();
    return run;
}

class CliTranscribe : public ::testing::Test
{
protected:
    // Every test gets the random-weight test model and a 15 s stereo 16-bit song written from an
    // in-memory one at 44100 Hz. That is 15 × 44100 = 661500 samples, the numSamples the JSON must
    // report.
    void SetUp() override
    {
        juce::String error;
        model = test::tinyWhisperModel ("random-whisper-test.bin", error);
        ASSERT_TRUE (model.existsAsFile()) << error;
        const auto memory = test::songInMemory (15.0, 44100.0);
        song = test::writeWav (dir.file ("song.wav"), 2, 44100.0, memory->numSamples, 16,
                               [&memory] (int channel, int64_t i) { return (channel == 0 ? memory->left : memory->right)[(size_t) i]; });
    }

    test::TempDir dir;
    juce::File model;
    juce::File song;
};

TEST_F (CliTranscribe, PrintsLinesAndWordsAsJsonWithProgressOnStderr)
{
    const auto run = runTranscribe (dir, { song.getFullPathName(), "--model", model.getFullPathName(), "--max-tokens", "8",
                                           "--single-pass" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    EXPECT_TRUE (run.err.contains ("Loading Whisper model")) << run.err;
    // The 15 s song is shorter than the 26-second hop, so progress names only chunk 1/1.
    EXPECT_TRUE (run.err.contains ("Transcribing chunk 1/1")) << run.err;
    EXPECT_TRUE (run.err.contains ("[100%] Ready")) << run.err;

    const auto json = juce::JSON::parse (run.out);
    EXPECT_EQ (json["fileName"].toString(), "song.wav");
    EXPECT_EQ ((double) json["sampleRate"], 44100.0);
    EXPECT_EQ ((juce::int64) json["numSamples"], 661500);
    EXPECT_EQ (json["modelId"].toString(), model.getFullPathName());
    const auto* lines = json["lines"].getArray();
    ASSERT_NE (lines, nullptr) << run.out;
    ASSERT_FALSE (lines->isEmpty()) << run.out;
    for (const auto& line : *lines)
    {
        EXPECT_EQ (line["provenance"].toString(), "auto");
        EXPECT_LE ((juce::int64) line["endSample"], 661500);
        // A line's start in seconds must equal its startSample over 44100. Every word must lie
        // inside its line's sample range and carry a score.
        EXPECT_NEAR ((double) line["start"], (double) (juce::int64) line["startSample"] / 44100.0, 1.0e-6);
        const auto* words = line["words"].getArray();
        ASSERT_NE (words, nullptr);
        for (const auto& word : *words)
        {
            EXPECT_GE ((juce::int64) word["startSample"], (juce::int64) line["startSample"]);
            EXPECT_LE ((juce::int64) word["endSample"], (juce::int64) line["endSample"]);
            EXPECT_TRUE (word.hasProperty ("score"));
            EXPECT_TRUE (word["text"].toString().isNotEmpty());
        }
    }
}

TEST_F (CliTranscribe, AlignsALyricFileByTranscription)
{
    const auto lyrics = dir.file ("song.txt");
    lyrics.replaceWithText ("First line of the song\nSecond line here\n");
    const auto run = runTranscribe (dir, { song.getFullPathName(), "--model", model.getFullPathName(), "--lyrics",
                                           lyrics.getFullPathName(), "--max-tokens", "8", "--single-pass" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    const auto json = juce::JSON::parse (run.out);
    const auto* lines = json["lines"].getArray();
    ASSERT_NE (lines, nullptr) << run.out;
    // With --lyrics the output holds the file's two lines word for word, and the first line keeps
    // its five space-separated words.
    ASSERT_EQ (lines->size(), 2);
    EXPECT_EQ ((*lines)[0]["text"].toString(), "First line of the song");
    EXPECT_EQ ((*lines)[0]["words"].getArray()->size(), 5);
    EXPECT_EQ ((*lines)[1]["text"].toString(), "Second line here");
}

TEST_F (CliTranscribe, InputsItCannotUseExitWithTheirSentence)
{
    const auto absentModel = dir.file ("nowhere.bin").getFullPathName();
    // Inputs that parse but cannot be used exit with 2 and print nothing on stdout: a model file
    // that does not exist, a missing song and a missing lyric file.
    const auto noModel = runTranscribe (dir, { song.getFullPathName(), "--model", absentModel });
    EXPECT_EQ (noModel.exitCode, 2);
    // Progress comes first; the reason is the last line.
    EXPECT_EQ (noModel.err.trim().fromLastOccurrenceOf ("\n", false, false), "Failed to load Whisper model from: " + absentModel);
    EXPECT_TRUE (noModel.out.isEmpty());

    const auto noSong = runTranscribe (dir, { dir.file ("missing.wav").getFullPathName(), "--model", model.getFullPathName() });
    EXPECT_EQ (noSong.exitCode, 2);
    EXPECT_TRUE (noSong.out.isEmpty());
    EXPECT_FALSE (noSong.err.trim().isEmpty());

    const auto noLyrics = runTranscribe (dir, { song.getFullPathName(), "--model", model.getFullPathName(), "--lyrics",
                                                dir.file ("missing.txt").getFullPathName() });
    EXPECT_EQ (noLyrics.exitCode, 2);
    EXPECT_FALSE (noLyrics.err.trim().isEmpty());
}

TEST_F (CliTranscribe, WrongUsageExitsWithOne)
{
    // Each row breaks usage and must exit with 1 and print the usage line. The rows are: no
    // --model, no song, --model without its path, --max-tokens of 0 or not a number, an unknown
    // option, and a second song path.
    const juce::StringArray cases[] = {
        { song.getFullPathName() },
        { "--model", model.getFullPathName() },
        { song.getFullPathName(), "--model" },
        { song.getFullPathName(), "--model", model.getFullPathName(), "--max-tokens", "0" },
        { song.getFullPathName(), "--model", model.getFullPathName(), "--max-tokens", "many" },
        { song.getFullPathName(), "--model", model.getFullPathName(), "--fast" },
        { song.getFullPathName(), song.getFullPathName(), "--model", model.getFullPathName() },
    };
    for (const auto& args : cases)
    {
        const auto run = runTranscribe (dir, args);
        EXPECT_EQ (run.exitCode, 1) << args.joinIntoString (" ");
        EXPECT_TRUE (run.err.contains ("usage: tunewright-cli transcribe")) << run.err;
    }
}

} // namespace
} // namespace cvt::tunewright
