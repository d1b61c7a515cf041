#include "analysis/WhisperCppTranscriber.h"

#include "analysis/ModelManager.h"
#include "analysis/WhisperChunking.h"
#include "analysis/WhisperModelLoading.h"
#include "analysis/WordLineMatching.h"
#include "audio/Resample16k.h"

#include <new>

namespace cvt::tunewright
{
namespace
{
void report (const TranscriptionProgressCallback& progress, double fraction, const juce::String& message)
{
    if (progress)
        progress ((float) fraction, message);
}

TranscriptionResult failed (TranscriptionResult result, const juce::String& error)
{
    result.success = false;
    result.cancelled = false;
    result.lines.clear();
    result.error = error;
    return result;
}

TranscriptionResult cancelledWith (TranscriptionResult result)
{
    result.success = false;
    result.cancelled = true;
    return result;
}

// Nothing may escape into the analysis worker: a whole song at 16 kHz is held
// in memory, and allocation is the one thing here that can throw.
template <typename Job>
TranscriptionResult guarded (const juce::String& modelPath, Job&& job)
{
    TranscriptionResult result;
    result.modelId = modelPath;
    try
    {
        return job();
    }
    catch (const std::bad_alloc&)
    {
        return failed (std::move (result), "There is not enough memory to transcribe this song.");
    }
    catch (const std::exception& e)
    {
        return failed (std::move (result), "The transcription stopped unexpectedly: " + juce::String (e.what()));
    }
}
} // namespace

juce::File WhisperCppTranscriber::findInstalledModel() const
{
    return ModelManager::findFirstInstalledModel();
}

TranscriptionResult WhisperCppTranscriber::transcribe (const AudioFileData& audio, const juce::String& modelPath,
                                                       const std::atomic<bool>& cancel,
                                                       const TranscriptionProgressCallback& progress,
                                                       const PartialLinesCallback& partialLines)
{
    return guarded (modelPath, [&] { return transcribeInternal (audio, modelPath, cancel, progress, partialLines, {}); });
}

TranscriptionResult WhisperCppTranscriber::alignLyrics (const AudioFileData& audio, const std::vector<LyricLine>& lines,
                                                        const juce::String& modelPath, const std::atomic<bool>& cancel,
                                                        const TranscriptionProgressCallback& progress)
{
    return guarded (modelPath, [&]
    {
        auto transcribed = transcribeInternal (audio, modelPath, cancel, progress, {}, buildAlignmentPrompt (lines));
        if (! transcribed.success)
            return transcribed;

        std::vector<LyricWord> words;
        for (const auto& line : transcribed.lines)
            words.insert (words.end(), line.words.begin(), line.words.end());

        TranscriptionResult result;
        result.success = true;
        result.modelId = modelPath;
        result.lines = alignWordsToSuppliedLines (words, lines, audio.numSamples, audio.sampleRate);
        return result;
    });
}

std::vector<LyricLine> WhisperCppTranscriber::alignWordsToSuppliedLines (const std::vector<LyricWord>& words,
                                                                         const std::vector<LyricLine>& lines,
                                                                         int64_t numSamples, double sampleRate)
{
    return cvt::tunewright::alignWordsToSuppliedLines (words, lines, numSamples, sampleRate);
}

TranscriptionResult WhisperCppTranscriber::transcribeInternal (const AudioFileData& audio, const juce::String& modelPath,
                                                               const std::atomic<bool>& cancel,
                                                               const TranscriptionProgressCallback& progress,
                                                               const PartialLinesCallback& partialLines,
                                                               const juce::String& prompt)
{
    TranscriptionResult result;
    result.modelId = modelPath;
    if (audio.numSamples < 1)
        return failed (std::move (result), "No audio loaded.");

    report (progress, 0.02, "Loading Whisper model");
    // Owns the context from here on: it is freed on every return below.
    auto model = loadWhisperModel (modelPath);
    if (model.context == nullptr)
        return failed (std::move (result), model.runtimeError.isNotEmpty()
                                               ? model.runtimeError
                                               : "Failed to load Whisper model from: " + modelPath);

    report (progress, 0.08, "Preparing 16 kHz audio");
    const MonoRangeReader reader = [&audio] (int64_t start, int64_t count, std::vector<float>& out)
    { return audio.readMonoRange (start, count, out); };
    const auto samples = resampleTo16k (reader, audio.numSamples, audio.sampleRate, [&cancel] { return cancel.load(); });
    if (cancel.load())
        return cancelledWith (std::move (result));
    if (samples.empty())
        return failed (std::move (result), "Audio resampling produced empty buffer.");

    const auto layout = layoutWhisperChunks ((int64_t) samples.size());
    const std::string promptText = prompt.toStdString();
    WhisperChunkPlacement placement;
    placement.sampleRate = audio.sampleRate;
    placement.length = audio.numSamples;
    placement.useDtw = model.dtwTimestamps;
    std::optional<int64_t> lastEnd;
    std::vector<WhisperSegmentInfo> segments;

    for (size_t k = 0; k < layout.chunks.size(); ++k)
    {
        if (cancel.load())
            return cancelledWith (std::move (result));
        report (progress, 0.1 + 0.88 * (double) k / (double) layout.chunkCount,
                "Transcribing chunk " + juce::String ((int) k + 1) + "/" + juce::String (layout.chunkCount));

        const auto& chunk = layout.chunks[k];
        const int code = runWhisperChunk (*model.context, samples.data() + chunk.start, (int) chunk.length,
                                          k == 0 ? promptText : std::string(), decodingLimits, cancel, segments);
        // A cancel aborts inference with an error code: that is a cancel, not a failure.
        if (cancel.load())
            return cancelledWith (std::move (result));
        if (code != 0)
            return failed (std::move (result), "Whisper inference failed (code " + juce::String (code) + ").");

        placement.chunkOffsetSeconds = (double) chunk.start / (double) whisperSampleRate;
        appendWhisperSegmentLines (segments, placement, result.lines, lastEnd);
        if (partialLines && ! result.lines.empty())
            partialLines (result.lines);
    }

    model.context.reset();
    report (progress, 1.0, "Ready");
    result.success = true;
    return result;
}

} // namespace cvt::tunewright
