// The forced-alignment pipeline from an audio file to aligned lines, through
// real inference on models the suite makes. The "tones" model hears symbol k
// when a tone of 400 + 200 k Hz sounds, so a song "sung" in that code has
// known word onsets and pauses, and the aligner must find them. Also every
// failure sentence, cancellation while listening and while matching, the
// crash guard, the Whisper fallback for other models, and the log entries.
#include "align/AlignTestSupport.h"
#include "align/AlignmentLog.h"
#include "align/CtcLyricTranscriber.h"
#include "audio/AudioFileLoader.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace cvt::tunewright
{
namespace
{
// Only each line's text is set, decoded as UTF-8; every other LyricLine field keeps its default,
// so the transcriber starts from untimed, unreviewed lines.
std::vector<LyricLine> linesOf (const std::vector<std::string>& texts)
{
    std::vector<LyricLine> lines;
    for (const auto& text : texts)
    {
        LyricLine line;
        line.text = juce::String::fromUTF8 (text.c_str());
        lines.push_back (line);
    }
    return lines;
}

// Records every progress call as a (fraction, text) pair, so a test can check both the order of
// the stages and that the fractions never go backwards.
struct ProgressLog
{
    std::vector<std::pair<float, juce::String>> calls;

    // The returned callback captures this, so the ProgressLog must outlive the alignLyrics call it
    // is handed to; the optional also hook lets a test react to a stage text, for example by
    // setting the cancel flag.
    TranscriptionProgressCallback callback (std::function<void (const juce::String&)> also = {})
    {
        return [this, also] (float fraction, const juce::String& text)
        {
            calls.emplace_back (fraction, text);
            if (also)
                also (text);
        };
    }

    // The texts with repeats in a row folded into one.
    std::vector<juce::String> stages() const
    {
        // Folds repeats in a row only: calls with texts A, A, B, A give the stages A, B, A, so a
        // stage that reports many fractions still counts once.
        std::vector<juce::String> out;
        for (const auto& [fraction, text] : calls)
            if (out.empty() || out.back() != text)
                out.push_back (text);
        return out;
    }
};

// Returns the whole log file; tests note its length before a run and take the substring after it,
// so only the entries that run added are checked.
juce::String logText()
{
    return AlignmentLog::getLogFile().loadFileAsString();
}

class CtcLyricTranscriberTest : public ::testing::Test
{
protected:
    // The locator ignores its verify flag and always hands back the given model and runtime with
    // an empty error, so these tests bypass the install's size and digest checks.
    CtcLyricTranscriber transcriberWith (const juce::File& model, const juce::File& runtime = test::onnxRuntimeFile())
    {
        return CtcLyricTranscriber ([model, runtime] (bool) { return align::AlignmentResources { model, runtime, {} }; });
    }

    AudioFileDataPtr load (const juce::File& file)
    {
        auto loaded = AudioFileLoader::loadFromFile (file);
        EXPECT_TRUE (loaded.ok) << loaded.error;
        return loaded.data;
    }

    AudioFileDataPtr toneSong (const test::ToneSong& song)
    {
        // A fresh Uuid in the file name keeps several songs written by one test from replacing
        // each other in the temporary folder.
        return load (test::writeToneSong (song, dir.file ("song-" + juce::Uuid().toString() + ".wav")));
    }

    test::TempDir dir;
    // Passed by reference into every alignLyrics call; tests that set it must reset it before the
    // next run, or that run starts already cancelled.
    std::atomic<bool> cancel { false };
};

TEST_F (CtcLyricTranscriberTest, TonesSungWithPausesAreAlignedWordByWordWithLineBreaksInThePauses)
{
    const std::vector<std::string> texts = { "HOLD ON TIGHT", "WE RUN BY NIGHT", "SING IT OUT" };
    const auto song = test::singInTones (texts, 1.5, 2.0, 2.0);
    const auto audio = toneSong (song);
    auto transcriber = transcriberWith (test::makeCtcModel (dir, "tones"));

    ProgressLog progress;
    // The path's folder does not exist and its extension is upper case, yet the run succeeds, so
    // the files actually read come from the locator and the path only selects which kind of model
    // is used.
    const auto result = transcriber.alignLyrics (*audio, linesOf (texts), "/somewhere/w2v_int8.ONNX", cancel, progress.callback());
    ASSERT_TRUE (result.success) << result.error;
    EXPECT_FALSE (result.cancelled);
    EXPECT_EQ (result.modelId, "wav2vec2-base-960h-int8");

    EXPECT_EQ (progress.stages(), (std::vector<juce::String> { "Preparing audio", "Loading speech model", "Listening to the vocal",
                                                               "Matching lyrics", "Checking timing", "Aligned" }));
    // Each fraction is compared with the one before it, so any drop between consecutive progress
    // calls fails here, named by the stage text it came with.
    for (size_t i = 1; i < progress.calls.size(); ++i)
        EXPECT_GE (progress.calls[i].first, progress.calls[i - 1].first) << progress.calls[i].second;

    // The intro, the two pauses and the outro are silent: instrumental lines.
    std::vector<const LyricLine*> sung;
    std::vector<bool> instrumental;
    for (const auto& line : result.lines)
    {
        instrumental.push_back (line.isInstrumental);
        if (! line.isInstrumental)
            sung.push_back (&line);
    }
    // Seven entries alternate: intro, sung line, pause, sung line, pause, sung line, outro, so
    // each silent stretch becomes its own instrumental line.
    EXPECT_EQ (instrumental, (std::vector<bool> { true, false, true, false, true, false, true }));
    ASSERT_EQ (sung.size(), texts.size());

    // Sample positions become seconds by dividing by the file's rate; at 44100 Hz, a start sample
    // of 66150 is 1.5 s.
    const double rate = audio->sampleRate;
    double totalError = 0.0;
    int words = 0;
    for (size_t l = 0; l < sung.size(); ++l)
    {
        const auto& line = *sung[l];
        const auto& expected = song.lines[l];
        EXPECT_EQ (line.text, juce::String (expected.text));
        EXPECT_EQ (line.timingLevel, TimingLevel::Word);
        EXPECT_EQ (line.provenance, Provenance::Auto);
        EXPECT_EQ (line.reviewState, ReviewState::Confirmed) << expected.text;
        ASSERT_EQ (line.words.size(), expected.words.size());
        for (size_t w = 0; w < line.words.size(); ++w)
        {
            const auto& word = line.words[w];
            // The word timing fields are optional and all four must be set before any of them is
            // dereferenced below.
            ASSERT_TRUE (word.startSample && word.endSample && word.score && word.charStart) << expected.text << " " << w;
            const double onset = (double) *word.startSample / rate;
            totalError += std::abs (onset - expected.words[w].startSec);
            ++words;
            EXPECT_NEAR (onset, expected.words[w].startSec, 0.04) << line.words[w].text;
            EXPECT_GT (*word.score, 0.5f);
        }

        // The line's break lands in the pause around it.
        ASSERT_TRUE (line.startSample && line.endSample);
        const double start = (double) *line.startSample / rate, end = (double) *line.endSample / rate;
        // The first line may start anywhere from time zero and the last may end anywhere up to the
        // song's length; otherwise the neighbouring lines' edges bound the pause.
        const double pauseBefore = l == 0 ? 0.0 : song.lines[l - 1].endSec;
        const double pauseAfter = l + 1 == sung.size() ? song.lengthSec : song.lines[l + 1].startSec;
        EXPECT_GE (start, pauseBefore) << expected.text;
        EXPECT_LE (start, expected.startSec + 0.03) << expected.text;
        EXPECT_GE (end, expected.words.back().endSec - 0.03) << expected.text;
        EXPECT_LE (end, pauseAfter) << expected.text;
    }
    // Averages over all ten words (3 + 4 + 3), which is a tighter bound than the 0.04 s each word
    // is allowed on its own.
    EXPECT_LE (totalError / words, 0.020) << "mean absolute word-onset error";

    const auto log = logText();
    EXPECT_TRUE (log.contains ("Song: " + audio->path + "  length 0:")) << log;
    EXPECT_TRUE (log.contains ("Lyrics: 3 sung lines, 10 words; timed 10 (100%), NOT timed 0\n"));
    EXPECT_TRUE (log.contains ("Model: wav2vec2-base-960h-int8  threads "));
}

TEST_F (CtcLyricTranscriberTest, LyricsTheVocalDoesNotSingAreLowTrustAndEveryLineNeedsReview)
{
    const auto audio = toneSong (test::singInTones ({ "HOLD ON TIGHT", "WE RUN BY NIGHT", "SING IT OUT" }, 1.0, 1.5, 1.0));
    auto transcriber = transcriberWith (test::makeCtcModel (dir, "tones"));
    // Taken before the run, so only the entries written by this call are searched for the
    // low-trust warning.
    const auto before = logText().length();
    // Letters that never sound in the song: the path exists, but nothing matches.
    const auto result = transcriber.alignLyrics (*audio, linesOf ({ "ZAP JAX QUIZ", "FAX VEX ZAP JAM", "JUMP QUAY FEZ" }),
                                                 "w2v_int8.onnx", cancel, {});
    ASSERT_TRUE (result.success) << result.error;
    ASSERT_FALSE (result.lines.empty());
    // Every returned line, instrumental ones included, is expected to need review once the lyrics
    // are judged untrustworthy.
    for (const auto& line : result.lines)
        EXPECT_EQ (line.reviewState, ReviewState::NeedsReview) << line.text;
    const auto added = logText().substring (before);
    EXPECT_TRUE (added.contains ("\nLOW TRUST: the model recognised almost none of these lyrics in this audio (wrong stem, a language "
                                 "other than English, or lyrics that differ from the song). Every line is marked needs-review.\n"))
        << added;
}

TEST_F (CtcLyricTranscriberTest, EveryFailureIsASentenceAndIsLogged)
{
    const auto song = test::singInTones ({ "LA DI DA" }, 0.5, 0.5, 0.5);
    const auto audio = toneSong (song);
    const auto tones = test::makeCtcModel (dir, "tones");
    const auto corrupt = dir.file ("corrupt.onnx");
    ASSERT_TRUE (corrupt.replaceWithText ("not a model at all"));

    // A real locator with an expectation the file does not meet.
    auto damagedLocator = std::make_shared<align::AlignmentResourceLocator>();
    // Lays out a share and a lib folder the way the real locator expects, copying the test model
    // and runtime in under the names the locator looks for.
    const auto share = dir.file ("share"), lib = dir.file ("lib");
    ASSERT_TRUE (share.createDirectory() && lib.createDirectory());
    ASSERT_TRUE (tones.copyFileTo (share.getChildFile ("w2v_int8.onnx")));
    ASSERT_TRUE (test::onnxRuntimeFile().copyFileTo (lib.getChildFile ("libonnxruntime.so.1")));

    struct Case
    {
        const char* what;
        CtcLyricTranscriber::ResourceLocator locator;
        std::vector<std::string> lyrics;
        AudioFileDataPtr audio;
        juce::String error;  // a prefix when it ends with ": "
    };
    // Builds a locator that ignores verify and always returns the same files and error, so each
    // case controls exactly what the transcriber is given.
    const auto given = [] (juce::File model, juce::File runtime, juce::String error = {})
    { return [=] (bool) { return align::AlignmentResources { model, runtime, error }; }; };
    // 0.8 s of a constant level at 44100 Hz is 35280 samples, which this case expects to be
    // rejected as too short before the model is ever loaded.
    const std::vector<float> shortTone ((size_t) (0.8 * 44100), 0.1f);
    const auto shortAudio = AudioFileLoader::createFromMemory (shortTone.data(), nullptr, (int64_t) shortTone.size(), 44100.0, "short");
    // Forty copies of a nine-word line make 360 words, far more than the short tone song can hold,
    // which triggers the too-long failure.
    std::vector<std::string> many;
    for (int i = 0; i < 40; ++i)
        many.push_back ("THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG");

    const Case cases[] = {
        { "no model in the install", given ({}, {}, "Speech alignment model not found."), { "LA DI DA" }, audio,
          "Speech alignment model not found." },
        { "files gone without an error", given (dir.file ("gone.onnx"), test::onnxRuntimeFile()), { "LA DI DA" }, audio,
          "Speech alignment model is not available." },
        { "damaged shipped model",
          [damagedLocator, share, lib] (bool verify) { return damagedLocator->locate (share, lib, { 12, "00" }, verify); },
          { "LA DI DA" }, audio,
          "The alignment model file is damaged or is not the expected version: " + share.getChildFile ("w2v_int8.onnx").getFullPathName() },
        { "only labels and dots", given (tones, test::onnxRuntimeFile()), { "[Chorus]", "...", "  ", "[Verse 2]" }, audio,
          "There are no sung words to align." },
        { "spaces lost", given (tones, test::onnxRuntimeFile()), { "Thiswasalinewithoutanyspaces", "Andanotheroneofthesame" }, audio,
          "The lyrics have lost their spaces (the words run together), so they cannot be timed. Paste the lyrics as plain text, or "
          "save them as a .txt file and import that." },
        { "0.8 seconds", given (tones, test::onnxRuntimeFile()), { "LA DI DA" }, shortAudio,
          "The audio is too short, or could not be read, for alignment." },
        { "corrupt model", given (corrupt, test::onnxRuntimeFile()), { "LA DI DA" }, audio, "Could not start the speech model: " },
        { "foreign runtime", given (tones, juce::File ("/lib/x86_64-linux-gnu/libz.so.1")), { "LA DI DA" }, audio,
          "Could not start the speech model: ONNX Runtime library is older than this app expects." },
        { "31 symbols", given (test::makeCtcModel (dir, "symbols31"), test::onnxRuntimeFile()), { "LA DI DA" }, audio,
          "The speech model could not process this audio." },
        { "lyrics too long", given (tones, test::onnxRuntimeFile()), many, audio,
          "The lyrics are too long for this recording. Check that the right song and lyrics are loaded." },
    };
    for (const auto& c : cases)
    {
        CtcLyricTranscriber transcriber (c.locator);
        ProgressLog progress;
        const auto result = transcriber.alignLyrics (*c.audio, linesOf (c.lyrics), "w2v_int8.onnx", cancel, progress.callback());
        EXPECT_FALSE (result.success) << c.what;
        EXPECT_FALSE (result.cancelled) << c.what;
        EXPECT_TRUE (result.lines.empty()) << c.what;
        // Errors ending in a colon and a space carry a detail from the runtime, so only the prefix
        // is fixed and some text must follow it.
        if (c.error.endsWith (": "))
        {
            EXPECT_TRUE (result.error.startsWith (c.error) && result.error.length() > c.error.length()) << c.what << ": " << result.error;
        }
        else
        {
            EXPECT_EQ (result.error, c.error) << c.what;
        }
        // Each failure writes the song line followed directly by a failed RESULT line holding the
        // same sentence the caller receives.
        EXPECT_TRUE (logText().contains ("\nSong: " + c.audio->path + "\nRESULT: failed - " + result.error + "\n")) << c.what;

        if (juce::String (c.what) == "0.8 seconds")
        {
            // Too-short audio stops during the first stage, so no later stage is ever reported.
            EXPECT_EQ (progress.stages(), (std::vector<juce::String> { "Preparing audio" }));
        }
    }
}

TEST_F (CtcLyricTranscriberTest, CancellingWhileListeningOrMatchingReturnsCancelledAndLogsIt)
{
    const std::vector<std::string> texts = { "HOLD ON TIGHT", "WE RUN BY NIGHT" };
    const auto audio = toneSong (test::singInTones (texts, 1.0, 1.0, 1.0));
    auto transcriber = transcriberWith (test::makeCtcModel (dir, "tones"));

    // Each pass cancels at a different stage by setting the flag from the progress callback when
    // that stage's text first arrives.
    for (const juce::String stage : { "Preparing audio", "Listening to the vocal", "Matching lyrics" })
    {
        // The previous pass left the flag set, so it is cleared before each run.
        cancel = false;
        ProgressLog progress;
        const auto before = logText().length();
        const auto result = transcriber.alignLyrics (*audio, linesOf (texts), "w2v_int8.onnx", cancel,
                                                     progress.callback ([&] (const juce::String& text)
                                                     {
                                                         if (text == stage)
                                                             cancel = true;
                                                     }));
        EXPECT_TRUE (result.cancelled) << stage;
        EXPECT_FALSE (result.success) << stage;
        EXPECT_TRUE (result.lines.empty()) << stage;
        // The last stage reported must be the one that raised the flag, showing the flag is
        // checked before the next stage starts.
        EXPECT_EQ (progress.stages().back(), stage) << "nothing runs after the stage that saw the cancel";
        const auto added = logText().substring (before);
        EXPECT_TRUE (added.endsWith ("\nSong: " + audio->path + "\nRESULT: cancelled\n")) << added;
        EXPECT_FALSE (added.contains ("Lyrics: ")) << "a cancelled run writes no report";
    }
}

TEST_F (CtcLyricTranscriberTest, AnExceptionInsideThePipelineBecomesTheCrashGuardSentence)
{
    const auto audio = toneSong (test::singInTones ({ "LA DI DA" }, 0.5, 0.5, 0.5));
    auto transcriber = transcriberWith (test::makeCtcModel (dir, "tones"));
    const auto before = logText().length();
    // Throwing from the progress callback puts an exception inside the pipeline, which must be
    // caught and turned into an error result instead of escaping.
    const auto result = transcriber.alignLyrics (*audio, linesOf ({ "LA DI DA" }), "w2v_int8.onnx", cancel,
                                                 [] (float, const juce::String& text)
                                                 {
                                                     if (text == "Matching lyrics")
                                                         throw std::runtime_error ("disk on fire");
                                                 });
    EXPECT_FALSE (result.success);
    EXPECT_FALSE (result.cancelled);
    EXPECT_EQ (result.error, "The lyric sync stopped unexpectedly: disk on fire");
    const auto added = logText().substring (before);
    EXPECT_TRUE (added.endsWith ("\nRESULT: CRASH-GUARD: an exception stopped the run - disk on fire\n")) << added;
    // The crash-guard entry is the run's only outcome entry; no failed RESULT line is written
    // beside it.
    EXPECT_FALSE (added.contains ("RESULT: failed")) << "one outcome entry";

    // An exception thrown by the locator itself is caught the same way, and the sentence ends with
    // the exception's what() text.
    CtcLyricTranscriber throwingLocator ([] (bool) -> align::AlignmentResources { throw std::bad_alloc(); });
    EXPECT_EQ (throwingLocator.alignLyrics (*audio, linesOf ({ "LA DI DA" }), "x.onnx", cancel, {}).error,
               "The lyric sync stopped unexpectedly: std::bad_alloc");
}

TEST_F (CtcLyricTranscriberTest, AnyOtherModelIsWhispersTranscribeAndMatch)
{
    const auto audio = toneSong (test::singInTones ({ "LA DI DA" }, 0.5, 0.5, 0.5));
    auto transcriber = transcriberWith (test::makeCtcModel (dir, "tones"));
    WhisperCppTranscriber whisper;
    // This model file does not exist and is not the alignment model, so both transcribers must
    // fail in the same way while loading it.
    const auto missing = dir.file ("ggml-small.bin").getFullPathName();
    const auto before = logText().length();

    const auto ours = transcriber.alignLyrics (*audio, linesOf ({ "LA DI DA" }), missing, cancel, {});
    const auto theirs = whisper.alignLyrics (*audio, linesOf ({ "LA DI DA" }), missing, cancel, {});
    EXPECT_EQ (ours.success, theirs.success);
    EXPECT_EQ (ours.error, theirs.error);
    EXPECT_EQ (ours.error, "Failed to load Whisper model from: " + missing);
    EXPECT_EQ (ours.modelId, theirs.modelId);
    // Runs handed on to Whisper leave the log length unchanged.
    EXPECT_EQ (logText().length(), before) << "the forced aligner's log is not written for Whisper runs";

    // transcribe is passed on as well, giving the same load failure for the missing model.
    const auto transcribed = transcriber.transcribe (*audio, missing, cancel, {}, {});
    EXPECT_EQ (transcribed.error, "Failed to load Whisper model from: " + missing);
}

TEST_F (CtcLyricTranscriberTest, TheAlignmentModelIsOfferedOnlyWhenItCanBeUsed)
{
    // A model is offered only when the locator's pair is usable: a missing runtime file or any
    // error makes the result an empty File.
    const auto model = test::makeCtcModel (dir, "random");
    EXPECT_EQ (transcriberWith (model).findAlignmentModel(), model);
    EXPECT_EQ (transcriberWith (model, dir.file ("no-runtime.so")).findAlignmentModel(), juce::File());
    CtcLyricTranscriber damaged ([model] (bool) { return align::AlignmentResources { model, test::onnxRuntimeFile(), "damaged" }; });
    EXPECT_EQ (damaged.findAlignmentModel(), juce::File());

    // The inference thread count is bounded to between one and four.
    const int threads = CtcLyricTranscriber::inferenceThreadCount();
    EXPECT_GE (threads, 1);
    EXPECT_LE (threads, 4);
}

} // namespace
} // namespace cvt::tunewright
