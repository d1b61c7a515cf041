/*
 * Runs lyric alignment with the CTC acoustic model and sends everything else to the Whisper
 * transcriber it holds. alignLyrics chooses the route by the model path, runs runPipeline inside a
 * catch-all and logs cancelled, failed and crashed outcomes; runPipeline logs the run report of
 * each run that reaches the timing checks. The pipeline's order is fixed: locate and verify the
 * files, plan the lyrics, resample, compute emissions, align, adjust the word timings against
 * vocal loudness, then build the lines. Each stage checks for cancellation and turns a failure
 * into a sentence for the user.
 */
#include "align/CtcLyricTranscriber.h"

#include "align/AlignedLines.h"
#include "align/AlignmentLog.h"
#include "align/LyricSheet.h"
#include "align/OnnxEmitter.h"
#include "align/RunReport.h"
#include "align/SheetAlignment.h"
#include "align/VocalChecks.h"
#include "audio/Resample16k.h"
#include "document/WordCharRanges.h"

#include <algorithm>
#include <exception>

namespace cvt::tunewright
{
namespace
{
// Tuning values passed on unchanged: the blank penalty to alignSheet, the decibel range to
// VocalActivity::fromSamples16k, the extension limit to extendWordEnds, and the pad and minimum
// length to findUnassignedVocal.
constexpr double withinLineBlankPenalty = 0.1;
constexpr double vocalRangeDb = 32.0;
constexpr double maxWordEndExtensionSec = 2.5;
constexpr double unexplainedPadSec = 0.15;
constexpr double unexplainedMinSec = 0.5;

const char* const lowTrustText =
    "LOW TRUST: the model recognised almost none of these lyrics in this audio (wrong stem, a language other than "
    "English, or lyrics that differ from the song). Every line is marked needs-review.";

double secondsSince (double startMs)
{
    // The millisecond counter's difference in seconds: a start at 1000 ms read at 3500 ms gives
    // 2.5.
    return (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0;
}

TranscriptionResult failed (const juce::String& error)
{
    TranscriptionResult result;
    // modelId is set even on failure and cancellation, so callers can tell which model produced
    // the result.
    result.modelId = align::alignmentModelId;
    result.error = error;
    return result;
}

TranscriptionResult cancelledResult()
{
    TranscriptionResult result;
    result.cancelled = true;
    result.modelId = align::alignmentModelId;
    return result;
}
} // namespace

// The default locator calls the install's shared locator and passes `verify` through.
CtcLyricTranscriber::CtcLyricTranscriber()
    : CtcLyricTranscriber ([] (bool verify) { return align::AlignmentResources::locate (verify); })
{
}

CtcLyricTranscriber::CtcLyricTranscriber (ResourceLocator locator, WhisperDecodingLimits whisperLimits)
    : whisper (whisperLimits), locateResources (std::move (locator))
{
}

juce::File CtcLyricTranscriber::findInstalledModel() const
{
    return whisper.findInstalledModel();
}

juce::File CtcLyricTranscriber::findAlignmentModel() const
{
    // Without a locator, or when the files are missing or rejected, an empty File means no model
    // is available; passing false keeps this to the size check.
    if (! locateResources)
        return {};
    const auto found = locateResources (false);
    return found.isUsable() ? found.modelFile : juce::File();
}

TranscriptionResult CtcLyricTranscriber::transcribe (const AudioFileData& audio, const juce::String& modelPath,
                                                     const std::atomic<bool>& cancel,
                                                     const TranscriptionProgressCallback& progress,
                                                     const PartialLinesCallback& partialLines)
{
    return whisper.transcribe (audio, modelPath, cancel, progress, partialLines);
}

int CtcLyricTranscriber::inferenceThreadCount()
{
    const int cores = juce::SystemStats::getNumPhysicalCpus();
    // Fewer than two physical cores, including a report of zero, gives one thread; otherwise the
    // cores are halved and capped at 4: 2 cores give 1, 6 give 3, 16 give 4.
    if (cores < 2)
        return 1;
    return std::clamp (cores / 2, 1, 4);
}

TranscriptionResult CtcLyricTranscriber::alignLyrics (const AudioFileData& audio, const std::vector<LyricLine>& lines,
                                                      const juce::String& modelPath, const std::atomic<bool>& cancel,
                                                      const TranscriptionProgressCallback& progress)
{
    if (! modelPath.endsWithIgnoreCase (".onnx"))
        return whisper.alignLyrics (audio, lines, modelPath, cancel, progress);

    juce::String crash;
    TranscriptionResult result;
    try
    {
        result = runPipeline (audio, lines, cancel, progress);
    }
    catch (const std::exception& e)
    {
        crash = juce::String::fromUTF8 (e.what());
        // An exception with an empty message still yields a non-empty crash text, because an empty
        // string is what tells the code below that no exception happened.
        if (crash.isEmpty())
            crash = "unknown error";
    }
    catch (...)
    {
        crash = "unknown error";
    }

    if (crash.isNotEmpty())
    {
        AlignmentLog::append (AlignmentLog::outcomeEntry (audio.path, "CRASH-GUARD: an exception stopped the run", crash));
        return failed ("The lyric sync stopped unexpectedly: " + crash);
    }
    // A successful run adds no outcome entry here; the run report logged inside runPipeline is its
    // record.
    if (result.cancelled)
        AlignmentLog::append (AlignmentLog::outcomeEntry (audio.path, "cancelled", {}));
    else if (! result.success)
        AlignmentLog::append (AlignmentLog::outcomeEntry (audio.path, "failed", result.error));
    return result;
}

TranscriptionResult CtcLyricTranscriber::runPipeline (const AudioFileData& audio, const std::vector<LyricLine>& lines,
                                                      const std::atomic<bool>& cancel,
                                                      const TranscriptionProgressCallback& progress)
{
    using namespace align;
    const double totalStart = juce::Time::getMillisecondCounterHiRes();
    const auto cancelled = [&cancel] { return cancel.load (std::memory_order_acquire); };
    const auto report = [&progress] (float fraction, const char* text)
    {
        if (progress)
            progress (fraction, text);
    };

    // Without a locator, the default resources carry no error and no files, so the existence check
    // below reports the model as not available.
    const auto resources = locateResources ? locateResources (true) : AlignmentResources {};
    if (resources.error.isNotEmpty())
        return failed (resources.error);
    if (! resources.modelFile.existsAsFile() || ! resources.runtimeFile.existsAsFile())
        return failed ("Speech alignment model is not available.");

    const auto plan = planFromLines (lines);
    if (plan.sheet.words.empty())
        return failed ("There are no sung words to align.");
    // Checked before any audio is read, so the user gets this message without waiting for
    // resampling or inference.
    if (sheetLooksUnspaced (plan.sheet))
        return failed ("The lyrics have lost their spaces (the words run together), so they cannot be timed. Paste the "
                       "lyrics as plain text, or save them as a .txt file and import that.");

    RunInfo info;
    info.audioPath = audio.path.toStdString();
    info.sampleRate = audio.sampleRate;
    // A sample rate that is not positive gives a duration of 0 instead of a division by zero.
    info.durationSec = audio.sampleRate > 0.0 ? (double) audio.numSamples / audio.sampleRate : 0.0;
    info.modelId = alignmentModelId;

    // 1. The vocal at 16 kHz.
    report (0.02f, "Preparing audio");
    double stageStart = juce::Time::getMillisecondCounterHiRes();
    // The resampler pulls mono ranges through this callback, given a start sample and a count, and
    // it is also given the cancellation check.
    const auto samples = resampleTo16k ([&audio] (int64_t start, int64_t count, std::vector<float>& out)
                                        { return audio.readMonoRange (start, count, out); },
                                        audio.numSamples, audio.sampleRate, cancelled);
    if (cancelled())
        return cancelledResult();
    info.prepareSec = secondsSince (stageStart);
    // At 16 kHz, 16000 samples is one second, so shorter or unreadable audio fails here.
    if (samples.size() < 16000)
        return failed ("The audio is too short, or could not be read, for alignment.");

    // 2. The acoustic model.
    report (0.08f, "Loading speech model");
    stageStart = juce::Time::getMillisecondCounterHiRes();
    info.threads = inferenceThreadCount();
    juce::String loadError;
    auto emitter = OnnxEmitter::load (resources.runtimeFile, resources.modelFile, info.threads, loadError);
    if (emitter == nullptr)
        return failed ("Could not start the speech model: " + loadError);
    info.loadSec = secondsSince (stageStart);

    // 3. What the model hears, frame by frame.
    stageStart = juce::Time::getMillisecondCounterHiRes();
    Emissions emissions;
    // Progress maps the model's 0 to 1 onto 0.1 to 0.88, so halfway reports 0.49; returning false
    // asks the emitter to stop once cancel is set.
    const auto emitted = emitter->compute (samples.data(), samples.size(), emissions, [&] (double fraction)
    {
        report ((float) (0.1 + 0.78 * fraction), "Listening to the vocal");
        return ! cancelled();
    });
    emitter.reset();  // the session's memory is not needed past this point
    info.listenSec = secondsSince (stageStart);
    // Cancellation is checked again because it may have been set after the emitter finished.
    if (emitted == emissionsCancelled || cancelled())
        return cancelledResult();
    if (emitted != emissionsOk)
        return failed ("The speech model could not process this audio.");

    // 4. The words on the frames.
    report (0.9f, "Matching lyrics");
    stageStart = juce::Time::getMillisecondCounterHiRes();
    AlignOptions alignOptions;
    alignOptions.withinLineBlankPenalty = withinLineBlankPenalty;
    // Progress here runs from 0.9 to 0.96; a quarter of the way reports 0.915.
    auto aligned = alignSheet (plan.sheet, emissions, [&] (double fraction)
    {
        report ((float) (0.9 + 0.06 * fraction), "Matching lyrics");
        return ! cancelled();
    }, alignOptions);
    info.matchSec = secondsSince (stageStart);
    if (aligned.status == alignCancelled || cancelled())
        return cancelledResult();
    if (aligned.status == alignNoPath)
        return failed ("The lyrics are too long for this recording. Check that the right song and lyrics are loaded.");
    if (aligned.status != alignOk)
        return failed ("The lyrics could not be matched to the audio.");

    // 5. The timing against the vocal's loudness.
    report (0.97f, "Checking timing");
    stageStart = juce::Time::getMillisecondCounterHiRes();
    const auto activity = VocalActivity::fromSamples16k (samples.data(), samples.size(), vocalRangeDb);
    // A non-const reference: extendWordEnds changes the aligned words in place, so the gap search,
    // the unassigned-vocal search, the report and the built lines all see the extended ends.
    auto& words = aligned.words;
    extendWordEnds (words, activity, maxWordEndExtensionSec);
    const auto gaps = findGaps (plan.sheet, words, activity);
    const auto unexplained = findUnassignedVocal (words, activity, unexplainedPadSec, unexplainedMinSec);
    info.checkSec = secondsSince (stageStart);
    info.totalSec = secondsSince (totalStart);

    // The report is logged before the low-trust judgement, so its entry comes first and the
    // low-trust note follows it when that applies.
    AlignmentLog::append ("---- " + AlignmentLog::timestamp() + " ----\n"
                          + juce::String::fromUTF8 (formatRunReport (info, plan.sheet, words, gaps, unexplained).c_str()));

    BuildOptions buildOptions;
    buildOptions.sampleRate = audio.sampleRate;
    // A low-trust result is still returned as a success; BuildOptions::lowTrust marks every line
    // NeedsReview.
    if (resultIsLowTrust (words))
    {
        buildOptions.lowTrust = true;
        AlignmentLog::append (lowTrustText);
    }

    TranscriptionResult result;
    result.lines = buildAlignedLines (lines, plan, words, gaps, unexplained, buildOptions);
    // Lines without words are left as they were built; the others get their word character ranges
    // filled in and checked.
    for (auto& line : result.lines)
        if (! line.words.empty())
            populateAndValidateWordCharRanges (line);
    report (1.0f, "Aligned");
    result.success = true;
    result.modelId = alignmentModelId;
    return result;
}

} // namespace cvt::tunewright
