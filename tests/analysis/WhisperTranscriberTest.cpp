// The Whisper transcriber run for real through whisper.cpp with a small
// random-weight model: well-formed lines and words inside the song for one
// and several chunks, from memory and from a streamed file; the loading
// fallbacks; the messages for a missing or damaged model and for no audio;
// cancellation before, between and during inference; alignment by
// transcription.
#include "WhisperTestSupport.h"

#include "analysis/WhisperCppTranscriber.h"
#include "analysis/WhisperModelLoading.h"
#include "document/WordCharRanges.h"
#include "support/BuiltWithSanitizer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace cvt::tunewright
{
namespace
{
using Clock = std::chrono::steady_clock;

// Each test gets the shared random-weight model, made by the tool once per program and reused by
// file name after that.
class WhisperTranscriberTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::String error;
        model = test::tinyWhisperModel ("random-whisper-test.bin", error);
        // A failed ASSERT in SetUp skips the test body, and the message carries the tool's output.
        ASSERT_TRUE (model.existsAsFile()) << error;
    }

    // Collects the final result, every progress report in order, and every partial delivery of
    // lines.
    struct Run
    {
        TranscriptionResult result;
        std::vector<std::pair<float, juce::String>> progress;
        std::vector<std::vector<LyricLine>> partials;
    };

    // The quick limits keep decoding short by default. `cancel` is never set, so the run goes to
    // the end.
    Run transcribe (const AudioFileData& audio, WhisperDecodingLimits limits = test::quickDecoding())
    {
        Run run;
        WhisperCppTranscriber transcriber (limits);
        const std::atomic<bool> cancel { false };
        run.result = transcriber.transcribe (
            audio, model.getFullPathName(), cancel, [&run] (float f, const juce::String& m) { run.progress.emplace_back (f, m); },
            [&run] (const std::vector<LyricLine>& lines) { run.partials.push_back (lines); });
        return run;
    }

    juce::File model;
};

// Lines in order without overlap, inside the song; words inside their line,
// in order, at least one sample long, with valid character ranges.
void expectWellFormed (const std::vector<LyricLine>& lines, int64_t numSamples)
{
    int64_t previousEnd = 0;
    for (const auto& line : lines)
    {
        SCOPED_TRACE (line.text);
        ASSERT_TRUE (line.startSample && line.endSample);
        EXPECT_GE (*line.startSample, previousEnd);
        EXPECT_GT (*line.endSample, *line.startSample);
        EXPECT_LE (*line.endSample, numSamples);
        EXPECT_FALSE (line.text.isEmpty());
        EXPECT_EQ (line.provenance, Provenance::Auto);
        EXPECT_EQ (line.reviewState, ReviewState::Unreviewed);
        // A line with words must be timed at word level, and a line without words at line level.
        EXPECT_EQ (line.timingLevel, line.words.empty() ? TimingLevel::Line : TimingLevel::Word);
        // The first word may start exactly at its line's start.
        int64_t wordEnd = *line.startSample;
        for (const auto& word : line.words)
        {
            ASSERT_TRUE (word.startSample && word.endSample);
            EXPECT_GE (*word.startSample, wordEnd);
            EXPECT_GT (*word.endSample, *word.startSample);
            EXPECT_LE (*word.endSample, *line.endSample);
            EXPECT_FALSE (word.text.isEmpty());
            EXPECT_TRUE (isValidWordCharRange (line.text, word)) << word.text;
            wordEnd = *word.endSample;
        }
        previousEnd = *line.endSample;
    }
}

// A 20 s song at 44.1 kHz is a single chunk. The progress steps and the single partial delivery
// below both follow from that.
TEST_F (WhisperTranscriberTest, ATwentySecondSongIsOneChunkOfWellFormedLines)
{
    const auto song = test::songInMemory (20.0, 44100.0);
    const auto run = transcribe (*song);

    ASSERT_TRUE (run.result.success) << run.result.error;
    EXPECT_FALSE (run.result.cancelled);
    EXPECT_TRUE (run.result.error.isEmpty());
    EXPECT_EQ (run.result.modelId, model.getFullPathName());
    ASSERT_FALSE (run.result.lines.empty()) << "the test model always produces some segment";
    expectWellFormed (run.result.lines, song->numSamples);
    size_t words = 0;
    for (const auto& line : run.result.lines)
        words += line.words.size();
    EXPECT_GT (words, 0u);

    // Exactly four reports with these fractions and messages, in this order. Anything extra or any
    // change fails the comparison.
    const std::vector<std::pair<float, juce::String>> expectedProgress {
        { 0.02f, "Loading Whisper model" }, { 0.08f, "Preparing 16 kHz audio" }, { 0.1f, "Transcribing chunk 1/1" }, { 1.0f, "Ready" }
    };
    EXPECT_EQ (run.progress, expectedProgress);
    ASSERT_EQ (run.partials.size(), 1u);
    EXPECT_EQ (run.partials[0].size(), run.result.lines.size());
}

TEST_F (WhisperTranscriberTest, AStreamedFileOf56SecondsIsThreeChunksAndEveryLineIsInsideIt)
{
    test::TempDir dir;
    const auto memory = test::songInMemory (56.0, 48000.0);
    // The 56 s song is written as a mono 16-bit WAV from its left channel. Loading it back must
    // give a file record, so the audio is streamed from disk rather than held in memory.
    const auto file = test::writeWav (dir.file ("song.wav"), 1, 48000.0, memory->numSamples, 16,
                                      [&memory] (int, int64_t i) { return memory->left[(size_t) i]; });
    auto loaded = AudioFileLoader::loadFromFile (file);
    ASSERT_TRUE (loaded.ok) << loaded.error;
    ASSERT_TRUE (loaded.data->isFileRecord());

    const auto run = transcribe (*loaded.data);
    ASSERT_TRUE (run.result.success) << run.result.error;
    expectWellFormed (run.result.lines, loaded.data->numSamples);

    juce::StringArray chunkTexts;
    for (const auto& [fraction, message] : run.progress)
        if (message.startsWith ("Transcribing"))
            chunkTexts.add (message + " @ " + juce::String (fraction, 4));
    // Chunk fractions are 0.1 + k·0.88/3 for k = 0, 1, 2, which gives 0.1000, 0.3933 and 0.6867.
    EXPECT_EQ (chunkTexts, (juce::StringArray { "Transcribing chunk 1/3 @ 0.1000", "Transcribing chunk 2/3 @ 0.3933",
                                                "Transcribing chunk 3/3 @ 0.6867" }));

    // Each delivery holds all lines so far: earlier ones are a prefix of later ones.
    ASSERT_FALSE (run.partials.empty());
    // At most one delivery for each of the three chunks.
    EXPECT_LE (run.partials.size(), 3u);
    for (size_t i = 1; i < run.partials.size(); ++i)
    {
        ASSERT_GE (run.partials[i].size(), run.partials[i - 1].size());
        // Lines are matched by their start sample only. Their text and words are not compared.
        for (size_t k = 0; k < run.partials[i - 1].size(); ++k)
            EXPECT_EQ (run.partials[i][k].startSample, run.partials[i - 1][k].startSample);
    }
    EXPECT_EQ (run.partials.back().size(), run.result.lines.size());
}

TEST_F (WhisperTranscriberTest, SixteenKilohertzAudioIsTimedOnItsOwnAxis)
{
    // At 16 kHz no conversion happens, and the times must still fall inside the song's own sample
    // count.
    const auto song = test::songInMemory (12.0, 16000.0);
    const auto run = transcribe (*song);
    ASSERT_TRUE (run.result.success) << run.result.error;
    expectWellFormed (run.result.lines, song->numSamples);
}

TEST_F (WhisperTranscriberTest, AModelWhoseNameAsksForHeadsItLacksLoadsWithoutDtw)
{
    // "tiny.en" asks for alignment heads in decoder layers and heads the test
    // model does not have (whisper.cpp corrupts its heap when asked to try):
    // both DTW attempts are left out and the third one loads it.
    const auto named = test::tinyWhisperModel ("ggml-tiny.en-random.bin");
    ASSERT_TRUE (named.existsAsFile());
    const auto shape = readWhisperDecoderShape (named);
    ASSERT_TRUE (shape.has_value());
    // The tool gave this file 3 layers of 2 heads, while tinyEn fits only a 4x6 decoder, so the
    // preset does not fit.
    EXPECT_EQ (shape->layers, 3);
    EXPECT_EQ (shape->heads, 2);
    const auto fallback = loadWhisperModel (named.getFullPathName());
    ASSERT_NE (fallback.context, nullptr);
    // Attempts are counted from 1. Attempt 3 is the CPU load without DTW.
    EXPECT_EQ (fallback.attemptUsed, 3);
    EXPECT_FALSE (fallback.dtwTimestamps);

    // The file is complete, so the fallback comes from the preset not fitting rather than from
    // damage.
    EXPECT_TRUE (isCompleteWhisperModelFile (named));
    const auto plain = loadWhisperModel (model.getFullPathName());
    ASSERT_NE (plain.context, nullptr);
    // The plain model's name gives topMost, which fits, so the first attempt loads it with DTW.
    EXPECT_EQ (plain.attemptUsed, 1);
    EXPECT_TRUE (plain.dtwTimestamps);

    WhisperCppTranscriber transcriber (test::quickDecoding());
    const std::atomic<bool> cancel { false };
    const auto song = test::songInMemory (8.0, 44100.0);
    // The full transcription must also work on the fallback load without DTW.
    const auto result = transcriber.transcribe (*song, named.getFullPathName(), cancel, {}, {});
    ASSERT_TRUE (result.success) << result.error;
    expectWellFormed (result.lines, song->numSamples);
}

TEST_F (WhisperTranscriberTest, AMissingOrDamagedModelGivesTheLoadingSentence)
{
    test::TempDir dir;
    // Random bytes under a name that asks for a real preset.
    const auto garbage = dir.file ("ggml-base.en.bin");
    juce::Random random (5);
    juce::MemoryBlock bytes (200000);
    random.fillBitsRandomly (bytes.getData(), bytes.getSize());
    garbage.replaceWithData (bytes.getData(), bytes.getSize());

    juce::MemoryBlock modelBytes;
    ASSERT_TRUE (model.loadFileAsData (modelBytes));
    const auto truncated = dir.file ("truncated.bin");
    truncated.replaceWithData (modelBytes.getData(), modelBytes.getSize() / 2);
    // whisper.cpp itself would take a file that ends before the first tensor for an empty model.
    const auto headerOnly = dir.file ("header-only.bin");
    // 60 bytes of the real model, so whisper.cpp's own loader would accept it as an empty model.
    // The transcriber must still refuse it.
    headerOnly.replaceWithData (modelBytes.getData(), 60);
    const auto noTensors = dir.file ("no-tensors.bin");
    noTensors.replaceWithData (modelBytes.getData(), 500000);
    const auto trailing = dir.file ("trailing.bin");
    trailing.replaceWithData (modelBytes.getData(), modelBytes.getSize());
    // Five extra bytes after a whole model also count as damage.
    trailing.appendData ("extra", 5);
    const auto empty = dir.file ("empty.bin");
    empty.create();

    // Paths: a missing file, random bytes, half a model, a header only, 500000 bytes, trailing
    // bytes, an empty file, a directory and an empty string. Each must give the same sentence with
    // its path appended.
    const juce::String paths[] = { dir.file ("absent.bin").getFullPathName(),
                                   garbage.getFullPathName(),
                                   truncated.getFullPathName(),
                                   headerOnly.getFullPathName(),
                                   noTensors.getFullPathName(),
                                   trailing.getFullPathName(),
                                   empty.getFullPathName(),
                                   dir.path().getFullPathName(),
                                   "" };
    const auto song = test::songInMemory (3.0, 44100.0);
    for (const auto& path : paths)
    {
        SCOPED_TRACE (path);
        WhisperCppTranscriber transcriber (test::quickDecoding());
        const std::atomic<bool> cancel { false };
        const auto result = transcriber.transcribe (*song, path, cancel, {}, {});
        EXPECT_FALSE (result.success);
        // A load failure is an error, not a cancel.
        EXPECT_FALSE (result.cancelled);
        EXPECT_TRUE (result.lines.empty());
        EXPECT_EQ (result.error, "Failed to load Whisper model from: " + path);
        EXPECT_EQ (result.modelId, path);
    }
}

TEST_F (WhisperTranscriberTest, NoAudioIsRefusedBeforeTheModelIsLoaded)
{
    WhisperCppTranscriber transcriber;
    const std::atomic<bool> cancel { false };
    // A default AudioFileData has no audio.
    const AudioFileData nothing;
    int reports = 0;
    const auto result = transcriber.transcribe (nothing, model.getFullPathName(), cancel,
                                                [&reports] (float, const juce::String&) { ++reports; }, {});
    EXPECT_FALSE (result.success);
    EXPECT_EQ (result.error, "No audio loaded.");
    EXPECT_EQ (result.modelId, model.getFullPathName());
    // No progress report is made, so the refusal comes before model loading starts.
    EXPECT_EQ (reports, 0);

    // Alignment refuses empty audio with the same sentence.
    const auto aligned = transcriber.alignLyrics (nothing, {}, model.getFullPathName(), cancel, {});
    EXPECT_FALSE (aligned.success);
    EXPECT_EQ (aligned.error, "No audio loaded.");
}

TEST_F (WhisperTranscriberTest, ACancelBeforeTheFirstChunkReturnsCancelledWithoutLines)
{
    WhisperCppTranscriber transcriber (test::quickDecoding());
    // Cancel is set before the call starts.
    const std::atomic<bool> cancel { true };
    const auto song = test::songInMemory (10.0, 44100.0);
    const auto result = transcriber.transcribe (*song, model.getFullPathName(), cancel, {}, {});
    EXPECT_TRUE (result.cancelled);
    EXPECT_FALSE (result.success);
    // A cancel is not a failure, so no error text is given.
    EXPECT_TRUE (result.error.isEmpty());
    EXPECT_TRUE (result.lines.empty());
}

TEST_F (WhisperTranscriberTest, ACancelBetweenChunksKeepsTheLinesOfTheFinishedChunks)
{
    WhisperCppTranscriber transcriber (test::quickDecoding());
    std::atomic<bool> cancel { false };
    std::vector<LyricLine> delivered;
    int chunksStarted = 0;
    const auto song = test::songInMemory (56.0, 44100.0);
    const auto result = transcriber.transcribe (
        *song, model.getFullPathName(), cancel,
        [&chunksStarted] (float, const juce::String& message) { chunksStarted += message.startsWith ("Transcribing") ? 1 : 0; },
        [&] (const std::vector<LyricLine>& lines)
        {
            delivered = lines;
            // The cancel is raised inside the first delivery, so only the chunks finished before
            // it can contribute lines.
            cancel = true;
        });
    EXPECT_TRUE (result.cancelled);
    EXPECT_FALSE (result.success);
    ASSERT_FALSE (delivered.empty());
    EXPECT_EQ (result.lines.size(), delivered.size());
    // The bound admits one more start report after the first delivery, but never a third chunk.
    EXPECT_LE (chunksStarted, 2) << "no chunk runs after the cancel was seen";
}

TEST_F (WhisperTranscriberTest, ACancelDuringInferenceStopsWhisperPromptly)
{
    // Without the quick limits one chunk of the random model decodes for a
    // long time (every temperature, hundreds of tokens): only the abort
    // callback can end it early.
    WhisperCppTranscriber transcriber;
    std::atomic<bool> cancel { false };
    std::atomic<bool> inferenceStarted { false };
    const auto song = test::songInMemory (25.0, 44100.0);
    // Written by the job thread and read only after join(), which orders the write before the
    // reads.
    TranscriptionResult result;
    std::thread job ([&]
    {
        result = transcriber.transcribe (
            *song, model.getFullPathName(), cancel,
            [&inferenceStarted] (float, const juce::String& message)
            {
                if (message.startsWith ("Transcribing"))
                    inferenceStarted = true;
            },
            {});
    });

    while (! inferenceStarted)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    // Waiting another 1.5 s after the first "Transcribing" report lets the cancel land inside the
    // inference rather than before it.
    std::this_thread::sleep_for (std::chrono::milliseconds (1500));
    const auto cancelledAt = Clock::now();
    cancel = true;
    job.join();
    // The time from setting cancel to the thread's end is what is limited below.
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - cancelledAt);

    EXPECT_TRUE (result.cancelled);
    EXPECT_FALSE (result.success);
    EXPECT_TRUE (result.error.isEmpty()) << "an aborted inference is a cancel, not a failure: " << result.error;
    // Lines from the interrupted chunk are dropped, and this is the only chunk, so nothing is
    // left.
    EXPECT_TRUE (result.lines.empty()) << "the interrupted chunk's segments are not used";
    // A sanitizer slows every step of the graph many times over; the abort is
    // checked between steps, so the bound grows with them.
    EXPECT_LT (waited.count(), test::builtWithSanitizer ? 120000 : 20000);
}

TEST_F (WhisperTranscriberTest, AlignmentByTranscriptionKeepsTheSuppliedLines)
{
    std::vector<LyricLine> supplied (3);
    supplied[0].text = "Hello darkness my old friend";
    supplied[0].id = "line_1";
    // An empty line has no words to place, and it must come out untimed below.
    supplied[1].text = "";
    supplied[1].id = "line_2";
    supplied[2].text = "I've come to talk with you again";
    supplied[2].id = "line_3";

    WhisperCppTranscriber transcriber (test::quickDecoding());
    const std::atomic<bool> cancel { false };
    const auto song = test::songInMemory (20.0, 44100.0);
    std::vector<juce::String> messages;
    // The supplied lines are passed as text. The result must keep their ids, texts and order.
    const auto result = transcriber.alignLyrics (*song, supplied, model.getFullPathName(), cancel,
                                                 [&messages] (float, const juce::String& m) { messages.push_back (m); });

    ASSERT_TRUE (result.success) << result.error;
    EXPECT_EQ (result.modelId, model.getFullPathName());
    ASSERT_EQ (result.lines.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        const auto& line = result.lines[i];
        EXPECT_EQ (line.id, supplied[i].id);
        EXPECT_EQ (line.text, supplied[i].text);
        // fromTokens with false splits at white space, so each line gets one word per token, and
        // the empty line gets none.
        EXPECT_EQ ((int) line.words.size(), juce::StringArray::fromTokens (supplied[i].text, false).size());
        // An untimed line must be marked for review, and its times are not checked.
        if (line.timingLevel == TimingLevel::Untimed)
        {
            EXPECT_EQ (line.reviewState, ReviewState::NeedsReview);
            continue;
        }
        ASSERT_TRUE (line.startSample && line.endSample);
        EXPECT_GE (*line.startSample, 0);
        EXPECT_LE (*line.endSample, song->numSamples);
        for (const auto& word : line.words)
            EXPECT_TRUE (isValidWordCharRange (line.text, word));
    }
    EXPECT_EQ (result.lines[1].timingLevel, TimingLevel::Untimed);
    // "Ready" is the last message in alignment, as it is in transcription.
    EXPECT_EQ (messages.back(), "Ready");
}

} // namespace
} // namespace cvt::tunewright
