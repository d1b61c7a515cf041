// tunewright-cli align as a user runs it: espeak-ng speech and a lyric file
// through the whole pipeline with a small model the suite makes. The model
// knows nothing of speech, so the times mean nothing acoustically; what is
// checked is that the answer is well formed and inside the song, the LRC
// file, progress on stderr, and the exit codes and sentences of failures.
#include "align/AlignTestSupport.h"

#include <gtest/gtest.h>

namespace cvt::tunewright
{
namespace
{
// Result of one CLI run, with stdout and stderr kept apart so each can be checked on its own;
// exitCode stays -1 until a run fills it in.
struct CliRun
{
    int exitCode = -1;
    juce::String out, err;
};

// Quotes the program and every argument, then runs the line through /bin/sh so the `2>`
// redirection works. Stderr goes to stderr.txt in the temporary folder, so the captured output of
// runTool becomes `out`. `2>` truncates the file, so repeated calls (as in the failure cases) each
// read only their own stderr.
CliRun runAlignCli (const test::TempDir& dir, const juce::StringArray& args)
{
    juce::String command = test::builtProgram ("tunewright-cli").getFullPathName().quoted() + " align";
    for (const auto& arg : args)
        command << " " << arg.quoted();
    const auto errFile = dir.file ("stderr.txt");
    command << " 2>" << errFile.getFullPathName().quoted();
    const auto result = test::runTool ({ "/bin/sh", "-c", command }, 300000);
    return { result.exitCode, result.output, errFile.loadFileAsString() };
}

// Each test gets fresh spoken audio, a lyric file and a model in its own TempDir. SetUp skips the
// test when espeak-ng is missing, and stops it when any step that makes those files fails.
class AlignCliTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP inside SetUp skips the test body as well, so machines without espeak-ng
        // report skipped tests, not failures.
        if (! test::toolExists ("espeak-ng"))
            GTEST_SKIP() << "espeak-ng is not installed";
        // Two spoken lines with a second of silence between them.
        const auto first = dir.file ("first.wav"), second = dir.file ("second.wav");
        ASSERT_EQ (test::runTool ({ "espeak-ng", "-w", first.getFullPathName(), "Hello world, sing with me" }).exitCode, 0);
        ASSERT_EQ (test::runTool ({ "espeak-ng", "-w", second.getFullPathName(), "This is the second line" }).exitCode, 0);
        const auto joined = test::runTool ({ "sox", first.getFullPathName(), second.getFullPathName(), song.getFullPathName(),
                                             "pad", "0.5", "1.0" });
        // On failure, sox's captured output is printed, since the song file is the input to every
        // check.
        ASSERT_EQ (joined.exitCode, 0) << joined.output;
        // A section label line and two sung lines. The label line must not come back as a sung
        // line; its text becomes the sectionLabel of the lines after it.
        ASSERT_TRUE (lyrics.replaceWithText ("[Verse]\nHello world, sing with me\nThis is the second line\n"));
        model = test::makeCtcModel (dir, "random");
    }

    // Must stay declared before song and lyrics, because their initialisers call dir.file and
    // members are initialised in declaration order.
    test::TempDir dir;
    juce::File song = dir.file ("speech.wav");
    juce::File lyrics = dir.file ("speech.txt");
    // Left empty until SetUp builds the "random" model, since makeCtcModel needs the fixture's
    // folder.
    juce::File model;
};

TEST_F (AlignCliTest, PrintsWellFormedLinesAndWordsInsideTheSongAndWritesAnLrc)
{
    const auto lrc = dir.file ("out.lrc");
    const auto run = runAlignCli (dir, { song.getFullPathName(), lyrics.getFullPathName(), "--model", model.getFullPathName(),
                                         "--runtime", test::onnxRuntimeFile().getFullPathName(), "--lrc", lrc.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.out << run.err;
    // Only the text after the percentage is matched, so the exact numbers printed for the early
    // stages may change.
    EXPECT_TRUE (run.err.contains ("% Preparing audio\n")) << run.err;
    EXPECT_TRUE (run.err.contains ("% Listening to the vocal\n")) << run.err;
    EXPECT_TRUE (run.err.contains ("100% Aligned\n")) << run.err;

    // Stdout must be nothing but the JSON document. Any stray print to stdout would make this
    // parse fail.
    const auto json = juce::JSON::parse (run.out);
    ASSERT_TRUE (json.isObject()) << run.out;
    EXPECT_EQ (json["fileName"].toString(), "speech.wav");
    EXPECT_EQ (json["modelId"].toString(), "wav2vec2-base-960h-int8");
    const auto numSamples = (juce::int64) json["numSamples"];
    const double rate = json["sampleRate"];
    ASSERT_GT (numSamples, 0);
    ASSERT_GT (rate, 0.0);

    juce::StringArray sungTexts, wordTexts;
    const auto* lines = json["lines"].getArray();
    ASSERT_NE (lines, nullptr);
    for (const auto& line : *lines)
    {
        // Instrumental lines have no sung text or words, so they are left out of the text and
        // timing checks.
        if ((bool) line["isInstrumental"])
            continue;
        sungTexts.add (line["text"].toString());
        EXPECT_EQ (line["sectionLabel"].toString(), "Verse");
        const auto* words = line["words"].getArray();
        ASSERT_NE (words, nullptr);
        // Starts below any valid sample, so the first word always passes the order check.
        juce::int64 previousStart = -1;
        for (const auto& word : *words)
        {
            wordTexts.add (word["text"].toString());
            // Untimed words still count toward the expected word list, but they have no sample
            // bounds to check.
            if (! word.hasProperty ("startSample"))
                continue;
            const auto start = (juce::int64) word["startSample"], end = (juce::int64) word["endSample"];
            EXPECT_GE (start, 0);
            EXPECT_GT (end, start);
            EXPECT_LE (end, numSamples);
            EXPECT_GE (start, previousStart) << "words in order";
            // Seconds must agree with samples over the reported rate; for example, startSample
            // 44100 at 44100 Hz must read 1.0 s, within 10 microseconds.
            EXPECT_NEAR ((double) word["start"], (double) start / rate, 1.0e-5);
            const double score = word["score"];
            EXPECT_GE (score, 0.0);
            EXPECT_LE (score, 1.0);
            previousStart = start;
        }
        // A line may have no span (for example, when none of its words were timed), so its bounds
        // are only checked when present.
        if (line.hasProperty ("startSample"))
        {
            EXPECT_GE ((juce::int64) line["startSample"], 0);
            EXPECT_LE ((juce::int64) line["endSample"], numSamples);
        }
    }
    // Exactly the two sung lines, in order; the [Verse] label line must not appear among them.
    EXPECT_EQ (sungTexts, juce::StringArray ({ "Hello world, sing with me", "This is the second line" }));
    // Words split at spaces keep their punctuation, as in "world,".
    EXPECT_EQ (wordTexts, juce::StringArray ({ "Hello", "world,", "sing", "with", "me", "This", "is", "the", "second", "line" }));

    const auto lrcText = lrc.loadFileAsString();
    EXPECT_TRUE (lrcText.contains ("world, ")) << lrcText;
    // A word tag opening with "<00:" marks a word time inside the first minute, as this short
    // song's times are.
    EXPECT_TRUE (lrcText.contains ("<00:")) << "word tags: " << lrcText;
}

TEST_F (AlignCliTest, FailuresExitWithASentence)
{
    const auto runtime = test::onnxRuntimeFile().getFullPathName();
    const auto onlyLabels = dir.file ("labels.txt");
    // Holds only labels and an ellipsis, so no word is left to align.
    ASSERT_TRUE (onlyLabels.replaceWithText ("[Intro]\n...\n[Outro]\n"));
    const auto notAudio = dir.file ("notes.wav");
    // Named like audio but holding plain text, so the audio cannot be read.
    ASSERT_TRUE (notAudio.replaceWithText ("not audio"));

    struct Case { juce::StringArray args; int exitCode; juce::String message; };
    // Argument mistakes exit with 1 and the usage line; leaving out --runtime counts as one.
    // Failures after parsing exit with 2. The last case's empty message matches any stderr, so
    // that case rests on its exit code and the non-empty stderr check.
    const Case cases[] = {
        { { song.getFullPathName(), lyrics.getFullPathName(), "--model", model.getFullPathName() }, 1, "usage: tunewright-cli align" },
        { { song.getFullPathName(), "--model", model.getFullPathName(), "--runtime", runtime }, 1, "usage: tunewright-cli align" },
        { { song.getFullPathName(), lyrics.getFullPathName(), "--model", model.getFullPathName(), "--runtime", runtime, "--fast" }, 1,
          "Unknown option: --fast" },
        { { song.getFullPathName(), lyrics.getFullPathName(), "--model", dir.file ("none.onnx").getFullPathName(), "--runtime", runtime },
          2, "The alignment model does not exist: " },
        { { song.getFullPathName(), lyrics.getFullPathName(), "--model", model.getFullPathName(), "--runtime",
            dir.file ("libonnxruntime.so.1").getFullPathName() },
          2, "The ONNX Runtime library does not exist: " },
        { { song.getFullPathName(), onlyLabels.getFullPathName(), "--model", model.getFullPathName(), "--runtime", runtime }, 2,
          "There are no sung words to align." },
        { { song.getFullPathName(), lyrics.getFullPathName(), "--model", lyrics.getFullPathName(), "--runtime", runtime }, 2,
          "Could not start the speech model: " },
        { { notAudio.getFullPathName(), lyrics.getFullPathName(), "--model", model.getFullPathName(), "--runtime", runtime }, 2, "" },
    };
    for (const auto& c : cases)
    {
        const auto run = runAlignCli (dir, c.args);
        EXPECT_EQ (run.exitCode, c.exitCode) << c.args.joinIntoString (" ") << "\n" << run.err;
        EXPECT_TRUE (run.err.contains (c.message)) << run.err;
        EXPECT_TRUE (run.err.trim().isNotEmpty());
        // A failed run must print nothing on stdout, so a caller never reads half a JSON answer.
        EXPECT_TRUE (run.out.isEmpty()) << run.out;
    }
}

} // namespace
} // namespace cvt::tunewright
